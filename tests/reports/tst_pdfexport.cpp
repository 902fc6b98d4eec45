/*
 * Checks PDF export, first end to end and then through the HTML helpers it relies on:
 * rewriteProfileParametersTable, normalizeTableAttributes, buildPrintHtml, imageScale,
 * htmlHeightAtWidth and embedDataUriImages. The end-to-end tests write a PDF through
 * generateReport and read it back with the poppler command-line tools, run through QProcess, so
 * those tools must be installed. The helper tests feed small HTML strings and compare the exact
 * results. After exports, temp files named ardx-report-* are counted, which is why initTestCase
 * moves the run to a private temporary folder before any other test runs.
 */
#include "PdfExport.h"
#include "ReportFixtures.h"
#include "Reports.h"
#include "TestEnvironment.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QProcess>
#include <QTextDocument>
#include <QUrl>

using namespace ReportFixtures;

namespace {

// A4 less 15 mm margins, in points, as the printer lays the page out.
const QSizeF a4Body(595.0 - 2 * 15 * 72 / 25.4, 842.0 - 2 * 15 * 72 / 25.4);

// Output of a poppler tool; fails the calling test when the tool is missing or fails.
QString popplerTool(const QString &tool, const QStringList &arguments)
{
    // The process is given up to 30 seconds. A tool that cannot start, crashes or exits with a
    // nonzero code produces a warning and an empty string, so the caller's contains or count
    // checks then fail.
    QProcess process;
    process.start(tool, arguments);
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0) {
        qWarning("%s failed (poppler-utils installed?): %s", qPrintable(tool),
                 process.readAllStandardError().constData());
        return QString();
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Text of one page, rows kept, runs of blanks and line breaks reduced to one blank.
QString pageText(const QString &pdf, int page)
{
    // The first and last page are the same number, so only that page is extracted. The -layout
    // option keeps table columns on one row, and simplified() collapses all whitespace to single
    // blanks, which is why the expected texts use single spaces.
    const QString n = QString::number(page);
    return popplerTool(QStringLiteral("pdftotext"),
                       {"-layout", "-enc", "UTF-8", "-f", n, "-l", n, pdf, "-"})
        .simplified();
}

// Encodes the image as PNG in memory and wraps the base64 in an img tag that begins with the 10
// characters <img src=" and ends with " />. dataUriImagesBecomeResourcesInOrder depends on both.
QString dataUriImg(const QImage &image)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return QStringLiteral("<img src=\"data:image/png;base64,%1\" />").arg(QString::fromLatin1(png.toBase64()));
}

// The rows of a two-column parameter table as the profile report writes them.
QString parameterTable(int parameters)
{
    // Rows are numbered from 1, so 0 parameters yields the header row only. Each value cell holds
    // bold text, an escaped ampersand and a non-ASCII unit.
    QString html = QStringLiteral("<table id=\"profile-parameters\">\n  <tr>\n    <th>Параметр</th>\n"
                                  "    <th>Значение</th>\n  </tr>\n");
    for (int i = 1; i <= parameters; ++i)
        html += QStringLiteral("  <tr>\n    <td>P%1</td>\n    <td><b>%1</b> &amp; µm</td>\n  </tr>\n").arg(i);
    return html + QStringLiteral("</table>\n");
}

QStringList temporaryReports()
{
    // Only files are listed, not folders, and only names beginning with ardx-report-.
    return QDir(QDir::tempPath()).entryList({QStringLiteral("ardx-report-*")}, QDir::Files);
}

} // namespace

