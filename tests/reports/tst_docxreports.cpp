/*
 * Tests the Word output of generateReport for the profile trace, contour trace and measurement
 * protocol kinds. Each test writes a report into the current folder, reads the package back and
 * inspects its entries and word/document.xml through the DocxFixtures helpers. The helpers in the
 * anonymous namespace reduce the document to comparable strings: body children, row texts, picture
 * extents and border attributes. Each report is checked against the embedded template it was built
 * from. initTestCase moves temporary files into a folder of their own, and cleanup checks after
 * every test that no template copy is left there.
 */
#include "DocxFixtures.h"
#include "ReportFixtures.h"
#include "Reports.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QXmlStreamReader>

using namespace DocxFixtures;
using ReportFixtures::Variables;

namespace {

// Names of the embedded templates; embeddedTemplate takes them to load the unmodified package for
// comparison.
const QString profileTemplate = QStringLiteral("profile_report_template.docx");
const QString contourTemplate = QStringLiteral("contour_report_template.docx");
const QString measurementTemplate = QStringLiteral("measurement_report_template.docx");

// Wraps one image as the single plot that generateReport receives.
QVector<QPixmap> plotOf(const QImage &image)
{
    return {QPixmap::fromImage(image)};
}

// Writes a Word report and returns the package read back; empty when none was made.
QByteArray wordReport(const Variables &data, const QVector<QPixmap> &plots, int kind)
{
    // The file is removed first so that a failed generation cannot leave a stale report from an
    // earlier test to be read back.
    const QString path = QDir::current().filePath(QStringLiteral("report.docx"));
    QFile::remove(path);
    if (!generateReport(data, plots, path, kind, DOCX))
        return {};
    return readAll(path);
}

QDomDocument mainDocument(const QByteArray &package)
{
    // The main part of a package; other tests reach the remaining entries through entries and
    // entry directly.
    return parse(entry(entries(package), QStringLiteral("word/document.xml")));
}

QDomElement body(const QDomDocument &document)
{
    return document.documentElement().firstChildElement(QStringLiteral("w:body"));
}

// The direct children of the body named name, in order.
QVector<QDomElement> bodyChildren(const QDomDocument &document, const QString &name)
{
    QVector<QDomElement> found;
    for (QDomElement e = body(document).firstChildElement(name); !e.isNull(); e = e.nextSiblingElement(name))
        found.append(e);
    return found;
}

// One string per w:tr, each built by the texts fixture; the expected rows below show cell texts
// joined with '|'.
QStringList rowTexts(const QDomElement &table)
{
    QStringList rows;
    for (QDomElement row = table.firstChildElement(QStringLiteral("w:tr")); !row.isNull();
         row = row.nextSiblingElement(QStringLiteral("w:tr")))
        rows.append(texts(row));
    return rows;
}

// Collects every wp:extent first and then every a:ext as "cx x cy", joined with commas, so one
// picture yields its size twice, e.g. "5940425x3498705,5940425x3498705".
QString extents(const QDomDocument &document)
{
    QStringList sizes;
    for (const QString &name : {QStringLiteral("wp:extent"), QStringLiteral("a:ext")}) {
        const QDomNodeList list = document.elementsByTagName(name);
        for (int i = 0; i < list.size(); ++i)
            sizes.append(list.item(i).toElement().attribute(QStringLiteral("cx")) + u'x'
                         + list.item(i).toElement().attribute(QStringLiteral("cy")));
    }
    return sizes.join(u',');
}

// Describes each child of w:tblPr/w:tblBorders as tag=attributes, listing only the present
// attributes among val, sz, space and color in that order; a border with only val and sz reads
// "w:top=single 8".
QString borderAttributes(const QDomElement &table)
{
    const QDomElement borders = table.firstChildElement(QStringLiteral("w:tblPr"))
                                    .firstChildElement(QStringLiteral("w:tblBorders"));
    QStringList all;
    for (QDomElement b = borders.firstChildElement(); !b.isNull(); b = b.nextSiblingElement()) {
        QStringList attributes;
        for (const char *name : {"w:val", "w:sz", "w:space", "w:color"}) {
            if (b.hasAttribute(QLatin1String(name)))
                attributes.append(b.attribute(QLatin1String(name)));
        }
        all.append(b.tagName() + u'=' + attributes.join(u' '));
    }
    return all.join(u',');
}

// The error of a strict XML reader on xml, empty when it reads it through.
QString strictXmlError(const QByteArray &xml)
{
    QXmlStreamReader reader(xml);
    while (!reader.atEnd())
        reader.readNext();
    return reader.hasError() ? reader.errorString() : QString();
}

// Template copies that report generation leaves in the temporary folder are matched by this name
// pattern.
QStringList tempCopies()
{
    return QDir(QDir::tempPath()).entryList({QStringLiteral("ardx-doctemplate-*")}, QDir::Files);
}

} // namespace

