/*
 * Drives ProfileParser through its byte-stream states with hand-built frames from
 * InstrumentMessages. It checks the signals the parser emits, the state it ends in and the bytes
 * it leaves buffered. Recorder subscribes to the parser's signals and logs each one as a text
 * event, keeping preliminary points, main points and batch sizes apart, so one comparison checks
 * both order and payload. The parser keeps its state and any partial frame between feed calls.
 * Most tests therefore set a starting state with setState before feeding, and startBlock places
 * the parser just past the block-start marker.
 */
#include "InstrumentMessages.h"
#include "ProfileParser.h"
#include "TestEnvironment.h"

using namespace InstrumentMessages;

namespace {

// Each signal becomes a short string, so that events from different signals can be compared as one
// ordered list. The lambdas capture this, so each test keeps its Recorder alive for as long as it
// feeds the parser.
struct Recorder
{
    explicit Recorder(ProfileParser &parser)
    {
        QObject::connect(&parser, &ProfileParser::yValueRead, [this](int y) { events << QString("y(%1)").arg(y); });
        QObject::connect(&parser, &ProfileParser::dataReset, [this] { events << "dataReset"; });
        QObject::connect(&parser, &ProfileParser::preliminaryProfilePointReceived, [this](const ProfilePoint &p) {
            preliminary << p;
            events << QString("preliminary(%1, %2)").arg(p.x).arg(p.y);
        });
        // points accumulates across emissions while batches keeps each emission's size, so a test
        // can check both the total and how it was split.
        QObject::connect(&parser, &ProfileParser::mainProfilePointReceived, [this](const QVector<ProfilePoint> &p) {
            points += p;
            batches << p.size();
            events << QString("batch(%1)").arg(p.size());
        });
        QObject::connect(&parser, &ProfileParser::tracedReceived, [this] { events << "tracedReceived"; });
        QObject::connect(&parser, &ProfileParser::calibrationFinished, [this] { events << "calibrationFinished"; });
        QObject::connect(&parser, &ProfileParser::extendWorkTimeScreen, [this] { events << "extendWorkTimeScreen"; });
        QObject::connect(&parser, &ProfileParser::writeCV, [this] { events << "writeCV"; });
    }

    QStringList events;
    QVector<ProfilePoint> preliminary;
    QVector<ProfilePoint> points;
    QList<int> batches;
};

// The samples are distinct and rising: 1000, 1007, 1014 and so on. A reordered or dropped sample
// therefore breaks a comparison. For count 700 the last is 1000 + 7 * 699 = 5893, well within
// quint16.
QVector<quint16> rampSamples(int count)
{
    QVector<quint16> samples;
    for (int i = 0; i < count; ++i)
        samples << quint16(1000 + 7 * i);
    return samples;
}

// A parser in the block-length state, as after the start marker.
void startBlock(ProfileParser &parser)
{
    // The state is set first because the start-marker test drives the marker search from
    // Preliminary, and finding the marker there leaves the parser in BlockLength.
    parser.setState(ProfileParser::Preliminary);
    parser.feed(blockStartMarker());
}

} // namespace

// Slots with a _data companion are table-driven, and QtTest runs them once for each row their
// _data slot adds.
class TestProfileParser : public QObject
{
    Q_OBJECT

private slots:
    void heightReportNeedsAFourthByte();
    void traceHeaderSetsTheDensity_data();
    void traceHeaderSetsTheDensity();
    void preliminaryPointsAdvanceByDensity();
    void startMarkerIsFoundAfterNoise_data();
    void startMarkerIsFoundAfterNoise();
    void traceBlockArrivesInBatchesOfHundred_data();
    void traceBlockArrivesInBatchesOfHundred();
    void blockSampleIsScaled();
    void wholeTraceSurvivesAnySplit_data();
    void wholeTraceSurvivesAnySplit();
    void malformedBlockIsDropped_data();
    void malformedBlockIsDropped();
    void trailerIsCheckedAsASet_data();
    void trailerIsCheckedAsASet();
    void calibrationEndsOnStageSix_data();
    void calibrationEndsOnStageSix();
    void unknownStateConsumesNothing();
};

