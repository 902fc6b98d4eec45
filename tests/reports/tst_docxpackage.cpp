/*
 * Checks DOCX packages as whole files. The three embedded templates must be valid packages with
 * one picture, page setup and placeholder paragraphs in place. TemplateCheck::problem, run under
 * small limits, must name the reason each damaged or oversized package is refused. openTemplate's
 * temporary copy must exist only while its package lives. writePackage must copy a template entry
 * by entry, swap in the main document and plot pictures, replace an existing file and report a
 * failed write. Packages are built in memory with zip and read back with entries, so every case
 * runs without files from earlier runs.
 */
#include "DOCXReport.h"
#include "DocxFixtures.h"
#include "ReportFixtures.h"
#include "TemplateCheck.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QRandomGenerator>

using namespace DocxFixtures;

namespace {

// The rows of the placeholder test index this list: 0 is profile, 1 is contour and 2 is
// measurement.
const QStringList templateNames{QStringLiteral("profile_report_template.docx"),
                                QStringLiteral("contour_report_template.docx"),
                                QStringLiteral("measurement_report_template.docx")};

QByteArray nested(int depth)
{
    // The result is depth nested w:p elements inside the body. nested(20) is used against a depth
    // limit of 16.
    return documentXml(QByteArray("<w:p>").repeated(depth) + QByteArray("</w:p>").repeated(depth));
}

QStringList tempCopies()
{
    // Only copies whose names match the pattern are counted, in the private temporary folder set
    // in initTestCase.
    return QDir(QDir::tempPath()).entryList({QStringLiteral("ardx-doctemplate-*")}, QDir::Files);
}

} // namespace

class TestDocxPackage : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void embeddedTemplatesAreSoundPackages_data();
    void embeddedTemplatesAreSoundPackages();
    void embeddedTemplatesHaveTheirPlaceholderParagraphs_data();
    void embeddedTemplatesHaveTheirPlaceholderParagraphs();
    void checkTellsWhyAPackageIsRefused_data();
    void checkTellsWhyAPackageIsRefused();
    void openTemplateRemovesItsTemporaryCopy();
    void writePackageCopiesEntriesAndReplacesEveryPicture();
    void writePackageWithoutUsablePlotKeepsTemplatePictures_data();
    void writePackageWithoutUsablePlotKeepsTemplatePictures();
    void writePackageReplacesAnExistingFile();
    void writePackageReportsAFailedWrite_data();
    void writePackageReportsAFailedWrite();
};

void TestDocxPackage::initTestCase()
{
    // Temporary files are counted: keep them in a folder of this run alone.
    QVERIFY(TestEnvironment::usePrivateTempDir());
    Q_INIT_RESOURCE(doctemplates);
}

void TestDocxPackage::embeddedTemplatesAreSoundPackages_data()
{
    QTest::addColumn<QString>("name");
    for (const QString &name : templateNames)
        QTest::newRow(qPrintable(name)) << name;
}

