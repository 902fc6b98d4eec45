/*
 * Checks that a measurement template placed in the doctemplates folder beside the program is used
 * for the measurement protocol only, and that a broken or oversized one is refused. When a
 * template is refused, the report falls back to the embedded template, a warning is logged and
 * templateRefused is emitted once with the file path. The helpers start from the embedded package:
 * measurementParts swaps or adds one entry, and markedTemplate puts a marker paragraph first so
 * the report text shows which template was used. reportText writes a DOCX report and flattens its
 * main document to text joined by '|'. cleanup empties the folder after every test and requires
 * that no ardx-doctemplate-* copy is left in the temporary folder.
 */
#include "DocxFixtures.h"
#include "Logger.h"
#include "ReportNotices.h"
#include "ReportFixtures.h"
#include "Reports.h"
#include "TestEnvironment.h"

#include <QCoreApplication>
#include <QDir>
#include <QSignalSpy>

#include <algorithm>

using namespace DocxFixtures;

namespace {

// The same file name is used both inside the folder and among the embedded templates.
const QString measurementTemplate = QStringLiteral("measurement_report_template.docx");
// The marker appears in a report only if the external template was read.
const QByteArray marker = "Внешний шаблон";

QString folder()
{
    // The folder is resolved against the program's directory, not the current directory.
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("doctemplates"));
}

// The embedded measurement template with one entry replaced or added.
QVector<Entry> measurementParts(const QString &name, const QByteArray &data)
{
    // Starting from the embedded package keeps every other part as shipped. The first entry with
    // the same name is replaced in place, so entry order is kept; otherwise the new entry is
    // appended at the end.
    QVector<Entry> parts = entries(embeddedTemplate(measurementTemplate));
    for (Entry &part : parts) {
        if (part.first == name) {
            part.second = data;
            return parts;
        }
    }
    parts.append({name, data});
    return parts;
}

// The embedded measurement template with a marker paragraph at the top.
QByteArray markedTemplate()
{
    QByteArray document = entry(entries(embeddedTemplate(measurementTemplate)), QStringLiteral("word/document.xml"));
    // The paragraph becomes the first child of the body, so the marker is the first text of the
    // report and is followed by '|'.
    document.replace("<w:body>", "<w:body><w:p><w:r><w:t>" + marker + "</w:t></w:r></w:p>");
    // Only word/document.xml differs from the embedded package.
    return zip(measurementParts(QStringLiteral("word/document.xml"), document));
}

QString reportText(int kind)
{
    const QString path = QDir::current().filePath(QStringLiteral("report.docx"));
    // The old report is removed first, so a failed generation cannot leave an earlier file behind
    // to be parsed.
    QFile::remove(path);
    // On failure a sentinel text is returned, so an assertion prints what happened instead of
    // failing later inside parsing.
    if (!generateReport(ReportFixtures::measurementProtocol(), ReportFixtures::onePlot(), path, kind, DOCX))
        return QStringLiteral("<no report>");
    return texts(parse(entry(entries(readAll(path)), QStringLiteral("word/document.xml"))));
}

QByteArray logText()
{
    // The whole log is read each time. Callers note its size beforehand and look only at the bytes
    // after it.
    return readAll(QString::fromStdString(logger.fileName()));
}

} // namespace

class TestDocxTemplateFolder : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void cleanupTestCase();
    void templateBesideTheProgramReplacesTheEmbeddedOne();
    void brokenOrOversizedTemplateFallsBackToTheEmbeddedOne_data();
    void brokenOrOversizedTemplateFallsBackToTheEmbeddedOne();
};

void TestDocxTemplateFolder::initTestCase()
{
    // Temporary files are counted: keep them in a folder of this run alone.
    QVERIFY(TestEnvironment::usePrivateTempDir());
    // This registers the resource that holds the embedded templates before any report is
    // generated.
    Q_INIT_RESOURCE(doctemplates);
    // Leftovers from an earlier run are removed before the empty folder is created.
    QDir(folder()).removeRecursively();
    QVERIFY(QDir().mkpath(folder()));
}

void TestDocxTemplateFolder::cleanup()
{
    // Each test starts without an external template.
    QVERIFY(QDir(folder()).removeRecursively());
    QVERIFY(QDir().mkpath(folder()));
    // Every temporary template copy must be gone by the end of each test. The private temporary
    // folder set in initTestCase makes this count reliable.
    QVERIFY(QDir(QDir::tempPath()).entryList({QStringLiteral("ardx-doctemplate-*")}, QDir::Files).isEmpty());
}

void TestDocxTemplateFolder::cleanupTestCase()
{
    QDir(folder()).removeRecursively();
}

