/*
 * Checks the HTML output of generateReport for the four report kinds, and checks that it fails
 * when it should. Each test takes a Variables map from ReportFixtures, hands it to generateReport
 * with zero or more plot pixmaps, a path, a kind and a file type, and then inspects the file that
 * was written, or confirms that no file was written. Most tests go through htmlReport, which
 * reuses report.html in the working directory and deletes it before each call. Each _data slot
 * supplies rows, and QtTest runs the matching slot once per row.
 */
#include "Fifo.h"
#include "ReportFixtures.h"
#include "Reports.h"
#include "TestEnvironment.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLocale>

using namespace ReportFixtures;

namespace {

QString readText(const QString &path)
{
    // The bytes are decoded as UTF-8, so the expected Cyrillic text compares as characters rather
    // than bytes.
    return QString::fromUtf8(TestEnvironment::readFile(path));
}

// The report as text with line ends normalised, or a null string when no report was made.
QString htmlReport(const Variables &data, const QVector<QPixmap> &plots, int kind)
{
    // Every htmlReport call shares this one file name, so tests that inspect it must do so before
    // the next call.
    const QString path = QDir::current().filePath(QStringLiteral("report.html"));
    // The old copy is removed first so that the text read back can only come from this call, never
    // from an earlier test's report.
    QFile::remove(path);
    if (!generateReport(data, plots, path, kind, HTML))
        return QString();
    // CRLF is reduced to LF so that output written with either line end compares equal to the
    // LF-based expectations.
    return readText(path).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

// Counts the non-overlapping matches of a regular expression. It is used where a literal count is
// not enough, for example with digit classes or a lookahead.
int countMatches(const QString &text, const QString &pattern)
{
    int n = 0;
    auto it = QRegularExpression(pattern).globalMatch(text);
    while (it.hasNext()) {
        it.next();
        ++n;
    }
    return n;
}

} // namespace

class TestHtmlReports : public QObject
{
    Q_OBJECT
private slots:
    void matchesGoldenHtml_data();
    void matchesGoldenHtml();
    void unknownKindIsPrintedAsMeasurementProtocol();
    void escapesEveryVariable_data();
    void escapesEveryVariable();
    void sensorTestMarksInTolerance_data();
    void sensorTestMarksInTolerance();
    void sensorTestOfUnequalListsWritesNothing();
    void sensorTestWithoutVariablesShowsDashes();
    void countsThatAreNotPositiveNumbersPrintNoRows_data();
    void countsThatAreNotPositiveNumbersPrintNoRows();
    void measurementGroupsShareTheWidth_data();
    void measurementGroupsShareTheWidth();
    void onlyTheFirstPictureIsPrinted();
    void nullPictureStillGivesAReport();
    void contourTraceWithoutPictureFails_data();
    void contourTraceWithoutPictureFails();
    void unwritablePathFails_data();
    void unwritablePathFails();
    void reportInPlaceOfAPipeIsRefused_data();
    void reportInPlaceOfAPipeIsRefused();
    void unknownOrUnavailableFileTypeWritesNothing_data();
    void unknownOrUnavailableFileTypeWritesNothing();
};

// Each row names a report kind, its input map and a reference file under REPORTS_GOLDEN_DIR. The
// contour row passes an empty map, so its reference output comes from the plot alone.
void TestHtmlReports::matchesGoldenHtml_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<Variables>("data");
    QTest::addColumn<QString>("golden");
    QTest::newRow("sensor test") << int(SENSOR_TEST) << sensorTest() << "sensor_test.html";
    QTest::newRow("profile trace") << int(PROFILE_TRACE) << profileTrace() << "profile_trace.html";
    QTest::newRow("contour trace") << int(CONTOUR_TRACE) << Variables() << "contour_trace.html";
    QTest::newRow("measurement protocol") << int(MEASUREMENT_PROTOCOL) << measurementProtocol()
                                          << "measurement_protocol.html";
}

