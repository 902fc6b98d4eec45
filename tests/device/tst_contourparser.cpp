/*
 * Feeds ContourParser byte streams built by InstrumentMessages and checks its state, its buffered
 * bytes, the calibration it stores and the signals it emits. The tests take the parser from the
 * handshake (state 0) through the parameter block (state 1) to data packets (state 2);
 * skipToPackets reaches state 2 by handshake failures alone. A Recorder connected to a parser
 * lists its signals in emit order, and tests compare those lists, often only the status events.
 * Calibration lives in the Settings singleton and its file, so init resets both before each test.
 */
#include "ContourParser.h"
#include "InstrumentMessages.h"
#include "Settings.h"
#include "TestEnvironment.h"
#include "Types.h"

#include <QSettings>

using InstrumentMessages::ContourSample;
using InstrumentMessages::dataPacket;

namespace {

// Every signal of a parser, in the order emitted, as "name" or "name(argument)".
class Recorder
{
public:
    explicit Recorder(ContourParser &parser)
    {
        // Connects a signal without arguments to a lambda that records the given name; name must
        // outlive the connection, since only its pointer is captured, as string literals do.
        auto plain = [this](ContourParser *p, void (ContourParser::*signal)(), const char *name) {
            QObject::connect(p, signal, [this, name] { events << name; });
        };
        plain(&parser, &ContourParser::makeAlarmByteZero, "makeAlarmByteZero");
        plain(&parser, &ContourParser::normalStatus, "normalStatus");
        plain(&parser, &ContourParser::pushButtonStopTrace, "pushButtonStopTrace");
        plain(&parser, &ContourParser::pushButtonStartTrace, "pushButtonStartTrace");
        plain(&parser, &ContourParser::needCalibration, "needCalibration");
        plain(&parser, &ContourParser::crashDevice, "crashDevice");
        plain(&parser, &ContourParser::prepareTrace, "prepareTrace");
        // Signals with an argument record it in brackets, so a change of argument shows in the
        // compared lists.
        QObject::connect(&parser, &ContourParser::newLoaderStatusFindMinMax,
                         [this](uint s) { events << QString("newLoaderStatusFindMinMax(%1)").arg(s); });
        QObject::connect(&parser, &ContourParser::newLoaderStatusCalibration,
                         [this](uint s) { events << QString("newLoaderStatusCalibration(%1)").arg(s); });
        QObject::connect(&parser, &ContourParser::consoleLevelRead,
                         [this](int level) { events << QString("consoleLevelRead(%1)").arg(level); });
        // Each record is kept whole in records and marked in events at the point where it arrived.
        QObject::connect(&parser, &ContourParser::dataReceived, [this](const ContourData &d) {
            records << d;
            events << "dataReceived";
        });
    }

    // Events other than the level and the records.
    QStringList statusEvents() const
    {
        // Keeps the alarm- and status-driven signals in their order, leaving out the level and the
        // records.
        QStringList out;
        for (const QString &e : events) {
            if (!e.startsWith("consoleLevelRead") && e != "dataReceived")
                out << e;
        }
        return out;
    }

