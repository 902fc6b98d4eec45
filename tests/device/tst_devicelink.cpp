/*
 * Runs the serial link end to end against SimulatedInstrument. DevicePort finds and opens the
 * simulated port, a DeviceDetector identifies the instrument from its answer to "CP", and a parser
 * for the detected type then turns the byte stream into contour records or profile points. The
 * local Link class wires these the same way for every test and collects what each stage reports.
 * The tests cover identification for each instrument kind and measurement mode, contour
 * calibration and tracing, the small profilometer's data without "CO", a whole profilometer trace,
 * calibration text split across writes, and identification again after the link drops.
 */
#include "ContourParser.h"
#include "DeviceDetector.h"
#include "DevicePort.h"
#include "ProfileParser.h"
#include "Settings.h"
#include "SimulatedInstrument.h"
#include "TestEnvironment.h"
#include "Types.h"

#include <QPointer>
#include <QSignalSpy>

#include <memory>

using InstrumentMessages::ContourSample;

namespace {

// The port, the identification and the parsers wired as the instrument facade wires
// them: bytes go to the detector while one exists, then to the parser of the type found.
class Link : public QObject
{
public:
    // A port opening starts detection, every announcement of bytes is routed, and a lost port
    // deletes the detector. detector is a QPointer, so it reads null afterwards and the next open
    // can start a new detection.
    explicit Link(SimulatedInstrument &sim)
        : port(sim.portLister())
    {
        connect(&port, &DevicePort::portOpened, this, &Link::detect);
        connect(&port, &DevicePort::parseIncomingData, this, &Link::route);
        connect(&port, &DevicePort::portLost, this, [this] {
            ++lost;
            delete detector;
        });
    }

    // The guard keeps a second open from starting a second detector while one is still waiting.
    // Each notEnoughData sends "CP" again, so the detector gets fresh bytes to decide on.
    void detect()
    {
        if (detector)
            return;
        detector = new DeviceDetector;
        connect(detector, &DeviceDetector::typeDetected, this, &Link::identified);
        connect(detector, &DeviceDetector::notEnoughData, this, [this] { port.send("CP"); });
        port.send("CP");
    }

    // takeAll empties the port buffer, so each chunk reaches only one consumer, the detector while
    // it exists and then the parser.
    void route()
    {
        if (detector)
            detector->feed(port.takeAll());
        else if (parser)
            parser->feed(port.takeAll());
    }

    void identified(E_ANALYSIS_TYPE detected)
    {
        types << detected;
        if (detected == CONTOUR || detected == CONTOURPROF)
            port.send("CO");
        // deleteLater defers the deletion until control returns to the event loop, since this runs
        // inside the detector's own typeDetected emission. The pointer is cleared at once so that
        // route sends later bytes to the parser.
        detector->deleteLater();
        detector = nullptr;
        parser.reset();
        // Only PROFILE and ADDITIONAL_TRACE get a ProfileParser. Every other type, PROFILE_MINI
        // included, gets a ContourParser built for that type, which is why the small profilometer
        // test reads records.
        if (detected == PROFILE || detected == ADDITIONAL_TRACE) {
            auto *p = new ProfileParser;
            connect(p, &ProfileParser::preliminaryProfilePointReceived, this,
                    [this](const ProfilePoint &point) { preliminary << point; });
            connect(p, &ProfileParser::mainProfilePointReceived, this,
                    [this](const QVector<ProfilePoint> &batch) { points += batch; });
            parser.reset(p);
        } else {
            auto *c = new ContourParser(detected);
            connect(c, &ContourParser::dataReceived, this, [this](const ContourData &d) { records << d; });
            parser.reset(c);
        }
    }

    // Each returns null while no parser exists or the parser is of the other kind; tests poll them
    // to learn when identification has built the parser.
    ProfileParser *profileParser() const { return qobject_cast<ProfileParser *>(parser.get()); }
    ContourParser *contourParser() const { return qobject_cast<ContourParser *>(parser.get()); }

    DevicePort port;
    QPointer<DeviceDetector> detector;
    std::unique_ptr<DeviceParser> parser;
    QList<E_ANALYSIS_TYPE> types;
    QList<ContourData> records;
    QVector<ProfilePoint> preliminary;
    QVector<ProfilePoint> points;
    int lost = 0;
};

// Makes count samples as 0x0101 plus (i * 37) mod 0x7E00, for example 0x0101 for i = 0 and 0x0126
// for i = 1.
QVector<quint16> samplesWithoutZeroBytes(int count)
{
    QVector<quint16> samples;
    for (int i = 0; i < count; ++i)
        samples << quint16(0x0101 + (i * 37) % 0x7E00);
    return samples;
}

} // namespace

class TestDeviceLink : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void identifiesEachInstrument_data();
    void identifiesEachInstrument();
    void contourInstrumentReportsCalibrationAndTrace();
    void smallProfilometerReachesDataWithoutHandshake();
    void profilometerTraceArrivesWhole();
    void profilometerCalibrationEndsOnSplitStageSix();
    void droppedLinkIsFoundAndIdentifiedAgain();
};