void TestHtmlReports::matchesGoldenHtml()
{
    QFETCH(int, kind);
    QFETCH(Variables, data);
    QFETCH(QString, golden);

    // The time is taken before and after generation. The sensor test prints the current time in
    // the locale's short format, and if the clock crosses a minute during the call, the printed
    // text will match one of the two.
    const QString before = QLocale().toString(QDateTime::currentDateTime(), QLocale::ShortFormat);
    // The sensor test is given no picture and the other kinds get a single plot, so the image
    // count checked below is either 0 or 1.
    const QVector<QPixmap> plots = kind == SENSOR_TEST ? QVector<QPixmap>() : onePlot();
    QString html = htmlReport(data, plots, kind);
    const QString after = QLocale().toString(QDateTime::currentDateTime(), QLocale::ShortFormat);
    QVERIFY(!html.isNull());

    // The picture must be the plot, pixel for pixel; the golden file holds a stand-in.
    const QVector<QImage> images = dataUriImages(html);
    // The images are decoded from the data URIs in the page, so the plot must both be embedded and
    // decode back to the same pixels.
    QCOMPARE(images.size(), plots.size());
    if (!plots.isEmpty())
        QCOMPARE(images.first().convertToFormat(QImage::Format_RGB32), plotImage());
    // Each base64 PNG payload becomes the fixed text PLOT. The pixels were already checked, and
    // this keeps the comparison independent of the PNG encoder's exact bytes.
    html.replace(QRegularExpression(QStringLiteral("data:image/png;base64,[A-Za-z0-9+/=]+")),
                 QStringLiteral("data:image/png;base64,PLOT"));
    // The sensor test is dated when it is made.
    if (kind == SENSOR_TEST) {
        // A date is accepted only if it matches the before or after timestamp exactly. Whichever
        // one matched is then replaced by DATE, the text the reference file holds.
        const QString dated = QStringLiteral("<strong>Дата:</strong> %1</div>");
        QVERIFY(html.contains(dated.arg(before)) || html.contains(dated.arg(after)));
        html.replace(dated.arg(html.contains(dated.arg(before)) ? before : after), dated.arg("DATE"));
    }

    // The reference file is normalised in the same way as the output, so a checkout with CRLF line
    // ends does not fail the comparison.
    const QString expected = readText(QStringLiteral(REPORTS_GOLDEN_DIR "/") + golden)
                                 .replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // On a mismatch, the actual output is saved as actual_<reference name>, which lets the
    // difference be inspected after the run.
    if (html != expected)
        TestEnvironment::writeFile(QStringLiteral("actual_") + golden, html.toUtf8());
    QCOMPARE(html, expected);
    // No byte-order mark in front (decoding would hide it).
    QVERIFY(TestEnvironment::readFile(QStringLiteral("report.html")).startsWith(expected.left(15).toUtf8()));
}

void TestHtmlReports::unknownKindIsPrintedAsMeasurementProtocol()
{
    // This is the reference output, produced with the real kind. The call below, with the same map
    // and kind 7, must produce an identical string.
    const QString protocol = htmlReport(measurementProtocol(), onePlot(), MEASUREMENT_PROTOCOL);
    QVERIFY(!protocol.isEmpty());
    QCOMPARE(htmlReport(measurementProtocol(), onePlot(), 7), protocol);
    // Whatever the map holds, the protocol's variables are the ones read.
    const QString fromProfileMap = htmlReport(profileTrace(), onePlot(), 7);
    // With a profile-trace map and kind 7, the protocol title is printed and the controller name
    // from the profile fixture is absent, because the protocol keys are read regardless of which
    // map was given.
    QVERIFY(fromProfileMap.contains(QStringLiteral("<title>Протокол измерений</title>")));
    QVERIFY(!fromProfileMap.contains(QStringLiteral("Иванов")));
}