void TestDocxTemplateFolder::templateBesideTheProgramReplacesTheEmbeddedOne()
{
    // Only the protocol's template is replaced; the other kinds keep theirs.
    QVERIFY(TestEnvironment::writeFile(QDir(folder()).filePath(measurementTemplate), markedTemplate()));
    const QString protocol = reportText(MEASUREMENT_PROTOCOL);
    // The marker comes first, so the body of the external template was used from its top.
    QVERIFY2(protocol.startsWith(QString::fromUtf8(marker) + u'|'), qPrintable(protocol));
    // The fixture's variables still fill the external template.
    QVERIFY(protocol.contains(QStringLiteral("Dizuredider м.415")));
    // The other kinds must still give a report, and it must not contain the marker.
    for (int kind : {PROFILE_TRACE, CONTOUR_TRACE}) {
        const QString text = reportText(kind);
        QVERIFY2(text != QLatin1String("<no report>") && !text.contains(QString::fromUtf8(marker)),
                 qPrintable(text));
    }
    // An accepted template must leave no refusal warning in the log.
    QVERIFY(!logText().contains("not used"));
}

void TestDocxTemplateFolder::brokenOrOversizedTemplateFallsBackToTheEmbeddedOne_data()
{
    QTest::addColumn<QByteArray>("package");
    // The data starts like a zip local file header but holds no archive.
    QTest::newRow("not a zip archive") << QByteArray("PK\x03\x04 garbage");

    // The marked template is used without its main document, so the package is otherwise sound.
    QVector<Entry> noDocument = entries(markedTemplate());
    noDocument.erase(std::remove_if(noDocument.begin(), noDocument.end(),
                                    [](const Entry &e) { return e.first == QLatin1String("word/document.xml"); }),
                     noDocument.end());
    QTest::newRow("no main document") << zip(noDocument);

    // The DTD defines an entity that expands to the marker. The protocol must not contain the
    // marker, so the entity is never expanded.
    QTest::newRow("entity declarations")
        << zip(measurementParts(QStringLiteral("word/document.xml"),
                                "<?xml version=\"1.0\"?><!DOCTYPE d [<!ENTITY a \"" + marker + "\">]>"
                                "<w:document xmlns:w=\"w\"><w:body><w:p><w:r><w:t>&a;</w:t></w:r></w:p>"
                                "</w:body></w:document>"));

    // The marked template plus 1000 tiny entries goes past the count in the row name.
    QVector<Entry> many = entries(markedTemplate());
    for (int i = 0; i < 1000; ++i)
        many.append({QStringLiteral("customXml/item%1.bin").arg(i), "x"});
    QTest::newRow("more than 1000 entries") << zip(many);

    // 33 MiB of zeros deflate to a few kilobytes; the header admits to a few bytes.
    QByteArray bomb = zip(measurementParts(QStringLiteral("word/media/image1.png"), QByteArray(33 << 20, '\0')));
    // The declared size is rewritten to 1000 bytes, so only inflating the entry reveals its real
    // size.
    declareSize(bomb, "word/media/image1.png", 1000);
    QTest::newRow("entry inflating beyond 32 MiB") << bomb;
}

void TestDocxTemplateFolder::brokenOrOversizedTemplateFallsBackToTheEmbeddedOne()
{
    QFETCH(QByteArray, package);
    QVERIFY(TestEnvironment::writeFile(QDir(folder()).filePath(measurementTemplate), package));
    // The size is taken before generation, so only lines written by this report are checked.
    const int logSize = logText().size();
    // The spy exists before generation, so it catches the signal emitted during it.
    QSignalSpy told(&ReportNotices::instance(), &ReportNotices::templateRefused);

    const QString protocol = reportText(MEASUREMENT_PROTOCOL);
    // The embedded measurement template begins with its DeviceName paragraph, so its text starts
    // with the fixture's device name.
    QVERIFY2(protocol.startsWith(QStringLiteral("Dizuredider м.415|")), qPrintable(protocol));
    QVERIFY(!protocol.contains(QString::fromUtf8(marker)));
    const QByteArray logged = logText().mid(logSize);
    // The warning must name the refused file as well as say it is not used.
    QVERIFY2(logged.contains("WARNING: Word template ") && logged.contains("measurement_report_template.docx is not used"),
             logged.constData());
    // The window is told which file was refused.
    QCOMPARE(told.count(), 1);
    // The signal's first argument is the full path inside the template folder.
    QCOMPARE(told.first().first().toString(), QDir(folder()).filePath(measurementTemplate));
}

// Templates are looked for beside the program: each copy of this test running side by side
// needs a folder of its own.
ARDENTIX_TEST_MAIN_IN_OWN_FOLDER(TestDocxTemplateFolder)
#include "tst_docxtemplatefolder.moc"