    QStringList events;
    QList<ContourData> records;
};

// Builds a sample with no fourth word; status and alarm default to 0.
ContourSample sample(quint32 w1, quint32 w2, quint32 w3, quint8 status = 0, quint8 alarm = 0)
{
    ContourSample s;
    s.word1 = w1;
    s.word2 = w2;
    s.word3 = w3;
    s.status = status;
    s.alarm = alarm;
    return s;
}

ContourSample withWord4(ContourSample s, quint32 w4)
{
    s.hasWord4 = true;
    s.word4 = w4;
    return s;
}

// A parser past its handshake, straight at the data packets.
void skipToPackets(ContourParser &parser)
{
    // 204 bytes that are no handshake: 201 failed attempts of one byte each move the parser to the
    // packets, with three bytes left buffered.
    parser.feed(QByteArray(204, 'x'));
    QCOMPARE(parser.state(), 2);
}

// Stream ending in a packet that makes the one before it complete (19 bytes buffered).
QByteArray packets(const QList<ContourSample> &samples)
{
    QByteArray bytes;
    for (const ContourSample &s : samples)
        bytes += dataPacket(s);
    // The repeated last sample completes the packet before it; the repeat stays buffered and is
    // not recorded.
    return bytes + dataPacket(samples.last());
}

void resetCalibration()
{
    // Sets the three calibration values to a neutral 1, 1 and 0 and deletes the saved file, so a
    // later check of whether the parser saved can rely on the file's absence.
    Settings &s = Settings::instance();
    s.x_axis_compression_ratio = 1;
    s.y_axis_compression_ratio = 1;
    s.rack_prpendicular = 0;
    QFile::remove(TestEnvironment::settingsPath());
}

} // namespace

Q_DECLARE_METATYPE(QList<ContourSample>)

class TestContourParser : public QObject
{
    Q_OBJECT

private slots:
    void init() { resetCalibration(); }

    void handshakeIsTakenWithAFourthByte();
    void streamWithoutHandshakeReachesPacketsAfter201Failures_data();
    void streamWithoutHandshakeReachesPacketsAfter201Failures();
    void parameterBlockStoresCalibrationInRange_data();
    void parameterBlockStoresCalibrationInRange();
    void parameterBlockEndMarkerStopsTheBlock();
    void recordFollowsTheInstrumentType_data();
    void recordFollowsTheInstrumentType();
    void missingFourthWordKeepsTheLastOne();
    void outOfRangeSampleGivesLevelButNoRecord_data();
    void outOfRangeSampleGivesLevelButNoRecord();
    void alarmByteEmitsItsSignals_data();
    void alarmByteEmitsItsSignals();
    void unchangedStatusAndAlarmEmitNothing();
    void calibrationEndIsAcknowledgedOnEveryPacket_data();
    void calibrationEndIsAcknowledgedOnEveryPacket();
    void packetsSplitAnywhereGiveTheSameRecords();
};

void TestContourParser::handshakeIsTakenWithAFourthByte()
{
    ContourParser parser(CONTOUR);
    // Three handshake bytes are not enough: the parser waits and keeps them buffered.
    parser.feed("AAA");
    QCOMPARE(parser.state(), 0);
    QCOMPARE(parser.bufferedBytes(), QByteArray("AAA"));
    // The fourth byte completes the handshake; the three are consumed and the fourth stays
    // buffered for the next state.
    parser.feed("\x07");
    QCOMPARE(parser.state(), 1);
    QCOMPARE(parser.bufferedBytes(), QByteArray("\x07"));
}

void TestContourParser::streamWithoutHandshakeReachesPacketsAfter201Failures_data()
{
    QTest::addColumn<QByteArray>("stream");
    QTest::addColumn<int>("state");
    QTest::addColumn<int>("left");

    // One byte per failed attempt, the loop waiting for 4.
    QTest::newRow("200 failures, 3 left") << QByteArray(203, 'x') << 0 << 3;
    // One more byte makes the 201st failure, which moves to state 2 with the same three bytes
    // left.
    QTest::newRow("201 failures") << QByteArray(204, 'x') << 2 << 3;
    // "AAx" fails after three bytes: 67 such attempts leave the parser in the handshake.
    QTest::newRow("three-byte attempts") << QByteArray("AAx").repeated(67) + "xxx" << 0 << 3;
    // These near misses stay below 201 failures, so the final "AAA!" still completes the
    // handshake, keeping "!" as in the plain handshake.
    QTest::newRow("near misses then AAA") << QByteArray("AAxAx").repeated(40) + "AAA!" << 1 << 1;
}