void TestHtmlReports::escapesEveryVariable_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<Variables>("data");
    QTest::addColumn<int>("printedValues");

    // Every value of every fixture becomes a script with an ampersand; counts stay numbers.
    const QString hostile = QStringLiteral("<script>alert(\"x\")</script>&");
    // Replaces every value except keys ending in _count. Counts must stay numeric so that rows and
    // groups are still printed and their poisoned values actually reach the page.
    auto poisoned = [&](Variables v) {
        for (auto it = v.begin(); it != v.end(); ++it) {
            if (!it.key().endsWith(QLatin1String("_count")))
                it.value() = hostile;
        }
        return v;
    };
    Variables sensor = poisoned(sensorTest());
    // One item per list, so that the lists stay equally long.
    for (const char *list : {"reference_values", "measured_values", "in_tolerance"})
        sensor[QLatin1String(list)] = hostile + QLatin1Char(',');
    // Each sensor list holds one item followed by a trailing comma. Lists of unequal length make
    // generateReport fail, as sensorTestOfUnequalListsWritesNothing shows, and then nothing would
    // be printed.
    QTest::newRow("sensor test") << int(SENSOR_TEST) << sensor << 5;
    // Names and values of 2 trace rows and 3 parameters, organisation and part name.
    QTest::newRow("profile trace") << int(PROFILE_TRACE) << poisoned(profileTrace()) << 2 + 10 + 6;
    // Group titles print too, so every key but the counts shows up once.
    const Variables protocol = poisoned(measurementProtocol());
    // For example, a map with the keys a_name, a_count and a[0].value gives 2, since only the
    // _count key is skipped.
    int protocolValues = 0;
    for (const QString &key : protocol.keys())
        protocolValues += key.endsWith(QLatin1String("_count")) ? 0 : 1;
    QTest::newRow("measurement protocol") << int(MEASUREMENT_PROTOCOL) << protocol << protocolValues;
}

void TestHtmlReports::escapesEveryVariable()
{
    QFETCH(int, kind);
    QFETCH(Variables, data);
    QFETCH(int, printedValues);

    const QString html = htmlReport(data, onePlot(), kind);
    QVERIFY(!html.isNull());
    // Any unescaped script tag, in any letter case, fails the test, even if escaped copies are
    // also present.
    QVERIFY(!html.contains(QStringLiteral("<script"), Qt::CaseInsensitive));
    // Every character of the value must be escaped exactly once. Double escaping would print
    // &amp;lt; and not match, and a missed value lowers the count. The check below counts
    // ampersands that begin neither a named entity from the list nor a numeric one, so "&amp;"
    // passes while a bare "&x" is counted.
    QCOMPARE(html.count(QStringLiteral("&lt;script&gt;alert(&quot;x&quot;)&lt;/script&gt;&amp;")),
             printedValues);
    // No ampersand that does not start an entity.
    QCOMPARE(countMatches(html, QStringLiteral("&(?!(amp|lt|gt|quot|#\\d+);)")), 0);
}

void TestHtmlReports::sensorTestMarksInTolerance_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<bool>("inTolerance");
    // The accepted tokens include letter-case variants and surrounding blanks, as in " ok ".
    for (const char *yes : {"1", "true", "TRUE", "Yes", "y", "OK", " ok "})
        QTest::newRow(yes) << QString::fromLatin1(yes) << true;
    // An empty value, another number or a longer word must all print the cross.
    for (const char *no : {"0", "no", " ", "2", "okay"})
        QTest::newRow(no) << QString::fromLatin1(no) << false;
}

void TestHtmlReports::sensorTestMarksInTolerance()
{
    QFETCH(QString, item);
    QFETCH(bool, inTolerance);
    Variables data = sensorTest();
    data[QStringLiteral("reference_values")] = QStringLiteral("0.4,");
    data[QStringLiteral("measured_values")] = QStringLiteral("0.41,");
    // This builds a one-row table with a trailing comma, in the same form as the fixture lists, so
    // exactly one mark is printed.
    data[QStringLiteral("in_tolerance")] = item + QLatin1Char(',');

    const QString html = htmlReport(data, {}, SENSOR_TEST);
    QVERIFY(!html.isNull());
    // Exactly one of the two marks appears: the entity &#10003; for a value within tolerance, the
    // entity &#10007; otherwise.
    const QString check = QStringLiteral("<td><span class=\"ok\">&#10003;</span></td>");
    const QString cross = QStringLiteral("<td><span class=\"bad\">&#10007;</span></td>");
    QCOMPARE(html.count(check), inTolerance ? 1 : 0);
    QCOMPARE(html.count(cross), inTolerance ? 0 : 1);
}