// Each slot ending in _data supplies the rows that QtTest runs through the slot of the same name
// without the suffix.
class TestDocxReports : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void eachKindWritesAWellFormedPackageWithThePlot_data();
    void eachKindWritesAWellFormedPackageWithThePlot();
    void controlCharactersInTheDataKeepTheDocumentReadable_data();
    void controlCharactersInTheDataKeepTheDocumentReadable();
    void profileReportFillsItsFieldsAndTables();
    void profilePictureKeepsThePlotsAspect_data();
    void profilePictureKeepsThePlotsAspect();
    void profileReportWithoutCountsHasHeaderRowsOnly_data();
    void profileReportWithoutCountsHasHeaderRowsOnly();
    void measurementProtocolLaysOutItsTables();
    void measurementGroupsShareTheWidth_data();
    void measurementGroupsShareTheWidth();
    void contourReportIsTheTemplateWithThePlot();
    void reportWithoutPlotKeepsTheTemplatePicture();
    void unwritablePathFails_data();
    void unwritablePathFails();
};

void TestDocxReports::initTestCase()
{
    // Temporary files are counted: keep them in a folder of this run alone.
    QVERIFY(TestEnvironment::usePrivateTempDir());
    // Registers the doctemplates Qt resource before any report is generated.
    Q_INIT_RESOURCE(doctemplates);
}

void TestDocxReports::cleanup()
{
    // Runs after every test function, including the failing-path tests, so each generateReport
    // call must remove its temporary template copy whether it succeeds or not.
    QVERIFY(tempCopies().isEmpty());
}

void TestDocxReports::eachKindWritesAWellFormedPackageWithThePlot_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<Variables>("data");
    QTest::addColumn<QString>("templateName");
    // Placeholders are template words that must not survive as a text piece of the written
    // document.
    QTest::addColumn<QStringList>("placeholders");
    const QStringList profile{"FactoryName", "TraceName", "TableFirst", "TableSecond"};
    QTest::newRow("profile trace") << int(PROFILE_TRACE) << ReportFixtures::profileTrace()
                                   << profileTemplate << profile;
    // The contour template has no placeholders to check, so it gets empty data and an empty list.
    QTest::newRow("contour trace") << int(CONTOUR_TRACE) << Variables() << contourTemplate << QStringList();
    QTest::newRow("measurement protocol")
        << int(MEASUREMENT_PROTOCOL) << ReportFixtures::measurementProtocol() << measurementTemplate
        << QStringList{"DeviceName", "HeaderTable", "InfoTable", "Comment", "TableSecond"};
    // A kind number outside the known ones is expected to produce the profile report from the
    // profile template.
    QTest::newRow("unknown kind") << 7 << ReportFixtures::profileTrace() << profileTemplate << profile;
}