void TestContourParser::streamWithoutHandshakeReachesPacketsAfter201Failures()
{
    QFETCH(QByteArray, stream);
    QFETCH(int, state);
    QFETCH(int, left);

    ContourParser parser(CONTOUR);
    parser.feed(stream);
    QCOMPARE(parser.state(), state);
    QCOMPARE(parser.bufferedBytes().size(), left);
}

void TestContourParser::parameterBlockStoresCalibrationInRange_data()
{
    QTest::addColumn<QVector<quint32>>("parameters");
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("y");
    QTest::addColumn<double>("perpendicular");
    QTest::addColumn<bool>("saved");

    // x and y parameters are in millionths and perpendicularity in hundredths: 1010000 gives 1.01
    // and 150 gives 1.5.
    QTest::newRow("all in range") << QVector<quint32>{1000000, 1010000, 150} << 1.0 << 1.01 << 1.5 << true;
    // Both ends of 0.95 to 1.05 are accepted; 7 hundredths give 0.07.
    QTest::newRow("range ends inclusive") << QVector<quint32>{950000, 1050000, 7} << 0.95 << 1.05 << 0.07 << true;
    // The perpendicularity word is read as signed: quint32(-250) gives -2.5.
    QTest::newRow("negative perpendicularity") << QVector<quint32>{1000000, 1000000, quint32(-250)} << 1.0 << 1.0
                                               << -2.5 << true;
    // An x of 0.94 is refused, and nothing is stored or saved, y and perpendicularity included.
    QTest::newRow("x out of range stores nothing") << QVector<quint32>{940000, 1000000, 150} << 1.0 << 1.0 << 0.0
                                                   << false;
    QTest::newRow("negative x") << QVector<quint32>{quint32(-1000000), 1000000, 150} << 1.0 << 1.0 << 0.0 << false;
    // x of 1.02 is in range and is set in memory, but y of 1.06 is refused: y and perpendicularity
    // stay at 1 and 0 and no file is written.
    QTest::newRow("y out of range: x in memory only") << QVector<quint32>{1020000, 1060000, 150} << 1.02 << 1.0
                                                      << 0.0 << false;
}

void TestContourParser::parameterBlockStoresCalibrationInRange()
{
    QFETCH(QVector<quint32>, parameters);
    QFETCH(double, x);
    QFETCH(double, y);
    QFETCH(double, perpendicular);
    QFETCH(bool, saved);

    ContourParser parser(CONTOUR);
    // The handshake, then the block; with one byte after the block the parser ends in state 2.
    parser.feed("AAA" + InstrumentMessages::parameterBlock(parameters) + "B");
    QCOMPARE(parser.state(), 2);
    const Settings &s = Settings::instance();
    QCOMPARE(s.x_axis_compression_ratio, x);
    QCOMPARE(s.y_axis_compression_ratio, y);
    QCOMPARE(s.rack_prpendicular, perpendicular);
    // The file exists only when all three values passed, since init deleted it.
    QCOMPARE(QFile::exists(TestEnvironment::settingsPath()), saved);
    if (saved) {
        QSettings file(TestEnvironment::settingsPath(), QSettings::IniFormat);
        QCOMPARE(file.value("calibration/y_axis_compression_ratio").toDouble(), y);
        QCOMPARE(file.value("calibration/rack_prpendicular").toDouble(), perpendicular);
    }
}

void TestContourParser::parameterBlockEndMarkerStopsTheBlock()
{
    ContourParser parser(CONTOUR);
    Recorder recorder(parser);
    // A first parameter of 0xFFFFFFFF ends the block at once: the parser stays in state 1 and
    // stores nothing.
    const QByteArray block = InstrumentMessages::parameterBlock({0xFFFFFFFF, 1010000, 150});
    parser.feed("AAA" + block);
    QCOMPARE(parser.state(), 1);
    // The rest of the block is read as data and dropped up to the next packet.
    parser.feed(packets({sample(10, 20, 30)}));
    QCOMPARE(parser.state(), 2);
    // Only the one complete packet gives a record, and its x is word 3.
    QCOMPARE(recorder.records.size(), 1);
    QCOMPARE(recorder.records.first().x, 30);
    QCOMPARE(Settings::instance().y_axis_compression_ratio, 1.0);
    QCOMPARE(Settings::instance().rack_prpendicular, 0.0);
    QVERIFY(!QFile::exists(TestEnvironment::settingsPath()));
}