void TestHtmlReports::sensorTestOfUnequalListsWritesNothing()
{
    Variables data = sensorTest();
    data[QStringLiteral("reference_values")] = QStringLiteral("1,2,3,4,5,6,");
    data[QStringLiteral("measured_values")] = QStringLiteral("1,2,3,4,5,6,");
    // There are six reference and measured values but only five flags, so the lists differ in
    // length and generation must fail.
    data[QStringLiteral("in_tolerance")] = QStringLiteral("1,1,1,1,1,");
    const QString path = QDir::current().filePath(QStringLiteral("kept.html"));
    // The target already holds content. It must still be byte-identical afterwards, so the check
    // must fail before the file is opened or truncated.
    QVERIFY(TestEnvironment::writeFile(path, "earlier report"));

    QVERIFY(!generateReport(data, {}, path, SENSOR_TEST, HTML));
    QCOMPARE(TestEnvironment::readFile(path), QByteArray("earlier report"));
}

void TestHtmlReports::sensorTestWithoutVariablesShowsDashes()
{
    const QString html = htmlReport(Variables(), {}, SENSOR_TEST);
    QVERIFY(!html.isNull());
    // A missing value prints as an em dash.
    QVERIFY(html.contains(QStringLiteral("<strong>Датчик №:</strong> —</div>")));
    // The exact spacing pins down that the first of the two fields prints empty here, while the
    // second prints a dash.
    QVERIFY(html.contains(QStringLiteral("<strong>Р:  И: —</strong> </div>")));
    // With no lists at all, the table body holds no rows rather than one empty row.
    QVERIFY(html.contains(QStringLiteral("<tbody>\n  </tbody>")));
}

void TestHtmlReports::countsThatAreNotPositiveNumbersPrintNoRows_data()
{
    QTest::addColumn<QString>("count");
    QTest::addColumn<int>("rows");
    // A null string means the key is removed entirely, which is distinct from any text value.
    QTest::newRow("missing") << QString() << 0;
    QTest::newRow("text") << "zwei" << 0;
    QTest::newRow("number and text") << "2x" << 0;
    QTest::newRow("negative") << "-3" << 0;
    QTest::newRow("zero") << "0" << 0;
    QTest::newRow("one") << "1" << 1;
    // More rows than variables: the missing ones print as empty cells.
    QTest::newRow("beyond the rows present") << "4" << 4;
}

void TestHtmlReports::countsThatAreNotPositiveNumbersPrintNoRows()
{
    QFETCH(QString, count);
    QFETCH(int, rows);
    Variables data = profileTrace();
    // isNull separates the "missing" row from a present key.
    if (count.isNull())
        data.remove(QStringLiteral("trace_count"));
    else
        data[QStringLiteral("trace_count")] = count;

    const QString html = htmlReport(data, onePlot(), PROFILE_TRACE);
    QVERIFY(!html.isNull());
    // Each trace row has a creation date cell; the parameter rows have none.
    QCOMPARE(countMatches(html, QStringLiteral("<td>0\\d-03-2024 10:15:00</td>")), std::min(rows, 2));
    // Each trace row and each of the three parameter rows starts with this indented <tr>/<td>
    // pair, so a count of "1" gives 4 and an invalid count gives 3. Date cells come only from rows
    // that have data, so count 4 still finds two dates.
    QCOMPARE(html.count(QStringLiteral("  <tr>\n    <td>")), rows + 3);
}