class TestPdfExport : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void printsEveryKindOnA4_data();
    void printsEveryKindOnA4();
    void printsCyrillicInTheArialTwin();
    void tableCellsKeepWholeWords_data();
    void tableCellsKeepWholeWords();
    void failedReportWritesNoPdf_data();
    void failedReportWritesNoPdf();
    void leavesNoTemporaryHtml();
    void parameterTableGetsTwoParametersPerRow_data();
    void parameterTableGetsTwoParametersPerRow();
    void htmlWithoutParameterTableIsUnchanged();
    void tableTagsGainOnlyMissingAttributes_data();
    void tableTagsGainOnlyMissingAttributes();
    void printHtmlGetsStyleAndWrapsFragment();
    void imageFitsPageAndRoomBelowText();
    void dataUriImagesBecomeResourcesInOrder();
    void undecodableImageIsLeftAlone();
};

void TestPdfExport::initTestCase()
{
    // Temporary files are counted: keep them in a folder of this run alone.
    QVERIFY(TestEnvironment::usePrivateTempDir());
}

// textsByPage has one list per expected page, and its size is the page count pdfinfo must report.
// imagePages gives the page number pdfimages must show for each image, in order.
void TestPdfExport::printsEveryKindOnA4_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<Variables>("data");
    QTest::addColumn<QVector<QPixmap>>("plots");
    QTest::addColumn<QList<QStringList>>("textsByPage");
    QTest::addColumn<QStringList>("imagePages");

    // The wide plot is twice as wide as it is tall, and the tall plot is the reverse. The tall one
    // hits the height limit below the text first.
    const QVector<QPixmap> wide{QPixmap::fromImage(plotImage(2000, 1000))};
    const QVector<QPixmap> tall{QPixmap::fromImage(plotImage(500, 1000))};

    // The sensor test has no picture and fits on one page, so it has no image pages.
    QTest::newRow("sensor test")
        << int(SENSOR_TEST) << sensorTest() << QVector<QPixmap>()
        << QList<QStringList>{{"Датчик №: 1742", "Р: 3 И: 2", "Эталон (Ra) Измеренное (Ra) В допуске",
                               "0.40 мкм 0.41 мкм ✓", "3.20 мкм 3.31 мкм ✗"}}
        << QStringList();
    QTest::newRow("profile trace")
        << int(PROFILE_TRACE) << profileTrace() << wide
        << QList<QStringList>{{"ООО «Завод»", "Вал 12",
                               "Контролёр Фильтр Длина Скорость Дата измерения",
                               "Петров 0.8 мм 5 мм 0.5 мм/с 02-03-2024 10:15:00",
                               "Параметр Значение Параметр Значение",
                               "Ra 0.812 мкм Rz 4.05 мкм Rmax 5.5 мкм"}}
        << QStringList{"1"};
    // The picture takes the room left below the text; the parameters go to the next page.
    QTest::newRow("profile trace, tall plot")
        << int(PROFILE_TRACE) << profileTrace() << tall
        << QList<QStringList>{{"ООО «Завод»", "Иванов 0.8 мм 4 мм"},
                              {"Параметр Значение Параметр Значение", "Rmax 5.5 мкм"}}
        << QStringList{"1"};
    // The contour report has one page, with no text expected on it.
    QTest::newRow("contour trace") << int(CONTOUR_TRACE) << Variables() << wide
                                   << QList<QStringList>{{}} << QStringList{"1"};
    QTest::newRow("measurement protocol")
        << int(MEASUREMENT_PROTOCOL) << measurementProtocol() << wide
        << QList<QStringList>{{"Dizuredider м.415", "Корпус", "Контролёр Сидоров", "Трасса 1",
                               "Комментарий: Партия 7", "ДЛИНЫ УГЛЫ ПАРАМЕТРЫ ПРОФИЛЯ",
                               "L_1 12.004мм α_1 45.02° Ra 0.8мкм", "L_2 3.5мм"}}
        << QStringList{"1"};
}

