/*
 * Tests FileDataProvider's reading of trace files and of header-less point files by writing each
 * input to the working directory and reading it through FileReadFixtures::read, which runs the
 * worker and collects the batches, the errors and the result. Golden files and traces built in
 * code are saved with TraceSaver and read back, to check that the bytes and every field survive.
 * Data-driven cases cover the first line choosing the reader, header keys and point counts, single
 * rows through parsePointLine, independence from the locale, and truncated inputs or huge counts,
 * each of which must finish with exactly one "Error in" message. init restores the Settings
 * singleton before each test.
 */
#include "FileReadFixtures.h"
#include "TestEnvironment.h"
#include "TraceFileFixtures.h"

#include "ContourTrace.h"
#include "FileDataProvider.h"
#include "ProfileTrace.h"
#include "Settings.h"
#include "TraceSaver.h"

#include <QDir>
#include <QLocale>

#include <limits>
#include <memory>

using namespace FileReadFixtures;
using namespace TraceFileFixtures;

namespace {

// Each row ends in a tab after every value and row i holds i, i+1, …; rows(2, 2) gives
// "0\t1\t\n1\t2\t\n", so the x of row i is i.
QByteArray rows(int count, int columns)
{
    QByteArray text;
    for (int i = 0; i < count; ++i) {
        for (int c = 0; c < columns; ++c)
            text += QByteArray::number(i + c) + '\t';
        text += '\n';
    }
    return text;
}

// TRACES_GOLDEN_DIR is a string macro joined at compile time with "/".
QString golden(const QString &name)
{
    return QStringLiteral(TRACES_GOLDEN_DIR "/") + name;
}

// A complete profile header without point_count: tests append a count and rows, and reuse it as
// the header of each additional section.
const QByteArray profileHeader = "trace_type:PROFILE\nspeed:0.5\nfilter:800\ntool_head_radius:2\n"
                                 "controler_name:\ncreation_date:\n";

} // namespace

class TestFileDataProvider : public QObject
{
    Q_OBJECT

private:
    // Test slots reach the singleton through this reference; defaults is a copy taken when the
    // test object is built.
    Settings &settings = Settings::instance();
    const Settings defaults = Settings::instance();

private slots:
    // Runs before every test, so settings changed by one test do not reach the next.
    void init() { settings = defaults; }

    void savedFilesReadBackToTheSameBytes_data();
    void savedFilesReadBackToTheSameBytes();
    void roundTripKeepsEveryValueOfATrace();
    void controlCharactersInANameKeepTheFileWhole();
    void contourFileSetsEveryProbeField();
    void firstLineChoosesTheReader_data();
    void firstLineChoosesTheReader();
    void headerLinesAndRowCount_data();
    void headerLinesAndRowCount();
    void needlePressingIsUpOnlyForU_data();
    void needlePressingIsUpOnlyForU();
    void pointsAreAnnouncedInBatchesOf500();
    void rowValuesParseWithoutLocale_data();
    void rowValuesParseWithoutLocale();
    void readsFullStopNumbersUnderARussianLocale();
    void olderDateFormIsRead();
    void unopenableFileReportsAndStillFinishes();
    void truncatedOrHostileCountsEndInAnError_data();
    void truncatedOrHostileCountsEndInAnError();
    void headerOfTheOtherFamilyIsAnError();
    void lastLineCutInsideARowIsAnError_data();
    void lastLineCutInsideARowIsAnError();
};

void TestFileDataProvider::savedFilesReadBackToTheSameBytes_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("contour") << "contour.txt";
    QTest::newRow("contourprof, empty") << "contourprof_empty.txt";
    QTest::newRow("profile with additional traces") << "profile.txt";
    QTest::newRow("profile mini") << "profile_mini.txt";
    QTest::newRow("additional trace alone") << "additional_trace.txt";
}