void TestHtmlReports::measurementGroupsShareTheWidth_data()
{
    QTest::addColumn<QStringList>("groups");
    QTest::addColumn<QString>("width");
    QTest::newRow("none") << QStringList() << QString();
    // The width is 100 divided by the number of groups used, in whole numbers: three groups give
    // 33, not 33.3.
    QTest::newRow("one") << QStringList{"radius"} << "100";
    QTest::newRow("angle and roughness") << QStringList{"angle", "roughness"} << "50";
    QTest::newRow("three") << QStringList{"distance", "error", "roughness"} << "33";
    QTest::newRow("all five") << QStringList{"distance", "error", "angle", "radius", "roughness"}
                              << "20";
}

void TestHtmlReports::measurementGroupsShareTheWidth()
{
    QFETCH(QStringList, groups);
    QFETCH(QString, width);
    Variables data = measurementProtocol();
    const QStringList all{"distance", "error", "angle", "radius", "roughness"};
    for (const QString &group : all) {
        const bool used = groups.contains(group);
        // Unused groups get a count of 0 and lose their title key, so neither a row nor a title
        // can leak in from the fixture.
        data[group + QStringLiteral("_count")] = used ? QStringLiteral("1") : QStringLiteral("0");
        if (used) {
            data[group + QStringLiteral("_name")] = QStringLiteral("title of ") + group;
            data[group + QStringLiteral("[0].value")] = QStringLiteral("value of ") + group;
        } else {
            data.remove(group + QStringLiteral("_name"));
        }
    }

    const QString html = htmlReport(data, onePlot(), MEASUREMENT_PROTOCOL);
    QVERIFY(!html.isNull());
    // The whole groups table, identified by its id, is left out when no group has entries.
    QCOMPARE(html.contains(QStringLiteral("id=\"measurement-groups\"")), !groups.isEmpty());
    // One top-aligned cell carrying the shared width is printed per group, and no more.
    QCOMPARE(html.count(QStringLiteral("<td valign=\"top\" width=\"%1%\">").arg(width)), groups.size());
    QCOMPARE(html.count(QStringLiteral("class=\"measurement-group\"")), groups.size());
    // The groups stand in their fixed order, whatever order the list names them in.
    int last = -1;
    // The list all gives the fixed order. Each printed title must appear further into the page
    // than the one before it.
    for (const QString &group : all) {
        const int at = html.indexOf(QStringLiteral("title of ") + group);
        QCOMPARE(at >= 0, groups.contains(group));
        if (at >= 0) {
            QVERIFY(at > last);
            last = at;
        }
    }
}

void TestHtmlReports::onlyTheFirstPictureIsPrinted()
{
    // The first plot uses plotImage's default size and colour, and the other two differ in size or
    // colour, so a decoded image equal to plotImage() can only be the first.
    const QVector<QPixmap> plots{QPixmap::fromImage(plotImage()),
                                 QPixmap::fromImage(plotImage(40, 20, Qt::green)),
                                 QPixmap::fromImage(plotImage(60, 30))};
    for (int kind : {PROFILE_TRACE, CONTOUR_TRACE, MEASUREMENT_PROTOCOL}) {
        // The profile map is used for all three kinds. Only the picture is compared here.
        const QVector<QImage> images = dataUriImages(htmlReport(profileTrace(), plots, kind));
        QCOMPARE(images.size(), 1);
        QCOMPARE(images.first().convertToFormat(QImage::Format_RGB32), plotImage());
    }
    // No picture at all is no failure for the reports that have text.
    for (int kind : {PROFILE_TRACE, MEASUREMENT_PROTOCOL}) {
        // The measurement-protocol map is passed even to the profile kind, so the output has text
        // but no picture.
        const QString html = htmlReport(measurementProtocol(), {}, kind);
        QVERIFY(!html.isNull());
        QVERIFY(!html.contains(QStringLiteral("<img")));
    }
}

void TestHtmlReports::nullPictureStillGivesAReport()
{
    // A null pixmap still yields an img tag, with an empty base64 payload, instead of a failure.
    const QString html = htmlReport(profileTrace(), {QPixmap()}, PROFILE_TRACE);
    QVERIFY(html.contains(QStringLiteral("<img src=\"data:image/png;base64,\" style=")));
}