void TestPdfExport::printsEveryKindOnA4()
{
    QFETCH(int, kind);
    QFETCH(Variables, data);
    QFETCH(QVector<QPixmap>, plots);
    QFETCH(QList<QStringList>, textsByPage);
    QFETCH(QStringList, imagePages);

    const QString pdf = QDir::current().filePath(QStringLiteral("report.pdf"));
    QFile::remove(pdf);
    QVERIFY(generateReport(data, plots, pdf, kind, PDF));

    const QString info = popplerTool(QStringLiteral("pdfinfo"), {pdf});
    // The regular expression accepts 595 by 842 points with or without a fractional part, followed
    // by the (A4) tag.
    QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Page size:\\s+595(\\.\\d+)? x 842(\\.\\d+)? pts \\(A4\\)"))),
             qPrintable(info));
    QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+%1\\n").arg(textsByPage.size()))),
             qPrintable(info));
    for (int page = 0; page < textsByPage.size(); ++page) {
        // pdftotext counts pages from 1, while the list is indexed from 0.
        const QString text = pageText(pdf, page + 1);
        for (const QString &expected : textsByPage.at(page))
            QVERIFY2(text.contains(expected), qPrintable(QStringLiteral("page %1 lacks \"%2\": %3")
                                                             .arg(page + 1).arg(expected, text)));
    }

    // One line per image: page, number, type, width, height, ..., x-ppi, y-ppi, size, ratio.
    const QStringList images = popplerTool(QStringLiteral("pdfimages"), {"-list", pdf})
                                   .split(QLatin1Char('\n'), Qt::SkipEmptyParts).mid(2);
    // mid(2) drops the two header lines of pdfimages -list, leaving one line per image to count.
    QCOMPARE(images.size(), imagePages.size());
    for (int i = 0; i < images.size(); ++i) {
        const QStringList columns = images.at(i).simplified().split(QLatin1Char(' '));
        QCOMPARE(columns.at(0), imagePages.at(i));
        // Stored at no more than twice the resolution at which it is shown (2 x 72 ppi).
        QVERIFY2(columns.at(12).toInt() <= 145, qPrintable(images.at(i)));
    }
}

void TestPdfExport::printsCyrillicInTheArialTwin()
{
    const QString pdf = QDir::current().filePath(QStringLiteral("fonts.pdf"));
    QVERIFY(generateReport(measurementProtocol(), onePlot(), pdf, MEASUREMENT_PROTOCOL, PDF));
    // Finding this phrase in the extracted text shows the Cyrillic glyphs were embedded with
    // usable text mapping.
    QVERIFY(pageText(pdf, 1).contains(QStringLiteral("Комментарий: Партия 7")));
    // The reports ask for Arial; without it the print uses its metric twin.
    if (!QFontDatabase().families().contains(QStringLiteral("Arial")))
        QVERIFY(popplerTool(QStringLiteral("pdffonts"), {pdf}).contains(QStringLiteral("LiberationSans")));
}

void TestPdfExport::tableCellsKeepWholeWords_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<Variables>("data");
    QTest::addColumn<QStringList>("words");

    // Three traces of one controller with a long name, and a long filter text.
    Variables threeTraces = profileTrace();
    // Three trace rows with a long three-word controller name give the profile table narrow cells
    // that must still wrap only between words.
    threeTraces[QStringLiteral("trace_count")] = QStringLiteral("3");
    for (int i = 0; i < 3; ++i) {
        const QString row = QStringLiteral("trace[%1].").arg(i);
        threeTraces[row + QStringLiteral("controller_name")] = QStringLiteral("Александров Константин Петрович");
        threeTraces[row + QStringLiteral("filter")] = QStringLiteral("0.8 мм Гаусс");
        threeTraces[row + QStringLiteral("trace_length")] = QStringLiteral("4 мм");
        threeTraces[row + QStringLiteral("speed")] = QStringLiteral("0.5 мм/с");
        threeTraces[row + QStringLiteral("creation_date")] = QStringLiteral("02-03-2024 10:15:00");
    }
    QTest::newRow("profile trace, three traces")
        << int(PROFILE_TRACE) << threeTraces
        << QStringList{"Контролёр", "Александров", "Константин", "Петрович", "Скорость", "измерения", "Rmax"};

    // Every group filled: five narrow columns.
    Variables groups = measurementProtocol();
    // Filling all five groups, with three entries each, gives the narrowest protocol columns. Each
    // group title is its prefix in capitals.
    for (const char *group : {"distance", "error", "angle", "radius", "roughness"}) {
        const QString prefix = QLatin1String(group);
        groups[prefix + QStringLiteral("_count")] = QStringLiteral("3");
        groups[prefix + QStringLiteral("_name")] = prefix.toUpper();
        const QStringList names{"Rmax", "Rz", "Rsm"};
        for (int i = 0; i < 3; ++i) {
            groups[QStringLiteral("%1[%2].name").arg(prefix).arg(i)] = names.at(i);
            groups[QStringLiteral("%1[%2].value").arg(prefix).arg(i)] = QStringLiteral("123.456мкм");
        }
    }
    QTest::newRow("measurement protocol, five groups")
        << int(MEASUREMENT_PROTOCOL) << groups
        << QStringList{"Контролёр", "DISTANCE", "ROUGHNESS", "Rmax", "Rsm", "123.456мкм"};
}