// The reader is chosen as the main window chooses it, then the trace is saved again and both files
// must hold the same text.
void TestFileDataProvider::savedFilesReadBackToTheSameBytes()
{
    QFETCH(QString, file);
    const QByteArray original = TestEnvironment::readFile(golden(file));
    QVERIFY(!original.isEmpty());
    const QString path = writeInput(file, original);
    const std::unique_ptr<AbstractTrace> trace = traceForFirstLine(original);
    const ReadOutcome outcome = read(trace.get(), path);
    QVERIFY(outcome.finished);
    QVERIFY(outcome.result);
    QVERIFY(outcome.errors.isEmpty());
    QCOMPARE(trace->filePath(), path);
    // On a successful read both the name and filePath become the full path given to the provider.
    QCOMPARE(trace->name(), path);

    const QString again = QDir::current().filePath(QStringLiteral("again.txt"));
    QVERIFY(TraceSaver().save(LOCAL_FORMAT, again, trace.get()));
    // Compared as QString so that a mismatch prints readable text.
    QCOMPARE(QString::fromUtf8(TestEnvironment::readFile(again)), QString::fromUtf8(original));
}

void TestFileDataProvider::roundTripKeepsEveryValueOfATrace()
{
    // Values that six significant digits would change, and the fields of every section.
    ProfileTrace source;
    source.speed = 0.25;
    source.filter = 2500;
    source.tool_head_radius = 2.0000001;
    source.controllerName = QStringLiteral("Контролёр: смена 2");
    source.creationDate = QDateTime(QDate(2023, 12, 31), QTime(23, 59, 58), Qt::LocalTime);
    // 0.1 + 0.2, 1/3 and 123456.5 need more than six significant digits, 1999999 needs seven, and
    // -1e-300 is tiny; each point's height is -x/7.
    const QVector<double> xs = {0, 0.1 + 0.2, 1999999, -1e-300, 123456.5, 1.0 / 3.0};
    for (double x : xs) {
        QVector<double> point{x, -x / 7};
        source.addPoint(point);
    }
    auto *additional = new ProfileTrace;
    additional->setType(ADDITIONAL_TRACE);
    additional->speed = 1;
    additional->filter = 8000;
    additional->tool_head_radius = 5;
    additional->controllerName = QStringLiteral("Другой");
    additional->creationDate = source.creationDate.addDays(-400);
    // The NaN height passes only because sameValues counts two NaNs as equal.
    QVector<double> point{2.5e-8, std::numeric_limits<double>::quiet_NaN()};
    additional->addPoint(point);
    // An additional trace without points before another one must not take its place.
    auto *empty = new ProfileTrace;
    empty->speed = 2;
    // Added before the other trace, so back.additionalTraces[0] must be the empty one with speed 2
    // and [1] the filled one.
    source.addAdditionalTrace(empty);
    source.addAdditionalTrace(additional);

    const QString path = QDir::current().filePath(QStringLiteral("round.txt"));
    QVERIFY(TraceSaver().save(LOCAL_FORMAT, path, &source));
    ProfileTrace back;
    const ReadOutcome outcome = read(&back, path);
    QVERIFY(outcome.result);

    QCOMPARE(back.type, int(PROFILE));
    QCOMPARE(back.speed, source.speed);
    QCOMPARE(back.filter, source.filter);
    QCOMPARE(back.tool_head_radius, source.tool_head_radius);
    QCOMPARE(back.controllerName, source.controllerName);
    QCOMPARE(back.creationDate, source.creationDate);
    QVERIFY(sameValues(back.rawDataSnapshot()[0], source.rawDataSnapshot()[0]));
    QVERIFY(sameValues(back.rawDataSnapshot()[1], source.rawDataSnapshot()[1]));

    QCOMPARE(back.additionalTraces.size(), 2);
    QCOMPARE(back.additionalTraces[0]->speed, 2.0);
    QVERIFY(back.additionalTraces[0]->rawDataSnapshot()[0].isEmpty());
    const ProfileTrace *read = back.additionalTraces[1];
    // A read additional trace points back at the main trace it was read into and carries the same
    // file path.
    QCOMPARE(read->mainTrace, &back);
    QCOMPARE(read->type, int(ADDITIONAL_TRACE));
    QCOMPARE(read->speed, 1.0);
    QCOMPARE(read->filter, 8000.0);
    QCOMPARE(read->tool_head_radius, 5.0);
    QCOMPARE(read->controllerName, additional->controllerName);
    QCOMPARE(read->creationDate, additional->creationDate);
    QCOMPARE(read->filePath(), path);
    QVERIFY(sameValues(read->rawDataSnapshot()[0], additional->rawDataSnapshot()[0]));
    QVERIFY(sameValues(read->rawDataSnapshot()[1], additional->rawDataSnapshot()[1]));
}