void TestContourParser::recordFollowsTheInstrumentType_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("consoleHeight");
    QTest::addColumn<int>("probeHeight");
    QTest::addColumn<int>("batch");

    // Words: 1 = 111, 2 = 222, 3 (x) = 333, 4 (y) = 444.
    QTest::newRow("contour") << int(CONTOUR) << 111 << 222 << 8;
    // With the roughness sensor the console height is 0 and the probe keeps word 2.
    QTest::newRow("contour with roughness sensor") << int(CONTOURPROF) << 0 << 222 << 8;
    // The small profilometer takes word 2 as console height and word 1 as probe height, and
    // notifies in batches of 20 instead of 8.
    QTest::newRow("small profilometer swaps the heights") << int(PROFILE_MINI) << 222 << 111 << 20;
}

void TestContourParser::recordFollowsTheInstrumentType()
{
    QFETCH(int, type);
    QFETCH(int, consoleHeight);
    QFETCH(int, probeHeight);
    QFETCH(int, batch);

    ContourParser parser(type);
    skipToPackets(parser);
    Recorder recorder(parser);
    parser.feed(packets({withWord4(sample(111, 222, 333), 444)}));
    QCOMPARE(recorder.records.size(), 1);
    const ContourData d = recorder.records.first();
    QCOMPARE(d.consoleHeight, consoleHeight);
    QCOMPARE(d.probeHeight, probeHeight);
    QCOMPARE(d.x, 333);
    QCOMPARE(d.y, 444);
    QVERIFY(d.hasY);
    QCOMPARE(d.batchNotificationSize, batch);
    // The level is word 2 whatever the type, before the record.
    QCOMPARE(recorder.events.mid(recorder.events.size() - 2),
             QStringList({"consoleLevelRead(222)", "dataReceived"}));
}

void TestContourParser::missingFourthWordKeepsTheLastOne()
{
    ContourParser parser(CONTOUR);
    skipToPackets(parser);
    Recorder recorder(parser);
    // Only the middle sample carries a fourth word.
    parser.feed(packets({sample(1, 2, 3), withWord4(sample(1, 2, 4), 0x123456), sample(1, 2, 5)}));
    QCOMPARE(recorder.records.size(), 3);
    // Before any fourth word has arrived, y is 0 and hasY is false.
    QCOMPARE(recorder.records.at(0).y, 0);
    QVERIFY(!recorder.records.at(0).hasY);
    QCOMPARE(recorder.records.at(1).y, 0x123456);
    QVERIFY(recorder.records.at(1).hasY);
    // The third record repeats the last y seen, but hasY is false, so a carried-over y can be told
    // from a fresh one.
    QCOMPARE(recorder.records.at(2).y, 0x123456);
    QVERIFY(!recorder.records.at(2).hasY);
}

void TestContourParser::outOfRangeSampleGivesLevelButNoRecord_data()
{
    QTest::addColumn<quint32>("word1");
    QTest::addColumn<quint32>("word3");
    QTest::addColumn<bool>("record");

    // The limit of 2000000 is inclusive for word 1 and for word 3.
    QTest::newRow("word 1 at the limit") << 2000000u << 5u << true;
    QTest::newRow("word 1 above") << 2000001u << 5u << false;
    // Word 1 is compared as signed: 0xFFFFFFF0 is -16, below the limit, and becomes the console
    // height.
    QTest::newRow("word 1 negative as signed") << 0xFFFFFFF0u << 5u << true;
    QTest::newRow("word 3 at the limit") << 5u << 2000000u << true;
    QTest::newRow("word 3 above") << 5u << 2000001u << false;
}