void TestPdfExport::tableCellsKeepWholeWords()
{
    QFETCH(int, kind);
    QFETCH(Variables, data);
    QFETCH(QStringList, words);
    // Each kind gets its own file name, so the two rows do not write to the same PDF.
    const QString pdf = QDir::current().filePath(QStringLiteral("words-%1.pdf").arg(kind));
    QVERIFY(generateReport(data, onePlot(), pdf, kind, PDF));
    // Without -layout the text comes in reading order. Splitting it on whitespace means a word
    // broken across lines shows up as two tokens and fails contains.
    const QString text = popplerTool(QStringLiteral("pdftotext"), {"-enc", "UTF-8", pdf, "-"});
    const QStringList found = text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    for (const QString &word : words)
        QVERIFY2(found.contains(word), qPrintable(QStringLiteral("\"%1\" is broken: %2").arg(word, found.join(' '))));
}

void TestPdfExport::failedReportWritesNoPdf_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<Variables>("data");
    QTest::addColumn<QVector<QPixmap>>("plots");
    Variables unequal = sensorTest();
    // The in_tolerance list is cut to one item, so it no longer matches the fixture's other lists
    // and the sensor report must fail.
    unequal[QStringLiteral("in_tolerance")] = QStringLiteral("1,");
    QTest::newRow("sensor lists of unequal length") << int(SENSOR_TEST) << unequal << QVector<QPixmap>();
    QTest::newRow("contour without picture") << int(CONTOUR_TRACE) << Variables() << QVector<QPixmap>();
}

void TestPdfExport::failedReportWritesNoPdf()
{
    QFETCH(int, kind);
    QFETCH(Variables, data);
    QFETCH(QVector<QPixmap>, plots);
    const QString pdf = QDir::current().filePath(QStringLiteral("failed.pdf"));
    // Any PDF from an earlier run is removed so that the exists check below can only see a file
    // from this call.
    QFile::remove(pdf);
    QVERIFY(!generateReport(data, plots, pdf, kind, PDF));
    QVERIFY(!QFile::exists(pdf));
}

void TestPdfExport::leavesNoTemporaryHtml()
{
    const QString pdf = QDir::current().filePath(QStringLiteral("temp.pdf"));
    // Temp files are counted after three outcomes: a successful export, one that fails before
    // printing, and one whose printer cannot open the output.
    QVERIFY(generateReport(profileTrace(), onePlot(), pdf, PROFILE_TRACE, PDF));
    QCOMPARE(temporaryReports(), QStringList());
    QVERIFY(!generateReport({}, {}, pdf, CONTOUR_TRACE, PDF));
    QCOMPARE(temporaryReports(), QStringList());
    // The printer cannot write into a missing folder.
    QTest::ignoreMessage(QtWarningMsg, "QPainter::begin(): Returned false");
    QVERIFY(!generateReport(profileTrace(), onePlot(), QStringLiteral("no/such/folder/r.pdf"),
                            PROFILE_TRACE, PDF));
    QCOMPARE(temporaryReports(), QStringList());
}