void TestFileDataProvider::controlCharactersInANameKeepTheFileWhole()
{
    ProfileTrace source;
    // The expected value shows the inner line feed and tab coming back as single blanks and the
    // trailing CR and control character gone, with the file still read as one trace.
    source.controllerName = QStringLiteral("Иванов\n2\t3\r\x01");
    source.creationDate = QDateTime(QDate(2024, 3, 1), QTime(8, 30), Qt::LocalTime);
    for (int i = 0; i < 5; ++i) {
        QVector<double> point{double(i), i * 0.5};
        source.addPoint(point);
    }
    const QString path = QDir::current().filePath(QStringLiteral("names.txt"));
    QVERIFY(TraceSaver().save(LOCAL_FORMAT, path, &source));
    ProfileTrace back;
    const ReadOutcome outcome = read(&back, path);
    QVERIFY(outcome.result);
    QVERIFY(outcome.errors.isEmpty());
    QCOMPARE(back.rawDataSnapshot()[0], source.rawDataSnapshot()[0]);
    QCOMPARE(back.rawDataSnapshot()[1], source.rawDataSnapshot()[1]);
    QCOMPARE(back.creationDate, source.creationDate);
    // The reader trims the value's ends.
    QCOMPARE(back.controllerName, QStringLiteral("Иванов 2 3"));
}

void TestFileDataProvider::contourFileSetsEveryProbeField()
{
    const QByteArray content = TestEnvironment::readFile(golden(QStringLiteral("contour.txt")));
    // Made as CONTOURPROF while the file says CONTOUR: the test expects the type to be taken from
    // the file.
    ContourTrace trace(CONTOURPROF);
    QVERIFY(read(&trace, writeInput(QStringLiteral("c.txt"), content)).result);
    QCOMPARE(trace.type, int(CONTOUR));
    QCOMPARE(trace.needle_pressing, int(UP));
    QCOMPARE(trace.tool_head_radius_down, 25.0);
    QCOMPARE(trace.tool_head_radius_up, 2.5);
    QCOMPARE(trace.double_sided_probe_high, 22.0);
    QCOMPARE(trace.needle_bias, 0.0001);
    QCOMPARE(trace.rack_perpendicular, 0.00001);
    QCOMPARE(trace.x_axis_compression_ratio, 1.0000123);
    QCOMPARE(trace.y_axis_compression_ratio, 1.0);
    QCOMPARE(trace.displacement_coefficient, -0.031);
    QCOMPARE(trace.roughness_ratio, 6.2);
    QCOMPARE(trace.measurement_mode, 2);
    QCOMPARE(trace.controllerName, QStringLiteral("Иванов И.И."));
    QCOMPARE(trace.creationDate, QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9), Qt::LocalTime));
    // The third column of the data, with values needing seven significant digits.
    QCOMPARE(trace.rawDataSnapshot()[2], QVector<double>({1999999, 1e-05, -1234567.5}));
}

void TestFileDataProvider::firstLineChoosesTheReader_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("profileTrace");
    QTest::addColumn<bool>("ownFormat");
    const QByteArray body = "speed:1\nfilter:800\ntool_head_radius:2\npoint_count:1\n5\t6\t\n";
    // Only the rows with profileTrace true are recognised; CR LF after the type still counts.
    QTest::newRow("CR LF") << QByteArray("trace_type:PROFILE\r\n" + body) << true << true;
    QTest::newRow("additional trace") << QByteArray("trace_type:ADDITIONAL_TRACE\n" + body) << true << true;
    // Not recognised: the older readers get them and stop at the header line.
    QTest::newRow("blank after colon") << QByteArray("trace_type: PROFILE\n" + body) << false << false;
    QTest::newRow("lower case") << QByteArray("trace_type:profile\n" + body) << false << false;
    QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBFtrace_type:PROFILE\n" + body) << false << false;
}