// Restores settings that the tests read or that contour calibration overwrites, such as the y
// compression ratio and the rack value checked in the calibration test.
void TestDeviceLink::init()
{
    Settings &s = Settings::instance();
    s.measurement_mode = 0;
    s.x_axis_compression_ratio = 1;
    s.y_axis_compression_ratio = 1;
    s.rack_prpendicular = 0;
}

void TestDeviceLink::identifiesEachInstrument_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("measurementMode");
    QTest::addColumn<int>("type");

    QTest::newRow("profilometer") << int(SimulatedInstrument::Profilometer) << 0 << int(PROFILE);
    QTest::newRow("contour instrument") << int(SimulatedInstrument::ContourInstrument) << 0 << int(CONTOUR);
    QTest::newRow("contour instrument, roughness sensor mode") << int(SimulatedInstrument::ContourInstrument) << 2
                                                               << int(CONTOURPROF);
    QTest::newRow("small profilometer") << int(SimulatedInstrument::SmallProfilometer) << 0 << int(PROFILE_MINI);
}

void TestDeviceLink::identifiesEachInstrument()
{
    QFETCH(int, kind);
    QFETCH(int, measurementMode);
    QFETCH(int, type);

    Settings::instance().measurement_mode = measurementMode;
    SimulatedInstrument sim{SimulatedInstrument::Kind(kind)};
    QVERIFY(sim.open());
    Link link(sim);
    QVERIFY(QTest::qWaitFor([&] { return !link.types.isEmpty(); }, 5000));
    QCOMPARE(link.types, QList<E_ANALYSIS_TYPE>{E_ANALYSIS_TYPE(type)});
    // "CP" must be the first command the instrument receives.
    QCOMPARE(sim.commandTexts().first(), QByteArray("CP"));
    const bool contour = type == CONTOUR || type == CONTOURPROF;
    if (contour)
        QVERIFY(sim.waitForCommand("CO"));
    // The short wait lets a late "CO" still arrive before the check that only contour types get
    // one.
    QTest::qWait(50);
    QCOMPARE(sim.commandTexts().contains("CO"), contour);
}

void TestDeviceLink::contourInstrumentReportsCalibrationAndTrace()
{
    SimulatedInstrument sim(SimulatedInstrument::ContourInstrument);
    QVERIFY(sim.open());
    sim.setParameters({1000000, 1010000, 150});
    SimulatedInstrument::ContourTraceScript trace;
    for (int i = 1; i <= 30; ++i) {
        ContourSample s;
        s.word1 = 5000 + i;
        s.word2 = 123456;
        s.word3 = 100 * i;
        trace.samples << s;
    }
    sim.setContourTrace(trace);
    Link link(sim);

    // Waits for the contour parser's state 2. The settings checks below expect the parameters set
    // on the instrument to have been applied by then.
    QVERIFY(QTest::qWaitFor([&] { return link.contourParser() && link.contourParser()->state() == 2; }, 5000));
    QCOMPARE(Settings::instance().y_axis_compression_ratio, 1.01);
    QCOMPARE(Settings::instance().rack_prpendicular, 1.5);

    // The spy exists before "CS" is sent, so the parser's stop signal cannot be missed.
    QSignalSpy stop(link.contourParser(), &ContourParser::pushButtonStopTrace);
    QVERIFY(link.port.send("CS"));
    QVERIFY(stop.wait(5000));
    QTest::qWait(50);

    QList<int> xs;
    // Records with x of 0 or less are left out. Sample i carries x = 100 * i, so the kept values
    // run 100, 200 and so on up to 3000.
    for (const ContourData &d : qAsConst(link.records)) {
        if (d.x > 0)
            xs << d.x;
    }
    // Every trace packet once, in order; the stop packet repeats the last sample.
    QCOMPARE(xs.size(), 31);
    for (int i = 0; i < 30; ++i)
        QCOMPARE(xs.at(i), 100 * (i + 1));
    QCOMPARE(xs.last(), 3000);
}

void TestDeviceLink::smallProfilometerReachesDataWithoutHandshake()
{
    SimulatedInstrument sim(SimulatedInstrument::SmallProfilometer);
    QVERIFY(sim.open());
    sim.setIdleInterval(2);
    Link link(sim);
    // Records appear although no "CO" is sent, since the small profilometer's data flows to its
    // ContourParser as soon as it is identified.
    QVERIFY(QTest::qWaitFor([&] { return !link.records.isEmpty(); }, 8000));
    QCOMPARE(link.types, QList<E_ANALYSIS_TYPE>{PROFILE_MINI});
    QVERIFY(!sim.commandTexts().contains("CO"));
    const ContourData d = link.records.first();
    // The first record carries console height 500, probe height 1000 and batch size 20.
    QCOMPARE(d.consoleHeight, 500);
    QCOMPARE(d.probeHeight, 1000);
    QCOMPARE(d.batchNotificationSize, 20);
}

