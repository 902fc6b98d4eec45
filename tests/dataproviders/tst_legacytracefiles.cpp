/*
 * Reads old trace files through FileDataProvider and checks the points, errors, batch
 * announcements and trace types that result; the files are binary ".362" records and plain text
 * point lists. Each test writes its input with writeInput, reads it with read, and compares the
 * ReadOutcome's result, errors, finished flag and batches with the trace's raw data, flattened to
 * rows by points. The Settings singleton is copied once and restored before every test, so a test
 * that changes a setting such as the needle pressing leaves the next one unaffected.
 */
#include "FileReadFixtures.h"
#include "Record362.h"
#include "TestEnvironment.h"

#include "ContourTrace.h"
#include "FileDataProvider.h"
#include "ProfileTrace.h"
#include "Settings.h"

#include <memory>

using namespace FileReadFixtures;

namespace {

// A ".362" record with junk where the reader skips; size cuts it short when not negative.
QByteArray junkRecord362(qint32 count, double step, const QVector<qint16> &samples, double scale, int size = -1)
{
    // Builds the record from the shared fixture, then adds bytes past its end that the reader must
    // not take as data.
    QByteArray bytes = ::record362(count, step, samples, scale, 0x55, 0x33);
    bytes += "trailing bytes are ignored";
    // A size of 0 or more truncates the whole array, trailing text included; the default of -1
    // keeps it, so complete records stay complete.
    return size >= 0 ? bytes.left(size) : bytes;
}

// Flattens the trace's columns into rows of three values; the row count follows the first column,
// so the other two must be at least as long.
QVector<QVector<double>> points(const AbstractTrace &trace)
{
    const TData raw = trace.rawDataSnapshot();
    QVector<QVector<double>> result;
    for (int i = 0; i < raw[0].size(); ++i)
        result << QVector<double>{raw[0][i], raw[1][i], raw[2][i]};
    return result;
}

using Points = QVector<QVector<double>>;

} // namespace

class TestLegacyTraceFiles : public QObject
{
    Q_OBJECT

private:
    // Live singleton that the reader consults; defaults is a copy taken when the test object is
    // built, before any test runs.
    Settings &settings = Settings::instance();
    const Settings defaults = Settings::instance();

private slots:
    // Assigning the copy back restores every field before each test, so values set by one test
    // don't reach the next.
    void init() { settings = defaults; }

    void binaryRecordGivesScaledPoints();
    void binaryCountOfZeroOrLessGivesNoPoints();
    void damagedBinaryRecordIsAnError_data();
    void damagedBinaryRecordIsAnError();
    void binaryPointsAreAnnouncedInBatches();
    void textLinesGivePoints_data();
    void textLinesGivePoints();
    void wordInATextLineStopsTheRead_data();
    void wordInATextLineStopsTheRead();
    void acceptedTextPointsAreAnnouncedInBatches();
    void pointFilesNeedAContourTrace();
    void additionalTraceFileIsReadAsAProfileTrace();
};

void TestLegacyTraceFiles::binaryRecordGivesScaledPoints()
{
    // The needle pressing comes from the settings, not from the trace: the trace's DOWN is
    // replaced by the settings' UP.
    settings.needle_pressing = UP;
    ContourTrace trace(CONTOURPROF);
    trace.needle_pressing = DOWN;
    const QString defaultPath = trace.filePath();
    // Three samples, step 0.5, scale 2: x is index times step (0, 0.5, 1), heights are 10·2 = 20,
    // -1·2 = -2 and 0·2 = 0, and the third value is 0.
    const QString path = writeInput(QStringLiteral("part.362"), junkRecord362(3, 0.5, {10, -1, 0}, 2));
    const ReadOutcome outcome = read(&trace, path);
    QVERIFY(outcome.result);
    QVERIFY(outcome.errors.isEmpty());
    QCOMPARE(points(trace), Points({{0, 20, 0}, {0.5, -2, 0}, {1, 0, 0}}));
    // A CONTOURPROF trace becomes CONTOUR after reading a binary record.
    QCOMPARE(trace.type, int(CONTOUR));
    QCOMPARE(trace.needle_pressing, int(UP));
    // An older file is never overwritten by a later save.
    QCOMPARE(trace.name(), QStringLiteral("part.362"));
    QCOMPARE(trace.filePath(), defaultPath);
}