void TestFileDataProvider::firstLineChoosesTheReader()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, profileTrace);
    QFETCH(bool, ownFormat);
    const QString path = writeInput(QStringLiteral("first.txt"), content);
    std::unique_ptr<AbstractTrace> trace;
    if (profileTrace)
        trace = traceForFirstLine(content);
    else
        trace = std::make_unique<ContourTrace>(CONTOUR);
    const ReadOutcome outcome = read(trace.get(), path);
    QVERIFY(outcome.finished);
    QCOMPARE(outcome.result, ownFormat);
    if (ownFormat) {
        QCOMPARE(trace->rawDataSnapshot()[0], QVector<double>({5}));
        QCOMPARE(trace->rawDataSnapshot()[1], QVector<double>({6}));
    } else {
        // A failed read reports "Error in " and the path and leaves the trace without points.
        QCOMPARE(outcome.errors, QStringList({QStringLiteral("Error in ") + path}));
        QVERIFY(trace->rawDataSnapshot()[0].isEmpty());
    }
}

void TestFileDataProvider::headerLinesAndRowCount_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QVector<double>>("xs");
    QTest::addColumn<double>("speed");
    const QByteArray head = "trace_type:PROFILE\nspeed:1\n";
    // Without a point count, rows stop at the first line holding only blanks, so 3 is never read.
    QTest::newRow("no count: rows up to the first empty line")
        << QByteArray(head + "1\t0\t\n2\t0\t\n  \n3\t0\t\n") << QVector<double>{1, 2} << 1.0;
    QTest::newRow("no count: rows to the end") << QByteArray(head + "1\t0\n2\t0") << QVector<double>{1, 2} << 1.0;
    // With a count the empty line is taken as the first row: count 2 gives xs {0, 1}.
    QTest::newRow("empty line after the header is a row of zeros")
        << QByteArray(head + "point_count:2\n\n1\t0\t\n2\t0\t\n") << QVector<double>{0, 1} << 1.0;
    // "addittional_trace_count" is the key as the format spells it.
    QTest::newRow("count 0") << QByteArray(head + "addittional_trace_count:0\npoint_count:0\n")
                             << QVector<double>{} << 1.0;
    QTest::newRow("surplus rows unread") << QByteArray(head + "point_count:1\n1\t0\n2\t0\n")
                                         << QVector<double>{1} << 1.0;
    // A key given twice keeps its last value: speed 2.
    QTest::newRow("later key wins") << QByteArray(head + "trace_type:PROFILE\nspeed:2\npoint_count:1\n7\t0\n")
                                    << QVector<double>{7} << 2.0;
    QTest::newRow("value with colons, blanks around")
        << QByteArray(head + " controler_name : a:b \npoint_count:1\n7\t0\n") << QVector<double>{7} << 1.0;
    // The main trace keeps speed 1 and no points, and the read still succeeds.
    QTest::newRow("type line after the count opens the next section")
        << QByteArray(head + "point_count:0\ntrace_type:PROFILE\nspeed:3\npoint_count:1\n7\t0\n")
        << QVector<double>{} << 1.0;
}

void TestFileDataProvider::headerLinesAndRowCount()
{
    QFETCH(QByteArray, content);
    QFETCH(QVector<double>, xs);
    QFETCH(double, speed);
    ProfileTrace trace;
    const ReadOutcome outcome = read(&trace, writeInput(QStringLiteral("rows.txt"), content));
    QVERIFY(outcome.result);
    QVERIFY(outcome.errors.isEmpty());
    QCOMPARE(trace.rawDataSnapshot()[0], xs);
    QCOMPARE(trace.speed, speed);
    // Only the row that sets the name checks it; the blanks around key and value are dropped, and
    // the colon inside the value is kept.
    if (content.contains("controler_name"))
        QCOMPARE(trace.controllerName, QStringLiteral("a:b"));
}

void TestFileDataProvider::needlePressingIsUpOnlyForU_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<int>("pressing");
    // Only a lower-case "u" gives UP; "U", "up" and an empty value all give DOWN.
    QTest::newRow("u") << QByteArray("u") << int(UP);
    QTest::newRow("d") << QByteArray("d") << int(DOWN);
    QTest::newRow("U") << QByteArray("U") << int(DOWN);
    QTest::newRow("other") << QByteArray("up") << int(DOWN);
    QTest::newRow("empty") << QByteArray("") << int(DOWN);
}