void TestDeviceLink::profilometerTraceArrivesWhole()
{
    SimulatedInstrument sim(SimulatedInstrument::Profilometer);
    QVERIFY(sim.open());
    SimulatedInstrument::ProfileTraceScript trace;
    trace.density = 400;
    trace.preliminary = {0x2101, 0x2202, 0x2303, 0x2404, 0x2505};
    trace.scale = 150000;
    trace.samples = samplesWithoutZeroBytes(6000);
    sim.setProfileTrace(trace);
    Link link(sim);
    QVERIFY(QTest::qWaitFor([&] { return link.profileParser() != nullptr; }, 5000));

    ProfileParser *parser = link.profileParser();
    QSignalSpy reset(parser, &ProfileParser::dataReset);
    QSignalSpy traced(parser, &ProfileParser::tracedReceived);
    // The parser is put into TraceStart before "CS", so the bytes that follow are parsed as a
    // trace.
    parser->setState(ProfileParser::TraceStart);
    QVERIFY(link.port.send("CS"));
    QVERIFY(traced.wait(5000));
    QCOMPARE(reset.count(), 1);

    // One fewer preliminary point is reported than the script holds. Point 1 has x = 1 * 40000 /
    // 400 = 100, and its y is the raw word itself.
    QCOMPARE(link.preliminary.size(), trace.preliminary.size() - 1);
    QCOMPARE(link.preliminary.at(1).x, 1 * 40000.0 / 400);
    QCOMPARE(link.preliminary.at(1).y, double(0x2202));
    QCOMPARE(link.points.size(), trace.samples.size());
    // Main point i has x = i / 400 * 1000, so i = 400 gives 1000, and y = 150000 * sample * 1e-8,
    // so the first sample, 0x0101 = 257, gives 0.3855.
    for (int i = 0; i < trace.samples.size(); ++i) {
        QCOMPARE(link.points.at(i).x, i / 400.0 * 1000);
        QCOMPARE(link.points.at(i).y, 150000.0 * trace.samples.at(i) * 1e-8);
    }
    // After the whole trace, the parser returns to Idle without any further command.
    QVERIFY(QTest::qWaitFor([&] { return parser->state() == ProfileParser::Idle; }, 2000));
}

void TestDeviceLink::profilometerCalibrationEndsOnSplitStageSix()
{
    SimulatedInstrument sim(SimulatedInstrument::Profilometer);
    QVERIFY(sim.open());
    // "Stage 6" is split between the last two writes, "Sta" and "ge 6", so calibration can end
    // only if the parser joins the chunks.
    sim.setCalibrationText({"Stage 4\r\n", "Stage 5\r\nSta", "ge 6\r\n"}, 60);
    Link link(sim);
    QVERIFY(QTest::qWaitFor([&] { return link.profileParser() != nullptr; }, 5000));

    ProfileParser *parser = link.profileParser();
    QSignalSpy finished(parser, &ProfileParser::calibrationFinished);
    // The parser has to be in Calibration before the calibration command is sent, or the stage
    // text is not treated as calibration.
    parser->setState(ProfileParser::Calibration);
    QVERIFY(link.port.send("Ka01000"));
    QVERIFY(finished.wait(3000));
    QCOMPARE(parser->state(), int(ProfileParser::Idle));
}

void TestDeviceLink::droppedLinkIsFoundAndIdentifiedAgain()
{
    SimulatedInstrument sim(SimulatedInstrument::Profilometer);
    QVERIFY(sim.open());
    SimulatedInstrument::ProfileTraceScript trace;
    // Two hundred preliminary words, with points 10 ms apart, keep the trace running long enough
    // to drop the link partway through.
    trace.preliminary = QVector<quint16>(200, 0x3131);
    trace.pointIntervalMs = 10;
    trace.samples = samplesWithoutZeroBytes(10);
    sim.setProfileTrace(trace);
    Link link(sim);
    QVERIFY(QTest::qWaitFor([&] { return link.profileParser() != nullptr; }, 5000));

    link.profileParser()->setState(ProfileParser::TraceStart);
    QVERIFY(link.port.send("CS"));
    QVERIFY(QTest::qWaitFor([&] { return link.preliminary.size() >= 5; }, 3000));
    sim.dropLink();
    QVERIFY(QTest::qWaitFor([&] { return link.lost > 0; }, 3000));
    QVERIFY(!link.port.isOpen());
    // Once the link is lost, no further preliminary point arrives, and no main point was ever
    // delivered.
    const int seen = link.preliminary.size();
    QTest::qWait(100);
    QCOMPARE(link.preliminary.size(), seen);
    QVERIFY(link.points.isEmpty());

    // Reopening lets the port's search find the instrument again. portLost deleted the detector,
    // so detect starts a new one and a second identification is recorded.
    QVERIFY(sim.open());
    QVERIFY(QTest::qWaitFor([&] { return link.types.size() == 2; }, 6000));
    QCOMPARE(link.types.last(), PROFILE);
}

ARDENTIX_TEST_MAIN(TestDeviceLink)
#include "tst_devicelink.moc"