void TestDocxReports::eachKindWritesAWellFormedPackageWithThePlot()
{
    QFETCH(int, kind);
    QFETCH(Variables, data);
    QFETCH(QString, templateName);
    QFETCH(QStringList, placeholders);
    const QImage plot = ReportFixtures::plotImage(160, 80);
    const QByteArray package = wordReport(data, plotOf(plot), kind);
    // A DOCX is a ZIP package, and this is the ZIP local file header signature, so a failed write
    // (empty array) also fails here.
    QVERIFY(package.startsWith("PK\x03\x04"));

    const QVector<Entry> written = entries(package);
    const QVector<Entry> original = entries(embeddedTemplate(templateName));
    // The written package must have the template's entries in the same order, compared by name one
    // by one below.
    QCOMPARE(written.size(), original.size());
    for (int i = 0; i < written.size(); ++i) {
        QCOMPARE(written[i].first, original[i].first);
        // Only XML and relationship parts are parsed; media entries are binary.
        if (written[i].first.endsWith(QLatin1String(".xml")) || written[i].first.endsWith(QLatin1String(".rels"))) {
            QString error;
            QVERIFY2(!parse(written[i].second, &error).isNull(), qPrintable(written[i].first + u' ' + error));
            error = strictXmlError(written[i].second);
            QVERIFY2(error.isEmpty(), qPrintable(written[i].first + u' ' + error));
        }
    }
    // The plot replaces the template picture and must decode to the same image.
    QCOMPARE(png(entry(written, QStringLiteral("word/media/image1.png"))), plot);

    const QDomDocument document = mainDocument(package);
    // Splitting on '|' gives whole text pieces, so a placeholder counts only when it remains as a
    // piece on its own.
    const QStringList left = texts(document).split(u'|');
    for (const QString &placeholder : placeholders)
        QVERIFY2(!left.contains(placeholder), qPrintable(placeholder));
    // Word refuses a table cell that does not end with a paragraph.
    const QDomNodeList cells = document.elementsByTagName(QStringLiteral("w:tc"));
    // Checks every cell in the document, nested group tables included.
    for (int i = 0; i < cells.size(); ++i)
        QCOMPARE(cells.item(i).lastChildElement().tagName(), QStringLiteral("w:p"));
}

void TestDocxReports::controlCharactersInTheDataKeepTheDocumentReadable_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<Variables>("data");
    QTest::addColumn<QString>("expected");
    // One in a text placeholder, one in a table cell.
    Variables profile = ReportFixtures::profileTrace();
    profile[QStringLiteral("factory_name")] = QStringLiteral("ООО\vЗавод\x01");
    profile[QStringLiteral("param[0].name")] = QStringLiteral("R\x1F" "a");
    // The expected texts show vertical tab and form feed turned into spaces and the other control
    // characters gone.
    QTest::newRow("profile trace") << int(PROFILE_TRACE) << profile << "ООО Завод|Ra";
    Variables protocol = ReportFixtures::measurementProtocol();
    protocol[QStringLiteral("comment")] = QStringLiteral("Партия\f7");
    protocol[QStringLiteral("angle_name")] = QStringLiteral("\x02УГЛЫ");
    QTest::newRow("measurement protocol") << int(MEASUREMENT_PROTOCOL) << protocol << "Партия 7|УГЛЫ";
}

void TestDocxReports::controlCharactersInTheDataKeepTheDocumentReadable()
{
    QFETCH(int, kind);
    QFETCH(Variables, data);
    QFETCH(QString, expected);
    const QByteArray xml = entry(entries(wordReport(data, ReportFixtures::onePlot(), kind)),
                                 QStringLiteral("word/document.xml"));
    // A control character left in the XML would make the stream reader fail here.
    const QString error = strictXmlError(xml);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    const QStringList written = texts(parse(xml)).split(u'|');
    for (const QString &text : expected.split(u'|'))
        QVERIFY2(written.contains(text), qPrintable(text));
}