void TestLegacyTraceFiles::binaryCountOfZeroOrLessGivesNoPoints()
{
    // Zero and negative counts are both a valid, empty record: success and no points.
    for (qint32 count : {0, -5}) {
        ContourTrace trace(CONTOUR);
        const ReadOutcome outcome = read(&trace, writeInput(QStringLiteral("empty.362"), junkRecord362(count, 1, {}, 1)));
        QVERIFY(outcome.result);
        QVERIFY(points(trace).isEmpty());
    }
}

void TestLegacyTraceFiles::damagedBinaryRecordIsAnError_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("empty file") << QByteArray();
    // The cut sizes fall around the samples: 500 before them, 703 halfway through the three
    // two-byte samples, 706 right after them, before the scale.
    QTest::newRow("cut inside the header") << junkRecord362(3, 1, {1, 2, 3}, 1, 500);
    QTest::newRow("cut inside the samples") << junkRecord362(3, 1, {1, 2, 3}, 1, 703);
    QTest::newRow("scale missing") << junkRecord362(3, 1, {1, 2, 3}, 1, 706);
    // A count of 1000 with only three samples present must fail rather than produce points.
    QTest::newRow("count beyond the samples") << junkRecord362(1000, 1, {1, 2, 3}, 1);
    // The largest positive qint32 count must likewise end in an error.
    QTest::newRow("hostile count") << junkRecord362(0x7fffffff, 1, {1, 2, 3}, 1);
}

void TestLegacyTraceFiles::damagedBinaryRecordIsAnError()
{
    QFETCH(QByteArray, content);
    ContourTrace trace(CONTOUR);
    const QString path = writeInput(QStringLiteral("cut.362"), content);
    // A hostile count must not hold the reading: it ends (read() waits 20 s for it).
    const ReadOutcome outcome = read(&trace, path);
    QVERIFY(outcome.finished);
    QVERIFY(!outcome.result);
    // Every kind of damage gives exactly one error naming the path, and no partial points stay in
    // the trace.
    QCOMPARE(outcome.errors, QStringList({QStringLiteral("Error in ") + path}));
    QVERIFY(points(trace).isEmpty());
}

void TestLegacyTraceFiles::binaryPointsAreAnnouncedInBatches()
{
    ContourTrace trace(CONTOUR);
    const ReadOutcome outcome =
        read(&trace, writeInput(QStringLiteral("long.362"), junkRecord362(1000, 1, QVector<qint16>(1000, 7), 0.5)));
    QVERIFY(outcome.result);
    // Points are announced as (first index, count) pairs of at most 500, so 1000 points give two
    // full batches.
    QCOMPARE(outcome.batches, (QList<QPair<int, int>>{{0, 500}, {500, 500}}));
    QCOMPARE(points(trace).size(), 1000);
    QCOMPARE(points(trace).last(), QVector<double>({999, 3.5, 0}));
}

void TestLegacyTraceFiles::textLinesGivePoints_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<Points>("expected");
    // Blanks or tabs separate values; two values give x and height, with the third set to 0.
    QTest::newRow("x and height") << QByteArray("1 2\n3\t4\n") << Points{{1, 2, 0}, {3, 4, 0}};
    // A fourth value is ignored, and the CR before LF does not spoil the last number.
    QTest::newRow("fourth value dropped, CR LF") << QByteArray("1 2 3 4\r\n5 6 7 8\r\n")
                                                 << Points{{1, 2, 3}, {5, 6, 7}};
    // A point is dropped only when its x equals the previous point's x: going back to x 1 after x
    // 2 is kept.
    QTest::newRow("repeated x dropped, a return accepted")
        << QByteArray("1 10\n1 11\n2 12\n1 13\n") << Points{{1, 10, 0}, {2, 12, 0}, {1, 13, 0}};
    // An empty line reads as a point with x 0 and height 0.
    QTest::newRow("empty line is a point at 0") << QByteArray("1 2\n\n") << Points{{1, 2, 0}, {0, 0, 0}};
    // Here the empty line's x of 0 equals the previous x of 0, so the repeat rule drops it.
    QTest::newRow("empty line dropped after x 0") << QByteArray("0 2\n\n3 4") << Points{{0, 2, 0}, {3, 4, 0}};
    // Exponent notation is parsed, and a last line without LF still counts.
    QTest::newRow("exponents, no final LF") << QByteArray("1e3 -2.5e-1") << Points{{1000, -0.25, 0}};
}

void TestLegacyTraceFiles::textLinesGivePoints()
{
    QFETCH(QByteArray, content);
    QFETCH(Points, expected);
    ContourTrace trace(CONTOUR);
    const ReadOutcome outcome = read(&trace, writeInput(QStringLiteral("points.txt"), content));
    QVERIFY(outcome.result);
    QVERIFY(outcome.errors.isEmpty());
    QCOMPARE(points(trace), expected);
    QCOMPARE(trace.type, int(CONTOUR));
}