void TestDocxPackage::embeddedTemplatesAreSoundPackages()
{
    QFETCH(QString, name);
    const QByteArray package = embeddedTemplate(name);
    QVERIFY(!package.isEmpty());
    // Default limits must accept every embedded template, and an empty string means no problem.
    QCOMPARE(TemplateCheck::problem(package, TemplateCheck::Limits()), QString());

    const QVector<Entry> parts = entries(package);
    for (const Entry &part : parts) {
        // Every XML and relationship part must parse, and a failure names the part and the parser
        // error.
        if (part.first.endsWith(QLatin1String(".xml")) || part.first.endsWith(QLatin1String(".rels"))) {
            QString error;
            QVERIFY2(!parse(part.second, &error).isNull(), qPrintable(part.first + u' ' + error));
        }
    }

    const QDomDocument types = parse(entry(parts, QStringLiteral("[Content_Types].xml")));
    bool pngType = false;
    // A Default entry maps png to image/png, so PNG plot data put in place of the picture matches
    // its declared type.
    for (QDomElement d = types.documentElement().firstChildElement(QStringLiteral("Default")); !d.isNull();
         d = d.nextSiblingElement(QStringLiteral("Default")))
        pngType |= d.attribute(QStringLiteral("Extension")) == QLatin1String("png")
                   && d.attribute(QStringLiteral("ContentType")) == QLatin1String("image/png");
    QVERIFY(pngType);

    // The picture: a 780 x 404 PNG, stored as it is.
    const QByteArray picture = entry(parts, QStringLiteral("word/media/image1.png"));
    // The size is checked on the decoded picture. The next line checks that its raw bytes appear
    // in the archive unchanged.
    QCOMPARE(png(picture).size(), QSize(780, 404));
    QVERIFY(package.contains(picture));

    // One image relationship, and the drawing refers to it.
    const QDomDocument rels = parse(entry(parts, QStringLiteral("word/_rels/document.xml.rels")));
    QString imageId;
    // Exactly one relationship has a Type ending in /image, and it points at media/image1.png.
    for (QDomElement r = rels.documentElement().firstChildElement(); !r.isNull(); r = r.nextSiblingElement()) {
        if (r.attribute(QStringLiteral("Type")).endsWith(QLatin1String("/image"))) {
            QVERIFY(imageId.isEmpty());
            QCOMPARE(r.attribute(QStringLiteral("Target")), QStringLiteral("media/image1.png"));
            imageId = r.attribute(QStringLiteral("Id"));
        }
    }
    QVERIFY(!imageId.isEmpty());

    const QDomDocument document = parse(entry(parts, QStringLiteral("word/document.xml")));
    const QDomElement blip = document.elementsByTagName(QStringLiteral("a:blip")).item(0).toElement();
    // The drawing's blip uses that relationship's id.
    QCOMPARE(blip.attribute(QStringLiteral("r:embed")), imageId);
    // The picture stretches to its frame and its aspect ratio is locked.
    QVERIFY(!document.elementsByTagName(QStringLiteral("a:stretch")).isEmpty());
    QCOMPARE(document.elementsByTagName(QStringLiteral("a:graphicFrameLocks")).item(0).toElement()
                 .attribute(QStringLiteral("noChangeAspect")), QStringLiteral("1"));
    for (const QString &extentName : {QStringLiteral("wp:extent"), QStringLiteral("a:ext")}) {
        const QDomNodeList extents = document.elementsByTagName(extentName);
        QCOMPARE(extents.size(), 1);
        // 5940425 EMU divided by 635 EMU per twip is 9355 twips, the text width checked below.
        QCOMPARE(extents.item(0).toElement().attribute(QStringLiteral("cx")), QStringLiteral("5940425"));
        QCOMPARE(extents.item(0).toElement().attribute(QStringLiteral("cy")), QStringLiteral("3498705"));
    }

    // A4 portrait with the margins that leave 9355 twips of text width.
    const QDomElement section = document.elementsByTagName(QStringLiteral("w:sectPr")).item(0).toElement();
    const QDomElement size = section.firstChildElement(QStringLiteral("w:pgSz"));
    QCOMPARE(size.attribute(QStringLiteral("w:w")), QStringLiteral("11906"));
    QCOMPARE(size.attribute(QStringLiteral("w:h")), QStringLiteral("16838"));
    const QDomElement margins = section.firstChildElement(QStringLiteral("w:pgMar"));
    const QStringList expected{QStringLiteral("top=1134"), QStringLiteral("right=850"),
                               QStringLiteral("bottom=1134"), QStringLiteral("left=1701"),
                               QStringLiteral("header=708"), QStringLiteral("footer=708"),
                               QStringLiteral("gutter=0")};
    for (const QString &pair : expected) {
        const QStringList kv = pair.split(u'=');
        QCOMPARE(margins.attribute(QStringLiteral("w:") + kv[0]), kv[1]);
    }
    QCOMPARE(DOCXReport::usableWidth(document), 9355);
}

void TestDocxPackage::embeddedTemplatesHaveTheirPlaceholderParagraphs_data()
{
    // Each body paragraph as text/alignment/left indent/bold; "#" is the picture.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("paragraphs");
    // Profile has FactoryName left-aligned, TraceName centred and bold, then TableFirst, the
    // picture and TableSecond, all without indent.
    QTest::newRow("profile") << templateNames[0]
                             << QStringList{"FactoryName/left//", "TraceName/center//b",
                                            "TableFirst/center//", "#/center//",
                                            "TableSecond/center//"};
    QTest::newRow("contour") << templateNames[1] << QStringList{"#/center//"};
    // Measurement indents most paragraphs by −284 twips. The picture paragraph has no settings,
    // and the last paragraph has neither text nor settings.
    QTest::newRow("measurement") << templateNames[2]
                                 << QStringList{"DeviceName//-284/b", "HeaderTable/center/-284/",
                                                "InfoTable/center/-284/", "Comment//-284/", "#///",
                                                "TableSecond/center/-284/", "///"};
}