void TestHtmlReports::contourTraceWithoutPictureFails_data()
{
    QTest::addColumn<QVector<QPixmap>>("plots");
    QTest::newRow("no picture") << QVector<QPixmap>();
    QTest::newRow("null picture") << QVector<QPixmap>{QPixmap()};
}

void TestHtmlReports::contourTraceWithoutPictureFails()
{
    QFETCH(QVector<QPixmap>, plots);
    const QString path = QDir::current().filePath(QStringLiteral("contour.html"));
    // The file is deleted first, so the exists check below shows that the failing call created
    // nothing.
    QFile::remove(path);
    // A contour report has nothing besides the picture, so both an empty plot list and a null
    // pixmap must fail.
    QVERIFY(!generateReport({}, plots, path, CONTOUR_TRACE, HTML));
    QVERIFY(!QFile::exists(path));
}

void TestHtmlReports::unwritablePathFails_data()
{
    QTest::addColumn<QString>("path");
    // The first two paths cannot be opened for writing: one because the folder does not exist, the
    // other because it is the working directory itself.
    QTest::newRow("missing folder") << QDir::current().filePath(QStringLiteral("no/such/folder/r.html"));
    QTest::newRow("a folder") << QDir::currentPath();
    // Opens, but every write fails: the report must not count as written.
    if (QFile::exists(QStringLiteral("/dev/full")))
        QTest::newRow("full disk") << QStringLiteral("/dev/full");
}

void TestHtmlReports::unwritablePathFails()
{
    QFETCH(QString, path);
    // The kind number is the failure message, so the report shows which kind wrote successfully.
    for (int kind : {SENSOR_TEST, PROFILE_TRACE, CONTOUR_TRACE, MEASUREMENT_PROTOCOL})
        QVERIFY2(!generateReport(profileTrace(), onePlot(), path, kind, HTML), qPrintable(QString::number(kind)));
}

void TestHtmlReports::reportInPlaceOfAPipeIsRefused_data()
{
    QTest::addColumn<int>("fileType");
    QTest::newRow("HTML") << int(HTML);
    QTest::newRow("Word") << int(DOCX);
    QTest::newRow("PDF") << int(PDF);
}

void TestHtmlReports::reportInPlaceOfAPipeIsRefused()
{
    QFETCH(int, fileType);
    // Fifo makes a named pipe at the given path, and made() confirms that it exists before
    // generation is tried.
    const Fifo fifo(QDir::current().filePath(QStringLiteral("report-pipe")));
    QVERIFY(fifo.made());
    // Each of the three file types must refuse the path. A plain open for writing on a FIFO would
    // wait for a reader.
    QVERIFY(!generateReport(profileTrace(), onePlot(), QDir::current().filePath(QStringLiteral("report-pipe")),
                            PROFILE_TRACE, fileType));
    QVERIFY(fifo.untouched());
}

void TestHtmlReports::unknownOrUnavailableFileTypeWritesNothing_data()
{
    QTest::addColumn<int>("fileType");
    QTest::addColumn<int>("kind");
    // The file types 3 and -1 appear nowhere else in these tests, and each must fail without
    // creating the output file.
    QTest::newRow("file type 3") << 3 << int(PROFILE_TRACE);
    QTest::newRow("file type -1") << -1 << int(MEASUREMENT_PROTOCOL);
    // The sensor test has no Word form: a failure, never an empty profile report.
    QTest::newRow("word sensor test") << int(DOCX) << int(SENSOR_TEST);
}

void TestHtmlReports::unknownOrUnavailableFileTypeWritesNothing()
{
    QFETCH(int, fileType);
    QFETCH(int, kind);
    const QString path = QDir::current().filePath(QStringLiteral("report.out"));
    // The file is removed first so the exists check below only passes if the failing call made no
    // file.
    QFile::remove(path);
    QVERIFY(!generateReport(profileTrace(), onePlot(), path, kind, fileType));
    QVERIFY(!QFile::exists(path));
}

ARDENTIX_TEST_MAIN(TestHtmlReports)
#include "tst_htmlreports.moc"