void TestDocxReports::profileReportFillsItsFieldsAndTables()
{
    const QDomDocument document =
        mainDocument(wordReport(ReportFixtures::profileTrace(), ReportFixtures::onePlot(), PROFILE_TRACE));
    // Two field paragraphs, then the trace table, a paragraph, the parameter table, and the
    // section properties last.
    QCOMPARE(childNames(body(document)), QStringLiteral("w:p,w:p,w:tbl,w:p,w:tbl,w:sectPr"));

    const QVector<QDomElement> paragraphs = bodyChildren(document, QStringLiteral("w:p"));
    QCOMPARE(texts(paragraphs[0]), QStringLiteral("ООО «Завод»"));
    QCOMPARE(texts(paragraphs[1]), QStringLiteral("Вал 12"));
    // Both replaced fields are set in Arial; the part name keeps its bold.
    for (int i : {0, 1}) {
        const QDomElement properties = paragraphs[i].firstChildElement(QStringLiteral("w:r"))
                                           .firstChildElement(QStringLiteral("w:rPr"));
        QCOMPARE(properties.firstChildElement(QStringLiteral("w:rFonts")).attribute(QStringLiteral("w:ascii")),
                 QStringLiteral("Arial"));
        QCOMPARE(properties.firstChildElement(QStringLiteral("w:lang")).attribute(QStringLiteral("w:val")),
                 QStringLiteral("ru-RU"));
        // Only the second paragraph, the part name, carries w:b in its first run.
        QCOMPARE(!properties.firstChildElement(QStringLiteral("w:b")).isNull(), i == 1);
    }

    const QVector<QDomElement> tables = bodyChildren(document, QStringLiteral("w:tbl"));
    // The five columns split the text width: 5 × 1871 = 9355, the same total the other tables
    // below divide.
    QCOMPARE(gridColumns(tables[0]), QStringLiteral("1871,1871,1871,1871,1871"));
    QCOMPARE(rowTexts(tables[0]),
             (QStringList{"Контролёр|Фильтр|Длина|Скорость|Дата измерения",
                          "Иванов|0.8 мм|4 мм|0.5 мм/с|01-03-2024 10:15:00",
                          "Петров|0.8 мм|5 мм|0.5 мм/с|02-03-2024 10:15:00"}));
    // 9355 split in two is 4677.5, so the first column gets 4677 and the last takes the remaining
    // 4678.
    QCOMPARE(gridColumns(tables[1]), QStringLiteral("4677,4678"));
    QCOMPARE(rowTexts(tables[1]),
             (QStringList{"Параметр|Значение", "Ra|0.812 мкм", "Rz|4.05 мкм", "Rmax|5.5 мкм"}));
}

void TestDocxReports::profilePictureKeepsThePlotsAspect_data()
{
    QTest::addColumn<QSize>("plot");
    QTest::addColumn<QString>("extent");
    // The width bound applies; half of 2970212.5 rounds up.
    QTest::newRow("2 : 1") << QSize(1600, 800) << "5940425x2970213";
    // The template's picture height bounds a square.
    QTest::newRow("square") << QSize(400, 400) << "3498705x3498705";
}

void TestDocxReports::profilePictureKeepsThePlotsAspect()
{
    QFETCH(QSize, plot);
    QFETCH(QString, extent);
    const QDomDocument document = mainDocument(wordReport(
        ReportFixtures::profileTrace(), plotOf(ReportFixtures::plotImage(plot.width(), plot.height())),
        PROFILE_TRACE));
    // extents lists the wp:extent and then the a:ext of the one picture, hence the same size
    // twice.
    QCOMPARE(extents(document), extent + u',' + extent);
}

void TestDocxReports::profileReportWithoutCountsHasHeaderRowsOnly_data()
{
    QTest::addColumn<Variables>("data");
    QTest::newRow("empty map") << Variables();
    // Counts that do not parse as non-negative numbers add no rows, even when a row value such as
    // trace[0].speed is present.
    QTest::newRow("counts not numbers")
        << Variables{{QStringLiteral("trace_count"), QStringLiteral("два")},
                     {QStringLiteral("param_count"), QStringLiteral("-1")},
                     {QStringLiteral("trace[0].speed"), QStringLiteral("1 мм/с")}};
}