void TestDocxPackage::embeddedTemplatesHaveTheirPlaceholderParagraphs()
{
    QFETCH(QString, name);
    QFETCH(QStringList, paragraphs);
    const QDomDocument document = parse(entry(entries(embeddedTemplate(name)), QStringLiteral("word/document.xml")));
    const QDomElement body = document.documentElement().firstChildElement(QStringLiteral("w:body"));
    QStringList found;
    // Only direct w:p children of the body are listed, so paragraphs inside tables are not
    // included.
    for (QDomElement p = body.firstChildElement(QStringLiteral("w:p")); !p.isNull();
         p = p.nextSiblingElement(QStringLiteral("w:p"))) {
        const QDomElement pPr = p.firstChildElement(QStringLiteral("w:pPr"));
        const bool picture = !p.elementsByTagName(QStringLiteral("w:drawing")).isEmpty();
        // Every placeholder is the whole text of one run.
        const QDomNodeList runs = p.elementsByTagName(QStringLiteral("w:t"));
        // At most one w:t per paragraph.
        QVERIFY(runs.size() <= 1);
        // A missing w:pPr gives a null element whose attributes read as empty strings, so absent
        // settings appear as empty fields between the slashes.
        found.append(QStringList{picture ? QStringLiteral("#") : texts(p),
                                 pPr.firstChildElement(QStringLiteral("w:jc")).attribute(QStringLiteral("w:val")),
                                 pPr.firstChildElement(QStringLiteral("w:ind")).attribute(QStringLiteral("w:left")),
                                 p.elementsByTagName(QStringLiteral("w:b")).isEmpty() ? QString() : QStringLiteral("b")}
                         .join(u'/'));
    }
    QCOMPARE(found, paragraphs);
}

void TestDocxPackage::checkTellsWhyAPackageIsRefused_data()
{
    QTest::addColumn<QByteArray>("package");
    QTest::addColumn<QString>("reason");

    const QVector<Entry> sound = minimalPackage();
    QTest::newRow("sound package") << zip(sound) << QString();
    QTest::newRow("not a zip") << QByteArray("PK but not an archive") << "not a zip archive";
    // An empty file is refused with the same reason as junk data.
    QTest::newRow("empty file") << QByteArray() << "not a zip archive";
    QTest::newRow("no main document") << zip({sound[0]}) << "no word/document.xml";
    QTest::newRow("main document not well-formed")
        << zip({sound[0], {QStringLiteral("word/document.xml"), documentXml("<w:p>")}}) << "not well-formed";
    // Only the part name is required in the reason for an empty main document.
    QTest::newRow("main document empty")
        << zip({sound[0], {QStringLiteral("word/document.xml"), QByteArray()}}) << "word/document.xml";

    // b expands to ten copies of a, which is ten characters. The package is refused for the DTD
    // itself, and nothing is expanded.
    const QByteArray withDtd = "<?xml version=\"1.0\"?>\n<!DOCTYPE w:document [<!ENTITY a \"aaaaaaaaaa\">"
                               "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">]>\n"
                               "<w:document xmlns:w=\"x\"><w:body><w:p><w:r><w:t>&b;</w:t></w:r></w:p></w:body></w:document>";
    QTest::newRow("entity declarations in the main document")
        << zip({sound[0], {QStringLiteral("word/document.xml"), withDtd}}) << "has a DTD";
    // A DTD is refused in any XML part, not only the main document, and the reason names the part.
    QTest::newRow("DTD in another part")
        << zip(sound + QVector<Entry>{{QStringLiteral("word/styles.xml"), "<!DOCTYPE s SYSTEM \"http://x/s.dtd\"><s/>"}})
        << "word/styles.xml has a DTD";
    QTest::newRow("nested too deep")
        << zip({sound[0], {QStringLiteral("word/document.xml"), nested(20)}}) << "nested deeper than 16";

    QVector<Entry> many = sound;
    for (int i = 0; i < 3; ++i)
        many.append({QStringLiteral("word/media/image%1.png").arg(i), "x"});
    // Three extra media entries take the count past maxEntries, which is 4 here.
    QTest::newRow("too many entries") << zip(many) << "more than 4 entries";
    // 9000 bytes is over the 8192-byte limit for one entry.
    QTest::newRow("one entry too large")
        << zip(sound + QVector<Entry>{{QStringLiteral("word/media/a.png"), QByteArray(9000, 'a')}})
        << "entry word/media/a.png is larger than 8192 bytes";
    // Each entry of 7000 bytes is under 8192 on its own, but together they are over the 12288-byte
    // total.
    QTest::newRow("entries too large together")
        << zip(sound + QVector<Entry>{{QStringLiteral("word/media/a.png"), QByteArray(7000, 'a')},
                                      {QStringLiteral("word/media/b.png"), QByteArray(7000, 'b')}})
        << "larger than 12288 bytes in all";

    // A header that claims a small size for an entry that inflates far beyond the limit.
    QByteArray bomb = zip(sound + QVector<Entry>{{QStringLiteral("word/media/a.png"), QByteArray(1 << 20, '\0')}});
    // One MiB of zeros is declared as 100 bytes, so the refusal must come from inflating the entry
    // rather than from its header.
    declareSize(bomb, "word/media/a.png", 100);
    QTest::newRow("header understates the inflated size") << bomb << "word/media/a.png inflates beyond the limits";

    // The entry is stored uncompressed, so its bytes appear verbatim in the archive.
    QByteArray damaged = zip(sound + QVector<Entry>{{QStringLiteral("word/media/a.png"), "0123456789abcdef"}},
                             QZipWriter::NeverCompress);
    // Changing one stored byte leaves the recorded CRC stale.
    damaged.replace("0123456789abcdef", "0123456789abcdeF");
    QTest::newRow("checksum mismatch") << damaged << "word/media/a.png is damaged";

    QByteArray noise(70000, '\0');
    // Random bytes barely compress, so the stored archive stays above 70000 bytes, past the
    // 65536-byte limit.
    for (char &c : noise)
        c = char(QRandomGenerator::global()->bounded(256));
    QTest::newRow("file too large")
        << zip(sound + QVector<Entry>{{QStringLiteral("word/media/a.png"), noise}}, QZipWriter::NeverCompress)
        << "the file is larger than 65536 bytes";
    // An entry name with a leading slash is refused.
    QTest::newRow("absolute entry name")
        << zip({sound[0], {QStringLiteral("/word/document.xml"), sound[1].second}}) << "unusable entry name";

    QByteArray cut = zip(sound);
    // The central directory moved past the end of the file.
    const int end = cut.lastIndexOf("PK\x05\x06");
    // Offset 16 of the end-of-central-directory record holds the directory offset, little-endian.
    // Setting its low two bytes to 0xff makes it at least 65535, beyond the end of this small
    // archive.
    cut[end + 16] = char(0xff);
    cut[end + 17] = char(0xff);
    QTest::newRow("damaged directory") << cut << "damaged central directory";
}