void TestFileDataProvider::needlePressingIsUpOnlyForU()
{
    QFETCH(QByteArray, value);
    QFETCH(int, pressing);
    ContourTrace trace(CONTOUR);
    // Starts from a value other than the expected one, so the check passes only if the read sets
    // the field.
    trace.needle_pressing = 1 - pressing;
    const QByteArray content = "trace_type:CONTOUR\nneedle_pressing:" + value + "\npoint_count:0\n";
    QVERIFY(read(&trace, writeInput(QStringLiteral("n.txt"), content)).result);
    QCOMPARE(trace.needle_pressing, pressing);
}

void TestFileDataProvider::pointsAreAnnouncedInBatchesOf500()
{
    ProfileTrace trace;
    // The main trace has 1250 points and one additional section has 700.
    const QByteArray content = profileHeader + "addittional_trace_count:1\npoint_count:1250\n" + rows(1250, 2)
                             + profileHeader + "point_count:700\n" + rows(700, 2);
    const ReadOutcome outcome = read(&trace, writeInput(QStringLiteral("batches.txt"), content));
    QVERIFY(outcome.result);
    // Only full batches of 500 of the main trace are announced: the last 250 points and the
    // additional trace's 700 bring no batch.
    QCOMPARE(outcome.batches, (QList<QPair<int, int>>{{0, 500}, {500, 500}}));
    QCOMPARE(trace.rawDataSnapshot()[0].size(), 1250);
    QCOMPARE(trace.additionalTraces.size(), 1);
    QCOMPARE(trace.additionalTraces[0]->rawDataSnapshot()[0].size(), 700);
}

void TestFileDataProvider::rowValuesParseWithoutLocale_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<int>("columns");
    QTest::addColumn<QVector<double>>("values");
    QTest::newRow("written row") << QByteArray("12.5\t-0.031\t") << 2 << QVector<double>{12.5, -0.031};
    QTest::newRow("blanks and exponent") << QByteArray("  1e-05   +2 ") << 2 << QVector<double>{1e-05, 2};
    // parsePointLine takes exactly `columns` values: surplus ones are ignored and missing ones are
    // 0.
    QTest::newRow("surplus ignored") << QByteArray("1 2 3 4") << 3 << QVector<double>{1, 2, 3};
    QTest::newRow("missing are 0") << QByteArray("7") << 3 << QVector<double>{7, 0, 0};
    QTest::newRow("empty") << QByteArray("") << 2 << QVector<double>{0, 0};
    // A token that is not a whole number ends the row: "1.5abc" still gives 1.5, but the 3 after
    // it is never read.
    QTest::newRow("garbage stops the row") << QByteArray("1.5abc 3") << 2 << QVector<double>{1.5, 0};
    // A comma is not a decimal separator, so "1,5" yields 1 and ends the row.
    QTest::newRow("decimal comma") << QByteArray("1,5 3") << 2 << QVector<double>{1, 0};
    QTest::newRow("word first") << QByteArray("x 3") << 2 << QVector<double>{0, 0};
    QTest::newRow("CR at the end") << QByteArray("4\t5\r") << 2 << QVector<double>{4, 5};
}

void TestFileDataProvider::rowValuesParseWithoutLocale()
{
    QFETCH(QByteArray, line);
    QFETCH(int, columns);
    QFETCH(QVector<double>, values);
    // The view takes the array's size explicitly rather than relying on a terminating zero.
    QCOMPARE(FileDataProvider::parsePointLine(std::string_view(line.constData(), size_t(line.size())), columns),
             values);
}

void TestFileDataProvider::readsFullStopNumbersUnderARussianLocale()
{
    const QLocale before;
    // The Russian locale writes a decimal comma; the file uses full stops and must still be read.
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    ProfileTrace trace;
    const ReadOutcome outcome = read(
        &trace, writeInput(QStringLiteral("ru.txt"), "trace_type:PROFILE\nspeed:0.5\npoint_count:1\n0.25\t-1.5e-3\t\n"));
    // Restored before any check, so a failing check, which returns early, cannot leave the locale
    // changed for later tests.
    QLocale::setDefault(before);
    QVERIFY(outcome.result);
    QCOMPARE(trace.speed, 0.5);
    QCOMPARE(trace.rawDataSnapshot()[0], QVector<double>({0.25}));
    QCOMPARE(trace.rawDataSnapshot()[1], QVector<double>({-1.5e-3}));
}