void TestPdfExport::parameterTableGetsTwoParametersPerRow_data()
{
    QTest::addColumn<int>("parameters");
    QTest::addColumn<QStringList>("rows");
    // The header repeats the Parameter/Value pair with widths 15 and 35 percent, which together
    // fill the row twice.
    const QString header = QStringLiteral(
        "<tr><th width=\"15%\">Параметр</th><th width=\"35%\">Значение</th>"
        "<th width=\"15%\">Параметр</th><th width=\"35%\">Значение</th></tr>");
    const QString cell = QStringLiteral("<td width=\"15%\">P%1</td><td width=\"35%\"><b>%1</b> &amp; µm</td>");
    const QString emptyCells = QStringLiteral("<td width=\"15%\"></td><td width=\"35%\"></td>");
    QTest::newRow("none") << 0 << QStringList{header};
    // An odd number of parameters pads the last row with an empty pair of cells. For 5 that gives
    // rows of 1 and 2, 3 and 4, then 5 with padding.
    QTest::newRow("one") << 1 << QStringList{header, "<tr>" + cell.arg(1) + emptyCells + "</tr>"};
    QTest::newRow("five")
        << 5
        << QStringList{header, "<tr>" + cell.arg(1) + cell.arg(2) + "</tr>",
                       "<tr>" + cell.arg(3) + cell.arg(4) + "</tr>",
                       "<tr>" + cell.arg(5) + emptyCells + "</tr>"};
}

void TestPdfExport::parameterTableGetsTwoParametersPerRow()
{
    QFETCH(int, parameters);
    QFETCH(QStringList, rows);
    const QString before = QStringLiteral("<body>\n<table><tr><td>traces</td></tr></table>\n");
    const QString after = QStringLiteral("<p>after</p>\n</body>");
    // Only the table with the profile-parameters id is rewritten. The tables and text around it
    // must stay byte for byte, the rewritten table loses its inner newlines, and it gains fixed
    // attributes with cellpadding 2.
    const QString expected = before
                           + QStringLiteral("<table id=\"profile-parameters\" width=\"100%\" border=\"1\" "
                                            "cellspacing=\"0\" cellpadding=\"2\">")
                           + rows.join(QString()) + QStringLiteral("</table>\n") + after;
    QCOMPARE(rewriteProfileParametersTable(before + parameterTable(parameters) + after), expected);
}

void TestPdfExport::htmlWithoutParameterTableIsUnchanged()
{
    const QString html = QStringLiteral("<table id=\"measurement-groups\"><tr><td>a</td><td>b</td></tr>"
                                        "<tr><td>c</td><td>d</td></tr></table>");
    // With no profile-parameters table present, the output equals the input, even when another
    // table has the same two-column shape.
    QCOMPARE(rewriteProfileParametersTable(html), html);
}