void TestLegacyTraceFiles::wordInATextLineStopsTheRead_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("kept");
    // Points before the bad line stay: two lines are read before "5 abc" stops the read, and the
    // later "7 8" is not kept.
    QTest::newRow("number then word") << QByteArray("1 2\n3 4\n5 abc\n7 8\n") << 2;
    // A number with letters glued to it is refused, not read up to the letters.
    QTest::newRow("number glued to a word") << QByteArray("1 2\n3x 4\n") << 1;
    // With a blank after the colon the line is not taken as a header; it stops the read before any
    // point.
    QTest::newRow("header line with a blank") << QByteArray("trace_type: PROFILE\n1 2\n") << 0;
}

void TestLegacyTraceFiles::wordInATextLineStopsTheRead()
{
    QFETCH(QByteArray, content);
    QFETCH(int, kept);
    ContourTrace trace(CONTOUR);
    const QString path = writeInput(QStringLiteral("bad.txt"), content);
    const ReadOutcome outcome = read(&trace, path);
    QVERIFY(outcome.finished);
    QVERIFY(!outcome.result);
    QCOMPARE(outcome.errors, QStringList({QStringLiteral("Error in ") + path}));
    // Unlike a damaged binary record, a bad text line leaves the points read before it in the
    // trace.
    QCOMPARE(points(trace).size(), kept);
}

void TestLegacyTraceFiles::acceptedTextPointsAreAnnouncedInBatches()
{
    QByteArray content;
    for (int i = 0; i < 1000; ++i) {
        content += QByteArray::number(i) + " 1\n";
        // For every third x a second line with the same x follows, which the repeat rule drops.
        if (i % 3 == 0)
            content += QByteArray::number(i) + " 2\n"; // dropped, not counted
    }
    ContourTrace trace(CONTOUR);
    const ReadOutcome outcome = read(&trace, writeInput(QStringLiteral("many.txt"), content));
    QVERIFY(outcome.result);
    // Batches count accepted points only: 1000 of them, not the 1334 lines, make two batches of
    // 500.
    QCOMPARE(outcome.batches, (QList<QPair<int, int>>{{0, 500}, {500, 500}}));
    QCOMPARE(points(trace).size(), 1000);
}

void TestLegacyTraceFiles::pointFilesNeedAContourTrace()
{
    const QByteArray binary = junkRecord362(2, 1, {1, 2}, 1);
    // Both the binary and the text form are refused for a ProfileTrace.
    for (const QString &name : {QStringLiteral("p.362"), QStringLiteral("p.txt")}) {
        ProfileTrace trace;
        const QString path = writeInput(name, name.endsWith(QLatin1String(".362")) ? binary : QByteArray("1 2\n"));
        const ReadOutcome outcome = read(&trace, path);
        QVERIFY(!outcome.result);
        QCOMPARE(outcome.errors, QStringList({QStringLiteral("Error in ") + path}));
        // A refused read leaves the trace's type and data as they were.
        QCOMPARE(trace.type, int(PROFILE));
        QVERIFY(trace.rawDataSnapshot()[0].isEmpty());
    }
}

void TestLegacyTraceFiles::additionalTraceFileIsReadAsAProfileTrace()
{
    // Written by the program for an additional trace saved on its own.
    ProfileTrace trace;
    trace.setType(ADDITIONAL_TRACE);
    // A ".362" name with a text header is read through the header, not as a binary record.
    const QString path = writeInput(
        QStringLiteral("alone.362"),
        "trace_type:ADDITIONAL_TRACE\nspeed:2\nfilter:8000\ntool_head_radius:10\ncontroler_name:\ncreation_date:\n"
        "point_count:1\n0\t20\t\n");
    const ReadOutcome outcome = read(&trace, path);
    QVERIFY(outcome.result);
    // The trace keeps its ADDITIONAL_TRACE type, and header values such as the filter reach it.
    QCOMPARE(trace.type, int(ADDITIONAL_TRACE));
    QCOMPARE(trace.filter, 8000.0);
    // The one row "0\t20\t" puts a height of 20 in the second column.
    QCOMPARE(trace.rawDataSnapshot()[1], QVector<double>({20}));
}

ARDENTIX_TEST_MAIN(TestLegacyTraceFiles)
#include "tst_legacytracefiles.moc"