void TestDocxPackage::checkTellsWhyAPackageIsRefused()
{
    QFETCH(QByteArray, package);
    QFETCH(QString, reason);
    TemplateCheck::Limits limits;
    // The limits are tight so that small packages reach each one: 64 KiB per file, 4 entries, 8
    // KiB per entry, 12 KiB in all, and a nesting depth of 16.
    limits.maxPackageBytes = 64 * 1024;
    limits.maxEntries = 4;
    limits.maxEntryBytes = 8 * 1024;
    limits.maxTotalBytes = 12 * 1024;
    limits.maxXmlDepth = 16;
    const QString problem = TemplateCheck::problem(package, limits);
    // An empty reason means the package must be accepted. Otherwise the message only has to
    // contain the reason, so it may add detail.
    if (reason.isEmpty())
        QCOMPARE(problem, QString());
    else
        QVERIFY2(problem.contains(reason), qPrintable(problem));
}

void TestDocxPackage::openTemplateRemovesItsTemporaryCopy()
{
    QVERIFY(tempCopies().isEmpty());
    {
        // The package owns its temporary copy, which exists only inside this scope.
        const std::unique_ptr<TemplatePackage> package =
            DOCXReport::openTemplate(QStringLiteral("profile_report_template.docx"));
        QVERIFY(package->reader);
        QCOMPARE(tempCopies().size(), 1);
        QVERIFY(!package->reader->fileData(QStringLiteral("word/document.xml")).isEmpty());
    }
    // Destroying the package removes the copy.
    QVERIFY(tempCopies().isEmpty());

    // A missing template still gives a package object, with a null reader.
    const std::unique_ptr<TemplatePackage> missing =
        DOCXReport::openTemplate(QStringLiteral("no_such_template.docx"));
    QVERIFY(!missing->reader);
}