void TestFileDataProvider::olderDateFormIsRead()
{
    const QDateTime when(QDate(2021, 7, 14), QTime(9, 30, 0), Qt::LocalTime);
    ProfileTrace trace;
    // Qt::TextDate is the older date form; the read must still give back the same local date and
    // time.
    const QByteArray content = "trace_type:PROFILE\ncreation_date:" + when.toString(Qt::TextDate).toUtf8()
                             + "\npoint_count:0\n";
    QVERIFY(read(&trace, writeInput(QStringLiteral("d.txt"), content)).result);
    QCOMPARE(trace.creationDate, when);
}

void TestFileDataProvider::unopenableFileReportsAndStillFinishes()
{
    ProfileTrace trace;
    const QString path = QDir::current().filePath(QStringLiteral("absent.txt"));
    // The missing file must bring exactly this debug message; ignoreMessage also keeps it out of
    // the test's output.
    QTest::ignoreMessage(QtDebugMsg, qPrintable(QStringLiteral("Can't open file \"%1\"").arg(path)));
    const ReadOutcome outcome = read(&trace, path);
    QVERIFY(outcome.finished);
    QVERIFY(!outcome.result);
    // Only "Can't open file " is emitted as the error, without the path.
    QCOMPARE(outcome.errors, QStringList({QStringLiteral("Can't open file ")}));
    QVERIFY(trace.rawDataSnapshot()[0].isEmpty());
    // Here the name is just the file name, while a successful read names the trace by its full
    // path.
    QCOMPARE(trace.name(), QStringLiteral("absent.txt"));
}

void TestFileDataProvider::truncatedOrHostileCountsEndInAnError_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("pointsKept");
    QTest::addColumn<int>("additionalKept");
    QTest::newRow("rows missing") << QByteArray(profileHeader + "point_count:5\n" + rows(3, 2)) << 3 << 0;
    // A count near INT_MAX must neither wait for nor reserve that many rows; the two rows present
    // are kept.
    QTest::newRow("huge point count") << QByteArray(profileHeader + "point_count:2147483647\n" + rows(2, 2)) << 2 << 0;
    QTest::newRow("sections missing")
        << QByteArray(profileHeader + "addittional_trace_count:3\npoint_count:1\n" + rows(1, 2) + profileHeader
                      + "point_count:1\n" + rows(1, 2))
        << 1 << 1;
    QTest::newRow("huge section count")
        << QByteArray(profileHeader + "addittional_trace_count:2147483647\npoint_count:1\n" + rows(1, 2)) << 1 << 0;
    // Surplus rows where a section's header belongs: every section would be empty.
    QTest::newRow("huge section count behind surplus rows")
        << QByteArray(profileHeader + "addittional_trace_count:2147483647\npoint_count:1\n" + rows(4, 2)) << 1 << 0;
    QTest::newRow("additional rows missing")
        << QByteArray(profileHeader + "addittional_trace_count:1\npoint_count:1\n" + rows(1, 2) + profileHeader
                      + "point_count:900000000\n" + rows(4, 2))
        << 1 << 1;
    // The writer puts the count before the rows: a header that runs to the end is cut short.
    QTest::newRow("cut inside the header") << QByteArray("trace_type:PROFILE\nspeed:0.25\nfilter:800") << 0 << 0;
    // A header that ends without point_count is cut short, even after complete key lines.
    QTest::newRow("cut after the header") << QByteArray(profileHeader) << 0 << 0;
}

void TestFileDataProvider::truncatedOrHostileCountsEndInAnError()
{
    QFETCH(QByteArray, content);
    QFETCH(int, pointsKept);
    QFETCH(int, additionalKept);
    ProfileTrace trace;
    const QString path = writeInput(QStringLiteral("cut.txt"), content);
    // A hostile count must not hold the reading: it ends (read() waits 20 s for it).
    const ReadOutcome outcome = read(&trace, path);
    QVERIFY(outcome.finished);
    QVERIFY(!outcome.result);
    QCOMPARE(outcome.errors, QStringList({QStringLiteral("Error in ") + path}));
    // Points and sections read before the error stay in the trace.
    QCOMPARE(trace.rawDataSnapshot()[0].size(), pointsKept);
    QCOMPARE(trace.additionalTraces.size(), additionalKept);
}