void TestDocxReports::profileReportWithoutCountsHasHeaderRowsOnly()
{
    QFETCH(Variables, data);
    const QDomDocument document = mainDocument(wordReport(data, {}, PROFILE_TRACE));
    const QVector<QDomElement> tables = bodyChildren(document, QStringLiteral("w:tbl"));
    QCOMPARE(tables.size(), 2);
    QCOMPARE(rowTexts(tables[0]), QStringList{"Контролёр|Фильтр|Длина|Скорость|Дата измерения"});
    QCOMPARE(rowTexts(tables[1]), QStringList{"Параметр|Значение"});
    // The two bold marks belong to the two header cells of the parameter table.
    QCOMPARE(tables[1].elementsByTagName(QStringLiteral("w:b")).size(), 2);
    // The fields are empty, and the picture keeps the template's size without a plot.
    const QVector<QDomElement> paragraphs = bodyChildren(document, QStringLiteral("w:p"));
    QCOMPARE(texts(paragraphs[0]) + texts(paragraphs[1]), QString());
    // With no plot the template's picture size is kept unchanged.
    QCOMPARE(extents(document), QStringLiteral("5940425x3498705,5940425x3498705"));
}

void TestDocxReports::measurementProtocolLaysOutItsTables()
{
    const QDomDocument document = mainDocument(wordReport(
        ReportFixtures::measurementProtocol(), plotOf(ReportFixtures::plotImage(1600, 400)),
        MEASUREMENT_PROTOCOL));
    // Device name paragraph, header and info tables, comment paragraph, another paragraph, the
    // group table, a trailing paragraph and the section properties.
    QCOMPARE(childNames(body(document)), QStringLiteral("w:p,w:tbl,w:tbl,w:p,w:p,w:tbl,w:p,w:sectPr"));
    const QVector<QDomElement> paragraphs = bodyChildren(document, QStringLiteral("w:p"));
    QCOMPARE(texts(paragraphs[0]), QStringLiteral("Dizuredider м.415"));
    QCOMPARE(texts(paragraphs[1]), QStringLiteral("Партия 7"));
    // No font normalisation in the protocol.
    QVERIFY(paragraphs[0].elementsByTagName(QStringLiteral("w:rFonts")).isEmpty());
    // The picture is not fitted to the plot.
    QCOMPARE(extents(document), QStringLiteral("5940425x3498705,5940425x3498705"));

    const QVector<QDomElement> tables = bodyChildren(document, QStringLiteral("w:tbl"));
    const QDomElement header = tables[0];
    // 2806 + 6549 = 9355, the full text width.
    QCOMPARE(gridColumns(header), QStringLiteral("2806,6549"));
    QCOMPARE(rowTexts(header), QStringList{"ООО «Завод»|Корпус"});
    const QDomNodeList sizes = header.elementsByTagName(QStringLiteral("w:sz"));
    // w:sz in run properties is in half-points, so the two header cells are set at 20 pt and 35
    // pt.
    QCOMPARE(sizes.item(0).toElement().attribute(QStringLiteral("w:val")), QStringLiteral("40"));
    QCOMPARE(sizes.item(1).toElement().attribute(QStringLiteral("w:val")), QStringLiteral("70"));
    QCOMPARE(borderAttributes(header), QStringLiteral("w:top=single,w:left=single,w:bottom=single,"
                                                      "w:right=single,w:insideH=single,w:insideV=single"));

    const QDomElement info = tables[1];
    QCOMPARE(gridColumns(info), QStringLiteral("1871,2806,4678"));
    QCOMPARE(rowTexts(info), (QStringList{"05-03-2024 14:20:00|Контролёр|Сидоров",
                                          "05-03-2024 14:00:00|Трасса 1|Сидоров"}));
    QVERIFY(info.elementsByTagName(QStringLiteral("w:b")).isEmpty());
    // Border sz is in eighths of a point: outer borders are 1 pt, inner ones half a point.
    QCOMPARE(borderAttributes(info), QStringLiteral("w:top=single 8,w:left=single 8,w:bottom=single 8,"
                                                    "w:right=single 8,w:insideH=single 4,w:insideV=single 4"));

    // Lengths, angles and roughness side by side; deviations and radii have no rows.
    const QDomElement groups = tables[2];
    // Three groups share 9355: 9355 / 3 = 3118.33, so the first two get 3118 and the last 3119.
    QCOMPARE(gridColumns(groups), QStringLiteral("3118,3118,3119"));
    const QDomElement properties = groups.firstChildElement(QStringLiteral("w:tblPr"));
    QCOMPARE(childNames(properties), QStringLiteral("w:tblW,w:tblCellSpacing,w:tblBorders,w:tblLayout"));
    QCOMPARE(properties.firstChildElement(QStringLiteral("w:tblCellSpacing")).attribute(QStringLiteral("w:w")),
             QStringLiteral("0"));
    const QString blackBorders = QStringLiteral("w:top=single 8 0 000000,w:left=single 8 0 000000,"
                                                "w:bottom=single 8 0 000000,w:right=single 8 0 000000,"
                                                "w:insideH=single 8 0 000000,w:insideV=single 8 0 000000");
    QCOMPARE(borderAttributes(groups), blackBorders);

    const QDomElement row = groups.firstChildElement(QStringLiteral("w:tr"));
    QCOMPARE(childNames(row), QStringLiteral("w:tc,w:tc,w:tc"));
    // Each group cell is split again in two: 3118 gives 1559 + 1559 and 3119 gives 1559 + 1560.
    const QStringList columns{"1559,1559", "1559,1559", "1559,1560"};
    const QStringList contents{"ДЛИНЫ|L_1|12.004мм|L_2|3.5мм", "УГЛЫ|α_1|45.02°", "ПАРАМЕТРЫ ПРОФИЛЯ|Ra|0.8мкм"};
    const QStringList cellWidths{"3118", "3118", "3119"};
    int j = 0;
    for (QDomElement cell = row.firstChildElement(); !cell.isNull(); cell = cell.nextSiblingElement(), ++j) {
        // The nested table is followed by an empty paragraph because a cell must end with a
        // paragraph.
        QCOMPARE(childNames(cell), QStringLiteral("w:tcPr,w:tbl,w:p"));
        const QDomElement cellProperties = cell.firstChildElement();
        QCOMPARE(childNames(cellProperties), QStringLiteral("w:tcW,w:tcMar,w:vAlign"));
        QCOMPARE(cellProperties.firstChildElement().attribute(QStringLiteral("w:w")), cellWidths[j]);
        QCOMPARE(childNames(cellProperties.firstChildElement(QStringLiteral("w:tcMar"))),
                 QStringLiteral("w:top,w:left,w:bottom,w:right"));
        const QDomElement group = cell.firstChildElement(QStringLiteral("w:tbl"));
        QCOMPARE(gridColumns(group), columns[j]);
        QCOMPARE(texts(group), contents[j]);
        QCOMPARE(borderAttributes(group), blackBorders);
        // The title spans both columns in bold.
        const QDomElement title = group.firstChildElement(QStringLiteral("w:tr")).firstChildElement(QStringLiteral("w:tc"));
        QCOMPARE(childNames(title.firstChildElement()), QStringLiteral("w:tcW,w:gridSpan"));
        QCOMPARE(title.firstChildElement().firstChildElement().attribute(QStringLiteral("w:w")), cellWidths[j]);
        QCOMPARE(title.elementsByTagName(QStringLiteral("w:b")).size(), 1);
        // The bold mark in the whole group equals the one in its title, so the value rows are not
        // bold.
        QCOMPARE(group.elementsByTagName(QStringLiteral("w:b")).size(), 1);
    }
}