void TestContourParser::outOfRangeSampleGivesLevelButNoRecord()
{
    QFETCH(quint32, word1);
    QFETCH(quint32, word3);
    QFETCH(bool, record);

    ContourParser parser(CONTOUR);
    skipToPackets(parser);
    Recorder recorder(parser);
    // Five zero bytes after the single packet are enough here for the parser to take it without a
    // second packet.
    parser.feed(dataPacket(sample(word1, 77, word3)) + QByteArray(5, '\0'));
    QCOMPARE(recorder.records.size(), record ? 1 : 0);
    // The level from word 2 is sent even when the sample gives no record.
    QVERIFY(recorder.events.contains("consoleLevelRead(77)"));
    if (record)
        QCOMPARE(recorder.records.first().consoleHeight, int(word1));
}

void TestContourParser::alarmByteEmitsItsSignals_data()
{
    QTest::addColumn<int>("alarm");
    QTest::addColumn<int>("status");
    QTest::addColumn<QStringList>("expected");

    const QStringList stop{"makeAlarmByteZero", "pushButtonStopTrace"};
    QTest::newRow("0") << 0 << 0 << QStringList{"normalStatus"};
    // Alarms 1 and 101 both clear the alarm byte and stop the trace; 102 and 103 likewise act like
    // 2 and 3.
    QTest::newRow("1") << 1 << 0 << stop;
    QTest::newRow("101") << 101 << 0 << stop;
    QTest::newRow("2") << 2 << 0 << QStringList{"pushButtonStartTrace"};
    QTest::newRow("102") << 102 << 0 << QStringList{"pushButtonStartTrace"};
    QTest::newRow("3") << 3 << 0 << QStringList{"needCalibration"};
    QTest::newRow("103") << 103 << 0 << QStringList{"needCalibration"};
    // Alarm 4 clears the alarm byte and reports a crash, while 104 gives nothing.
    QTest::newRow("4") << 4 << 0 << QStringList{"makeAlarmByteZero", "crashDevice"};
    for (int alarm : {5, 6, 7, 9, 100, 105, 106, 107, 108, 109})
        QTest::newRow(qPrintable(QString::number(alarm))) << alarm << 0 << QStringList{"prepareTrace"};
    // Alarm 8 hands the status byte to the min-max loader signal before preparing the trace.
    QTest::newRow("8") << 8 << 42 << QStringList{"newLoaderStatusFindMinMax(42)", "prepareTrace"};
    // Alarm 10 hands the status byte to the calibration loader signal; 110 with status 0 only
    // prepares.
    QTest::newRow("10") << 10 << 54 << QStringList{"newLoaderStatusCalibration(54)", "prepareTrace"};
    QTest::newRow("110") << 110 << 0 << QStringList{"prepareTrace"};
    // With status 109, alarm 110 clears the alarm byte both before and after preparing the trace.
    QTest::newRow("110, status 109")
        << 110 << 109 << QStringList{"makeAlarmByteZero", "prepareTrace", "makeAlarmByteZero"};
    // Alarm values outside the handled ones give no status signal at all.
    for (int alarm : {11, 99, 104, 111, 255})
        QTest::newRow(qPrintable(QString::number(alarm))) << alarm << 0 << QStringList();
}

void TestContourParser::alarmByteEmitsItsSignals()
{
    QFETCH(int, alarm);
    QFETCH(int, status);
    QFETCH(QStringList, expected);

    ContourParser parser(CONTOUR);
    skipToPackets(parser);
    Recorder recorder(parser);
    // A first packet dispatches its alarm even when it is 0, which is why alarm 0 gives
    // normalStatus.
    parser.feed(dataPacket(sample(1, 2, 3, quint8(status), quint8(alarm))) + QByteArray(5, '\0'));
    QCOMPARE(recorder.statusEvents(), expected);
}