void TestProfileParser::heightReportNeedsAFourthByte()
{
    ProfileParser parser;
    Recorder r(parser);
    // Three bytes of a report emit nothing. The parser commits only when a further byte arrives,
    // and it keeps that byte buffered as the start of the next message. The two bytes after the
    // first give y = 0x0102 = 258, emitted after extendWorkTimeScreen.
    parser.feed(QByteArray::fromHex("5a0102"));
    QVERIFY(r.events.isEmpty());
    parser.feed(QByteArray::fromHex("77"));
    QCOMPARE(r.events, QStringList({"extendWorkTimeScreen", "y(258)"}));
    QCOMPARE(parser.bufferedBytes(), QByteArray::fromHex("77"));
    QCOMPARE(parser.state(), int(ProfileParser::Idle));
}

void TestProfileParser::traceHeaderSetsTheDensity_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("state");
    QTest::addColumn<int>("left");

    // In the first row the header is consumed with one byte left over. In the second row the
    // leading pair is dropped, four bytes remain and the state stays TraceStart. In the third row
    // a density of 0 sends the parser back to Idle.
    QTest::newRow("ST with N 200") << QByteArray::fromHex("5354c80000") << int(ProfileParser::Preliminary) << 1;
    QTest::newRow("S then not T drops both") << QByteArray::fromHex("534100000000") << int(ProfileParser::TraceStart)
                                             << 4;
    QTest::newRow("N 0 is refused") << QByteArray::fromHex("5354000042") << int(ProfileParser::Idle) << 1;
}

void TestProfileParser::traceHeaderSetsTheDensity()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, state);
    QFETCH(int, left);

    ProfileParser parser;
    parser.setState(ProfileParser::TraceStart);
    parser.feed(bytes);
    QCOMPARE(parser.state(), state);
    QCOMPARE(parser.bufferedBytes().size(), left);
}

void TestProfileParser::preliminaryPointsAdvanceByDensity()
{
    ProfileParser parser;
    Recorder r(parser);
    parser.setState(ProfileParser::TraceStart);
    // traceHeader(200) sets N = 200, so x steps by 40000 / 200 = 200 per point, giving 0, 200 and
    // 400.
    parser.feed(traceHeader(200) + preliminaryPoint(16) + preliminaryPoint(0x0102) + preliminaryPoint(9) + "B");
    // x = counter * 40000 / N; the last point waits for the "B" after it.
    QCOMPARE(r.events, QStringList({"y(16)", "preliminary(0, 16)", "y(258)", "preliminary(200, 258)"}));
    // Bytes after the third point release it, because a point is held back until what follows it
    // has been seen.
    parser.feed("\x01\x02");
    QCOMPARE(r.events.mid(4), QStringList({"y(9)", "preliminary(400, 9)"}));
}

void TestProfileParser::startMarkerIsFoundAfterNoise_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("state");
    QTest::addColumn<bool>("reset");

    // In the first row four non-marker bytes are dropped and the state stays Preliminary. In the
    // other two rows the marker, found after a stray byte or after bytes shaped like a preliminary
    // point, moves the parser to BlockLength and emits dataReset.
    QTest::newRow("00 00 00 02 dropped") << QByteArray::fromHex("0000000242") << int(ProfileParser::Preliminary)
                                         << false;
    QTest::newRow("leading byte lost, then marker") << QByteArray::fromHex("010000000177") << int(ProfileParser::BlockLength)
                                                    << true;
    QTest::newRow("last preliminary point before the marker")
        << QByteArray::fromHex("4212340000000100") << int(ProfileParser::BlockLength) << true;
}

void TestProfileParser::startMarkerIsFoundAfterNoise()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, state);
    QFETCH(bool, reset);

    ProfileParser parser;
    Recorder r(parser);
    parser.setState(ProfileParser::Preliminary);
    parser.feed(bytes);
    QCOMPARE(parser.state(), state);
    QCOMPARE(r.events.contains("dataReset"), reset);
    // No row may yield a preliminary point, even where bytes before the marker look like one.
    QVERIFY(r.preliminary.isEmpty());
}