void TestPdfExport::tableTagsGainOnlyMissingAttributes_data()
{
    QTest::addColumn<QString>("html");
    QTest::addColumn<QString>("expected");
    // Missing attributes are appended after any existing ones, always in the order width, border,
    // cellspacing, cellpadding, with cellpadding 4.
    QTest::newRow("bare") << "<table>" << "<table width=\"100%\" border=\"1\" cellspacing=\"0\" cellpadding=\"4\">";
    // Attribute names match regardless of case, an unquoted value counts as present, and spaces
    // around = are allowed, as the all-present row shows.
    QTest::newRow("capitals, unquoted width")
        << "<TABLE WIDTH=50%><tr><td>x</td></tr></TABLE>"
        << "<TABLE WIDTH=50% border=\"1\" cellspacing=\"0\" cellpadding=\"4\"><tr><td>x</td></tr></TABLE>";
    QTest::newRow("all present")
        << "<table cellpadding=\"2\" border=\"0\" width=\"30%\" cellspacing = \"3\">"
        << "<table cellpadding=\"2\" border=\"0\" width=\"30%\" cellspacing = \"3\">";
    // Each opening tag, including a nested one, is handled by itself. The nested table keeps
    // border 2, and the word tablet inside a paragraph is not treated as a tag.
    QTest::newRow("several tables, nested")
        << "<table id=\"a\"><tr><td><table border=\"2\"></table></td></tr></table><p>tablet</p>"
        << "<table id=\"a\" width=\"100%\" border=\"1\" cellspacing=\"0\" cellpadding=\"4\"><tr><td>"
           "<table border=\"2\" width=\"100%\" cellspacing=\"0\" cellpadding=\"4\"></table></td></tr></table>"
           "<p>tablet</p>";
}

void TestPdfExport::tableTagsGainOnlyMissingAttributes()
{
    QFETCH(QString, html);
    QFETCH(QString, expected);
    // The string is changed in place, and nothing is returned.
    normalizeTableAttributes(html);
    QCOMPARE(html, expected);
}

void TestPdfExport::printHtmlGetsStyleAndWrapsFragment()
{
    const QString style = QStringLiteral("<style>body { margin: 0; } table { width: 100%; }");
    // The head tag is matched without regard to case. The style block goes just before the closing
    // head tag, and the tag keeps its original case.
    const QString document = buildPrintHtml(QStringLiteral("<html><HEAD><title>t</title></HEAD><body></body></html>"));
    QVERIFY(document.startsWith(QStringLiteral("<html><HEAD><title>t</title>") + style));
    QVERIFY(document.endsWith(QStringLiteral("</style></HEAD><body></body></html>")));

    // The contour report is a bare picture block.
    const QString fragment = QStringLiteral("<div class=\"plot\">\n<img src=\"x.png\" />\n</div>\n");
    // Input that has no html element of its own is wrapped in a doctype, a UTF-8 meta tag, the
    // style and a body.
    const QString wrapped = buildPrintHtml(fragment);
    QVERIFY(wrapped.startsWith(QStringLiteral("<!doctype html><html><head><meta charset=\"utf-8\">") + style));
    QVERIFY(wrapped.endsWith(QStringLiteral("</style></head><body>") + fragment + QStringLiteral("</body></html>")));
}

void TestPdfExport::imageFitsPageAndRoomBelowText()
{
    const QImage image = plotImage(2000, 1000);
    const QString nothing = QStringLiteral("</body></html>");
    // Nothing in front: page width less 24 points decides.
    const double free = imageScale(image, nothing, a4Body);
    QCOMPARE(int(image.width() * free), int(a4Body.width()) - 24);
    QVERIFY(qAbs(image.width() * free - 486) < 1.5);

    // Text in front that leaves less room than the picture needs: it shrinks to the room.
    QString text;
    // The text grows one paragraph at a time until it is at least 600 points tall, which leaves at
    // most about 757 − 600 − 24 = 133 points. That is less than the 243 the picture wants, so its
    // height decides the scale.
    while (htmlHeightAtWidth(text + nothing, a4Body.width()) < 600)
        text += QStringLiteral("<p>Строка текста перед рисунком</p>");
    const double room = a4Body.height() - htmlHeightAtWidth(text + nothing, a4Body.width()) - 24;
    QVERIFY(room > 0 && room < 1000 * free);
    QCOMPARE(imageScale(image, text + nothing, a4Body), room / 1000);

    // Text of more than a page: the picture gets a page of its own.
    while (htmlHeightAtWidth(text + nothing, a4Body.width()) < a4Body.height())
        text += QStringLiteral("<p>Строка текста перед рисунком</p>");
    // Once the text fills a page, the picture moves to a new page and gets the full free scale
    // back.
    QCOMPARE(imageScale(image, text + nothing, a4Body), free);
}