void TestDocxReports::measurementGroupsShareTheWidth_data()
{
    QTest::addColumn<Variables>("data");
    QTest::addColumn<QString>("groupColumns");
    QTest::addColumn<QString>("groupTexts");

    Variables roughnessOnly = ReportFixtures::measurementProtocol();
    // A zero count and a non-numeric count both drop their group, leaving roughness alone.
    roughnessOnly[QStringLiteral("distance_count")] = QStringLiteral("0");
    roughnessOnly[QStringLiteral("angle_count")] = QStringLiteral("нет");
    // One remaining group takes the whole width 9355 as a single column, and its inner table
    // splits it into 4677 and 4678.
    QTest::newRow("roughness only") << roughnessOnly << "9355" << "ПАРАМЕТРЫ ПРОФИЛЯ|Ra|0.8мкм";

    Variables none = roughnessOnly;
    none.remove(QStringLiteral("roughness_count"));
    // Without roughness_count no group is left, so the group table is expected to disappear
    // altogether.
    QTest::newRow("no group") << none << QString() << QString();
}

void TestDocxReports::measurementGroupsShareTheWidth()
{
    QFETCH(Variables, data);
    QFETCH(QString, groupColumns);
    QFETCH(QString, groupTexts);
    const QDomDocument document = mainDocument(wordReport(data, ReportFixtures::onePlot(), MEASUREMENT_PROTOCOL));
    const QVector<QDomElement> tables = bodyChildren(document, QStringLiteral("w:tbl"));
    // The group placeholder must be replaced even when no group table is written.
    QVERIFY(!texts(document).split(u'|').contains(QStringLiteral("TableSecond")));
    if (groupColumns.isEmpty()) {
        QCOMPARE(tables.size(), 2);
        // Where the group table stood in the full protocol, a paragraph remains instead.
        QCOMPARE(childNames(body(document)), QStringLiteral("w:p,w:tbl,w:tbl,w:p,w:p,w:p,w:sectPr"));
        return;
    }
    QCOMPARE(tables.size(), 3);
    QCOMPARE(gridColumns(tables[2]), groupColumns);
    // elementsByTagName searches all descendants, so item 0 is the first group table nested inside
    // the outer table.
    const QDomElement group = tables[2].elementsByTagName(QStringLiteral("w:tbl")).item(0).toElement();
    QCOMPARE(gridColumns(group), QStringLiteral("4677,4678"));
    QCOMPARE(texts(group), groupTexts);
}