void TestDocxPackage::writePackageCopiesEntriesAndReplacesEveryPicture()
{
    // The list includes directory entries ending in '/', two pictures and an entry whose folder
    // differs in case.
    const QVector<Entry> source{
        {QStringLiteral("[Content_Types].xml"), "<Types/>"},
        {QStringLiteral("word/"), {}},
        {QStringLiteral("word/document.xml"), documentXml("")},
        {QStringLiteral("word/media/"), {}},
        {QStringLiteral("word/media/image1.png"), "first"},
        {QStringLiteral("word/media/image2.png"), "second"},
        {QStringLiteral("word/styles.xml"), "<w:styles/>"},
        {QStringLiteral("Word/media/image3.png"), "other case"},
    };
    QBuffer buffer;
    buffer.setData(zip(source));
    buffer.open(QIODevice::ReadOnly);
    // The reader works on the in-memory archive.
    QZipReader reader(&buffer);

    const QString path = QDir::current().filePath(QStringLiteral("package.docx"));
    const QImage plot = ReportFixtures::plotImage(64, 32);
    const std::unique_ptr<QFile> file =
        DOCXReport::writePackage(path, reader, "<new/>", {QPixmap::fromImage(plot)});
    QVERIFY(file);
    QCOMPARE(file->fileName(), path);
    // On success a closed file is returned, named with the given path.
    QVERIFY(!file->isOpen());

    const QVector<Entry> written = entries(readAll(path));
    // The same entries come out in the same order.
    QCOMPARE(written.size(), source.size());
    for (int i = 0; i < source.size(); ++i) {
        const QString name = source[i].first;
        QCOMPARE(written[i].first, name);
        if (name == QLatin1String("word/document.xml"))
            QCOMPARE(written[i].second, QByteArray("<new/>"));
        else if (name.startsWith(QLatin1String("word/media/")) && !name.endsWith(u'/'))
            QCOMPARE(png(written[i].second), plot);
        else
            QCOMPARE(written[i].second, source[i].second);
    }
}

void TestDocxPackage::writePackageWithoutUsablePlotKeepsTemplatePictures_data()
{
    QTest::addColumn<QVector<QPixmap>>("plots");
    QTest::newRow("no plot") << QVector<QPixmap>();
    // An empty list and a null pixmap both leave the template's pictures in place.
    QTest::newRow("null plot") << QVector<QPixmap>{QPixmap()};
}

void TestDocxPackage::writePackageWithoutUsablePlotKeepsTemplatePictures()
{
    QFETCH(QVector<QPixmap>, plots);
    const QByteArray source = embeddedTemplate(QStringLiteral("contour_report_template.docx"));
    QBuffer buffer;
    buffer.setData(source);
    buffer.open(QIODevice::ReadOnly);
    QZipReader reader(&buffer);
    const QString path = QDir::current().filePath(QStringLiteral("kept.docx"));
    QVERIFY(DOCXReport::writePackage(path, reader, "<new/>", plots));

    const QVector<Entry> before = entries(source);
    const QVector<Entry> after = entries(readAll(path));
    QCOMPARE(after.size(), before.size());
    for (int i = 0; i < before.size(); ++i) {
        QCOMPARE(after[i].first, before[i].first);
        // Every entry except the main document is byte for byte the same as in the source.
        if (before[i].first != QLatin1String("word/document.xml"))
            QCOMPARE(after[i].second, before[i].second);
    }
}

void TestDocxPackage::writePackageReplacesAnExistingFile()
{
    const QString path = QDir::current().filePath(QStringLiteral("existing.docx"));
    // The 200000 bytes already at the path must not survive the write.
    QVERIFY(TestEnvironment::writeFile(path, QByteArray(200000, 'x')));
    QBuffer buffer;
    buffer.setData(zip(minimalPackage()));
    buffer.open(QIODevice::ReadOnly);
    QZipReader reader(&buffer);
    QVERIFY(DOCXReport::writePackage(path, reader, "<new/>", {}));

    const QByteArray written = readAll(path);
    // A smaller result shows that the old file was truncated and not written over in place.
    QVERIFY(written.size() < 200000);
    // The new file starts with a zip local file header.
    QVERIFY(written.startsWith("PK\x03\x04"));
    QCOMPARE(entry(entries(written), QStringLiteral("word/document.xml")), QByteArray("<new/>"));
}

void TestDocxPackage::writePackageReportsAFailedWrite_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("missing folder") << QDir::current().filePath(QStringLiteral("no/such/folder/r.docx"));
    // A path that names an existing folder cannot be written as a file.
    QTest::newRow("a folder") << QDir::currentPath();
}

void TestDocxPackage::writePackageReportsAFailedWrite()
{
    QFETCH(QString, path);
    QBuffer buffer;
    buffer.setData(zip(minimalPackage()));
    buffer.open(QIODevice::ReadOnly);
    QZipReader reader(&buffer);
    // writePackage returns null when it cannot write.
    QVERIFY(!DOCXReport::writePackage(path, reader, "<new/>", ReportFixtures::onePlot()));
    // No file is left at the path after a failed write.
    QVERIFY(!QFileInfo(path).isFile());
}

ARDENTIX_TEST_MAIN(TestDocxPackage)
#include "tst_docxpackage.moc"