void TestProfileParser::traceBlockArrivesInBatchesOfHundred_data()
{
    QTest::addColumn<int>("samples");
    QTest::addColumn<QList<int>>("batches");

    // 515 samples make five full batches of 100 plus 15. A short final batch is still emitted, and
    // tracedReceived follows it.
    QTest::newRow("515 samples (L 8224)") << 515 << QList<int>{100, 100, 100, 100, 100, 15};
    QTest::newRow("exactly 200") << 200 << QList<int>{100, 100};
    QTest::newRow("one") << 1 << QList<int>{1};
}

void TestProfileParser::traceBlockArrivesInBatchesOfHundred()
{
    QFETCH(int, samples);
    QFETCH(QList<int>, batches);

    // Only this row checks blockLengthFor, which ties the builder to the length given in the row's
    // name.
    if (samples == 515)
        QCOMPARE(blockLengthFor(515), 8224u);
    ProfileParser parser;
    Recorder r(parser);
    startBlock(parser);
    parser.feed(traceBlock(100000, 1000, rampSamples(samples)));
    QCOMPARE(r.batches, batches);
    QCOMPARE(r.events.last(), QString("tracedReceived"));
    // A complete block leaves the parser in Trailer with nothing buffered.
    QCOMPARE(parser.state(), int(ProfileParser::Trailer));
    QVERIFY(parser.bufferedBytes().isEmpty());
}

void TestProfileParser::blockSampleIsScaled()
{
    // Worked values for index 10 with density 1000 and scale 100000: x = 10 / 1000 * 1000 = 10,
    // and y = 100000 * 1000 * 1e-8 = 1.0, the same formulas the split test checks.
    QVector<quint16> samples(12, 0);
    samples[10] = 1000;
    ProfileParser parser;
    Recorder r(parser);
    startBlock(parser);
    parser.feed(traceBlock(100000, 1000, samples));
    QCOMPARE(r.points.size(), 12);
    QCOMPARE(r.points.at(10).x, 10.0);
    QCOMPARE(r.points.at(10).y, 1.0);
}

void TestProfileParser::wholeTraceSurvivesAnySplit_data()
{
    QTest::addColumn<int>("chunk");
    // Chunk sizes run from single bytes, which split every field, to large reads. The results must
    // not depend on where feed boundaries fall.
    for (int chunk : {1, 2, 3, 64, 1031, 1032, 4096})
        QTest::newRow(qPrintable(QString("chunks of %1").arg(chunk))) << chunk;
}

void TestProfileParser::wholeTraceSurvivesAnySplit()
{
    QFETCH(int, chunk);

    const QVector<quint16> samples = rampSamples(700);
    // Four preliminary values give only three points, because the last one is followed by the
    // block marker rather than by another point.
    const QByteArray stream = profileTrace(250, {0x1111, 0x2222, 0x3333, 0x4444}, 200000, samples)
                            + heightReport(0x0505) + heightReport(0x0606);
    ProfileParser parser;
    Recorder r(parser);
    parser.setState(ProfileParser::TraceStart);
    for (int i = 0; i < stream.size(); i += chunk)
        parser.feed(stream.mid(i, chunk));

    QCOMPARE(r.preliminary.size(), 3);
    QCOMPARE(r.points.size(), samples.size());
    for (int i = 0; i < samples.size(); ++i) {
        // For example, at density 250 index 1 gives x = 4.0, and sample 1000 at scale 200000 gives
        // y = 2.0.
        QCOMPARE(r.points.at(i).x, i / 250.0 * 1000);
        QCOMPARE(r.points.at(i).y, 200000.0 * samples.at(i) * 1e-8);
    }
    // After the trailer the parser reads height reports again.
    QCOMPARE(parser.state(), int(ProfileParser::Idle));
    // 0x0505 = 1285 comes from the first report. The second report has no byte after it, so it
    // stays pending.
    QVERIFY(r.events.endsWith("y(1285)"));
}

void TestProfileParser::malformedBlockIsDropped_data()
{
    QTest::addColumn<QByteArray>("block");

    const QVector<quint16> samples = rampSamples(4);
    // A block length of 0, a block length of 4103 and a density of 0 are each rejected.
    QTest::newRow("length 0") << traceBlockWithLength(0, 100000, 1000, samples);
    QTest::newRow("length 4103") << traceBlockWithLength(4103, 100000, 1000, samples);
    QTest::newRow("density 0") << traceBlock(100000, 0, samples);
}