void TestDocxReports::contourReportIsTheTemplateWithThePlot()
{
    const QImage plot = ReportFixtures::plotImage(300, 200);
    // Profile data is passed on purpose: the contour report is expected to ignore it.
    const QVector<Entry> written = entries(wordReport(ReportFixtures::profileTrace(), plotOf(plot), CONTOUR_TRACE));
    const QVector<Entry> original = entries(embeddedTemplate(contourTemplate));
    QCOMPARE(written.size(), original.size());
    for (int i = 0; i < written.size(); ++i) {
        const QString name = written[i].first;
        QCOMPARE(name, original[i].first);
        if (name == QLatin1String("word/media/image1.png"))
            QCOMPARE(png(written[i].second), plot);
        else if (name == QLatin1String("word/document.xml"))
            QCOMPARE(parse(written[i].second).toByteArray(1), parse(original[i].second).toByteArray(1));
        else
            QCOMPARE(written[i].second, original[i].second);
    }
}

void TestDocxReports::reportWithoutPlotKeepsTheTemplatePicture()
{
    const QByteArray package = wordReport(ReportFixtures::measurementProtocol(), {}, MEASUREMENT_PROTOCOL);
    QVERIFY(!package.isEmpty());
    // With an empty plot list the template's own picture stays in place, byte for byte.
    QCOMPARE(entry(entries(package), QStringLiteral("word/media/image1.png")),
             entry(entries(embeddedTemplate(measurementTemplate)), QStringLiteral("word/media/image1.png")));
}

void TestDocxReports::unwritablePathFails_data()
{
    QTest::addColumn<QString>("path");
    // Writing fails because the parent folders do not exist.
    QTest::newRow("missing folder") << QDir::current().filePath(QStringLiteral("no/such/folder/r.docx"));
    // The target path is an existing folder, so no file can be written there.
    QTest::newRow("a folder") << QDir::currentPath();
}

void TestDocxReports::unwritablePathFails()
{
    QFETCH(QString, path);
    for (int kind : {PROFILE_TRACE, CONTOUR_TRACE, MEASUREMENT_PROTOCOL})
        QVERIFY2(!generateReport(ReportFixtures::profileTrace(), ReportFixtures::onePlot(), path, kind, DOCX),
                 qPrintable(QString::number(kind)));
    // The failing calls must not leave a file at the path; for the folder row the path stays a
    // directory.
    QVERIFY(!QFileInfo(path).isFile());
}

ARDENTIX_TEST_MAIN(TestDocxReports)
#include "tst_docxreports.moc"