void TestPdfExport::dataUriImagesBecomeResourcesInOrder()
{
    const QImage first = plotImage(2000, 1000);
    const QImage second = plotImage(30, 60, Qt::green);
    QString html = QStringLiteral("<html><body><p>a</p>") + dataUriImg(first)
                 + QStringLiteral("<p>b</p><IMG alt='x' SRC='") + dataUriImg(second).mid(10, -1);
    // The replace works on the whole string, and with the capital tag and attribute names and the
    // alt attribute it gives tag spellings other than the lowercase double-quoted form.
    html.replace(QStringLiteral("\" />"), QStringLiteral("'>"));
    html += QStringLiteral("</body></html>");
    QTextDocument document;
    // The data URIs are rewritten in place, and each decoded image is registered on the document
    // as a resource.
    embedDataUriImages(html, &document, a4Body);

    // Each image is centred in its own margin-free paragraph. The src takes the ardx-report-image
    // scheme with an index counted from 0, and the backreferences require the width and height
    // attributes to repeat in the style.
    const QRegularExpression tag(QStringLiteral(
        "<p style=\"text-align:center; margin:0;\"><img src=\"ardx-report-image:(\\d)\" width=\"(\\d+)\" "
        "height=\"(\\d+)\" style=\"width:\\2px; height:\\3px; max-width:none; margin:0;\" /></p>"));
    auto it = tag.globalMatch(html);
    QVector<QRegularExpressionMatch> tags;
    while (it.hasNext())
        tags.append(it.next());
    QCOMPARE(tags.size(), 2);
    // No encoded payload may remain, because every image now resolves through the document's
    // resources.
    QVERIFY(!html.contains(QStringLiteral("base64")));

    for (int i = 0; i < 2; ++i) {
        QCOMPARE(tags.at(i).captured(1), QString::number(i));
        // The resource URL must be exactly the one written in the tag, otherwise the stored image
        // would not be found when printing.
        const QImage stored = document.resource(QTextDocument::ImageResource,
                                                QUrl(QStringLiteral("ardx-report-image:%1").arg(i)))
                                  .value<QImage>();
        QVERIFY(!stored.isNull());
        const int shownW = tags.at(i).captured(2).toInt();
        const int shownH = tags.at(i).captured(3).toInt();
        // The stored pixels may be at most twice the shown size in each direction.
        QVERIFY(stored.width() <= 2 * shownW && stored.height() <= 2 * shownH);
        // The first in the text is the wide plot, reduced; the small one is kept as it is.
        if (i == 0) {
            // The 2000 × 1000 plot is shown at about 486 by 243 points and stored at close to
            // double that width. It is reduced to about 2× the shown size, not all the way to 1×.
            QVERIFY(qAbs(shownW - 486) <= 2);
            QCOMPARE(shownH, shownW / 2);
            QVERIFY(stored.width() >= 2 * shownW - 4);
        } else {
            // The 30 × 60 image already fits, so it is stored without any change to its pixels.
            QCOMPARE(stored.convertToFormat(QImage::Format_RGB32), second);
        }
    }
}

void TestPdfExport::undecodableImageIsLeftAlone()
{
    const QString broken = QStringLiteral("<img src=\"data:image/png;base64,AAAA\" />");
    QString html = QStringLiteral("<body>") + broken + QStringLiteral("</body>");
    QTextDocument document;
    // The payload does not load as an image, so the tag must stay exactly as written and no
    // resource may be registered under index 0.
    embedDataUriImages(html, &document, a4Body);
    QCOMPARE(html, QStringLiteral("<body>") + broken + QStringLiteral("</body>"));
    QVERIFY(document.resource(QTextDocument::ImageResource, QUrl(QStringLiteral("ardx-report-image:0"))).isNull());
}

ARDENTIX_TEST_MAIN(TestPdfExport)
#include "tst_pdfexport.moc"