void TestProfileParser::malformedBlockIsDropped()
{
    QFETCH(QByteArray, block);

    ProfileParser parser;
    Recorder r(parser);
    startBlock(parser);
    parser.feed(block);
    QCOMPARE(parser.state(), int(ProfileParser::Idle));
    QVERIFY(r.points.isEmpty());
    QVERIFY(!r.events.contains("tracedReceived"));
    // Nothing spins on the rest; the next report is read.
    parser.feed(heightReport(300) + "Z");
    QVERIFY(r.events.contains("y(300)"));
}

void TestProfileParser::trailerIsCheckedAsASet_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("state");
    QTest::addColumn<int>("writeCVs");

    // Only the listed outcomes are checked. Two of the three-byte orders return to Idle without
    // writeCV, three equal bytes emit writeCV once and stay in Trailer, and a failing set followed
    // by a passing one emits once and ends in Idle.
    QTest::newRow("V 00 01") << QByteArray::fromHex("56000177") << int(ProfileParser::Idle) << 0;
    QTest::newRow("01 V 00") << QByteArray::fromHex("01560077") << int(ProfileParser::Idle) << 0;
    QTest::newRow("V V V") << QByteArray::fromHex("56565677") << int(ProfileParser::Trailer) << 1;
    QTest::newRow("bad, then good") << QByteArray::fromHex("56560000015677") << int(ProfileParser::Idle) << 1;
}

void TestProfileParser::trailerIsCheckedAsASet()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, state);
    QFETCH(int, writeCVs);

    ProfileParser parser;
    Recorder r(parser);
    parser.setState(ProfileParser::Trailer);
    parser.feed(bytes);
    QCOMPARE(parser.state(), state);
    QCOMPARE(r.events.count("writeCV"), writeCVs);
}

void TestProfileParser::calibrationEndsOnStageSix_data()
{
    QTest::addColumn<QList<QByteArray>>("arrivals");
    QTest::addColumn<bool>("finished");

    // The match is case-sensitive: lowercase "stage 6" does not finish. A match must survive
    // splits across feeds, including inside the word and before the digit, and UTF-8 text around
    // it.
    QTest::newRow("whole") << QList<QByteArray>{"Stage 5\r\nStage 6\r\n"} << true;
    QTest::newRow("without stage 6") << QList<QByteArray>{"Stage 5\r\n", "stage 6\r\n"} << false;
    QTest::newRow("split in the word") << QList<QByteArray>{"Stage 5\r\nSta", "ge 6\r\n"} << true;
    QTest::newRow("split before the digit") << QList<QByteArray>{"Stage 5\r\nStage ", "6"} << true;
    QTest::newRow("split over three") << QList<QByteArray>{"St", "ag", "e 6"} << true;
    QTest::newRow("UTF-8 around it") << QList<QByteArray>{"Этап 5\r\nStage 6 готово"} << true;
}

void TestProfileParser::calibrationEndsOnStageSix()
{
    QFETCH(QList<QByteArray>, arrivals);
    QFETCH(bool, finished);

    ProfileParser parser;
    Recorder r(parser);
    parser.setState(ProfileParser::Calibration);
    for (const QByteArray &bytes : arrivals)
        parser.feed(bytes);
    QCOMPARE(r.events.contains("calibrationFinished"), finished);
    QCOMPARE(parser.state(), int(finished ? ProfileParser::Idle : ProfileParser::Calibration));
    // In the unfinished row the input ends in a line break, and nothing is left buffered.
    if (!finished)
        QVERIFY(parser.bufferedBytes().isEmpty());
}

void TestProfileParser::unknownStateConsumesNothing()
{
    ProfileParser parser;
    Recorder r(parser);
    // 42 is not a state the parser handles. It must consume nothing and emit nothing, so all six
    // bytes of the two three-byte reports stay buffered.
    parser.setState(42);
    parser.feed(heightReport(1) + heightReport(2));
    QCOMPARE(parser.bufferedBytes().size(), 6);
    QVERIFY(r.events.isEmpty());
}

ARDENTIX_TEST_MAIN(TestProfileParser)
#include "tst_profileparser.moc"