void TestContourParser::unchangedStatusAndAlarmEmitNothing()
{
    ContourParser parser(CONTOUR);
    skipToPackets(parser);
    Recorder recorder(parser);
    // All three carry alarm 2; the third changes status from 0 to 7, which dispatches alarm 2
    // again.
    parser.feed(packets({sample(1, 2, 3, 0, 2), sample(1, 2, 4, 0, 2), sample(1, 2, 5, 7, 2)}));
    // Only the first packet and the changed status dispatch.
    QCOMPARE(recorder.statusEvents(), QStringList({"pushButtonStartTrace", "pushButtonStartTrace"}));
    QCOMPARE(recorder.records.size(), 3);
}

void TestContourParser::calibrationEndIsAcknowledgedOnEveryPacket_data()
{
    QTest::addColumn<int>("alarm");
    QTest::addColumn<QStringList>("expected");

    // The first packet clears, prepares and clears; each later, unchanged packet still clears once
    // because status stays 109.
    QTest::newRow("alarm 110") << 110
                               << QStringList{"makeAlarmByteZero", "prepareTrace", "makeAlarmByteZero",
                                              "makeAlarmByteZero", "makeAlarmByteZero"};
    // With alarm 10 the first packet clears once before passing 109 to the calibration signal; the
    // next two each clear once.
    QTest::newRow("alarm 10") << 10
                              << QStringList{"makeAlarmByteZero", "newLoaderStatusCalibration(109)", "prepareTrace",
                                             "makeAlarmByteZero", "makeAlarmByteZero"};
}

void TestContourParser::calibrationEndIsAcknowledgedOnEveryPacket()
{
    QFETCH(int, alarm);
    QFETCH(QStringList, expected);

    ContourParser parser(CONTOUR);
    skipToPackets(parser);
    Recorder recorder(parser);
    const ContourSample s = sample(1, 2, 3, 109, quint8(alarm));
    // Dropping the last byte leaves the fourth copy incomplete, yet the third packet is still
    // taken: three records.
    parser.feed(packets({s, s, s}).chopped(1));
    QCOMPARE(recorder.records.size(), 3);
    QCOMPARE(recorder.statusEvents(), expected);
}

void TestContourParser::packetsSplitAnywhereGiveTheSameRecords()
{
    QList<ContourSample> samples;
    for (int i = 0; i < 40; ++i) {
        // Forty samples: every seventh from i = 3 carries alarm 1 and every fifth a fourth word,
        // so alarm changes and fourth-word records occur throughout.
        ContourSample s = sample(1000 + i, 2000 + i, 3 * i, 0, i % 7 == 3 ? 1 : 0);
        samples << (i % 5 == 0 ? withWord4(s, 100 + i) : s);
    }
    // A whole session: handshake, an in-range parameter block, then the packets.
    const QByteArray stream = "AAA!" + InstrumentMessages::parameterBlock({1000000, 1000000, 0}) + packets(samples);

    // Each run uses a fresh parser and feeds the stream in slices of chunk bytes; the last slice
    // may be shorter.
    auto run = [&](int chunk) {
        ContourParser parser(CONTOUR);
        Recorder recorder(parser);
        for (int i = 0; i < stream.size(); i += chunk)
            parser.feed(stream.mid(i, chunk));
        return recorder.events;
    };
    const QStringList whole = run(stream.size());
    QCOMPARE(whole.count("dataReceived"), samples.size());
    // Slices of 1, 2, 13, 17 and 64 bytes cut the handshake, the block and the packets at many
    // offsets and must give the same events in the same order.
    for (int chunk : {1, 2, 13, 17, 64})
        QCOMPARE(run(chunk), whole);
}

ARDENTIX_TEST_MAIN(TestContourParser)
#include "tst_contourparser.moc"