void TestFileDataProvider::headerOfTheOtherFamilyIsAnError()
{
    // The trace was made for the first line; a later type line of the other family must
    // not make the reader treat it as a class it is not.
    ProfileTrace profile;
    profile.speed = 0.75;
    // The CONTOUR type line and contour key come after a profile's first line; the profile must
    // keep its type, its preset speed and no points.
    const QByteArray toProfile = "trace_type:PROFILE\ntrace_type:CONTOUR\nneedle_bias:3\npoint_count:1\n1\t2\t3\t\n";
    const QString path = writeInput(QStringLiteral("mixed.txt"), toProfile);
    ReadOutcome outcome = read(&profile, path);
    QVERIFY(!outcome.result);
    QCOMPARE(outcome.errors, QStringList({QStringLiteral("Error in ") + path}));
    QCOMPARE(profile.type, int(PROFILE));
    QCOMPARE(profile.speed, 0.75);
    QVERIFY(profile.rawDataSnapshot()[0].isEmpty());

    ContourTrace contour(CONTOUR);
    // A PROFILE section header with an additional count inside a contour file must not turn the
    // contour into a profile.
    const QByteArray toContour = "trace_type:CONTOUR\ntrace_type:PROFILE\naddittional_trace_count:1\npoint_count:0\n"
                               + profileHeader + "point_count:0\n";
    outcome = read(&contour, writeInput(QStringLiteral("mixed2.txt"), toContour));
    QVERIFY(!outcome.result);
    QCOMPARE(contour.type, int(CONTOUR));
}

void TestFileDataProvider::lastLineCutInsideARowIsAnError_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("complete");
    QTest::addColumn<QVector<double>>("heights");
    // The header announces two rows and the first is whole; each row below cuts or completes the
    // second.
    const QByteArray counted = profileHeader + "point_count:2\n0\t5\t\n";
    QTest::newRow("cut in an exponent") << counted + "3\t1e-" << false << QVector<double>{5};
    QTest::newRow("cut before a number") << counted + "3\t" << false << QVector<double>{5};
    QTest::newRow("cut in a row of an additional trace")
        << QByteArray(profileHeader + "addittional_trace_count:1\npoint_count:1\n0\t5\t\n" + profileHeader
                      + "point_count:1\n2\t-7e") << false << QVector<double>{5};
    // A whole last row without a line end still counts, and so does one ending in CR alone.
    QTest::newRow("whole row without a line end") << counted + "3\t1e-300" << true << QVector<double>{5, 1e-300};
    QTest::newRow("whole row, CR and no LF") << counted + "3\t-2\t\r" << true << QVector<double>{5, -2};
    // Point files: the reader of header-less files.
    QTest::newRow("point file cut in an exponent") << QByteArray("0 5 0\n3 1 4e+") << false << QVector<double>{5};
    QTest::newRow("point file, short row without a line end")
        << QByteArray("0 5 0\n3 1") << true << QVector<double>{5, 1};
}

void TestFileDataProvider::lastLineCutInsideARowIsAnError()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, complete);
    QFETCH(QVector<double>, heights);
    const QString path = writeInput(QStringLiteral("last.txt"), content);
    // For a point file this makes a CONTOUR trace, from the last branch of traceForFirstLine.
    std::unique_ptr<AbstractTrace> trace = traceForFirstLine(content);
    const ReadOutcome outcome = read(trace.get(), path);
    QVERIFY(outcome.finished);
    QCOMPARE(outcome.result, complete);
    QCOMPARE(outcome.errors, complete ? QStringList() : QStringList({QStringLiteral("Error in ") + path}));
    // Column 1 holds the heights; a row cut inside a number is not added.
    QCOMPARE(trace->rawDataSnapshot()[1], heights);
}

ARDENTIX_TEST_MAIN(TestFileDataProvider)
#include "tst_filedataprovider.moc"
