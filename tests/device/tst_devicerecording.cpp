// Recordings end to end over the pseudo-terminal: the simulated instrument, the device,
// the data provider and a trace, with the instrument panel's part played by the test.
#include "ContourParser.h"
#include "ContourTrace.h"
#include "Device.h"
#include "DeviceDataProvider.h"
#include "ProfileMiniTrace.h"
#include "ProfileTrace.h"
#include "RecordingWindow.h"
#include "Settings.h"
#include "InstrumentTestSetup.h"
#include "SimulatedInstrument.h"
#include "TestEnvironment.h"

#include <QSignalSpy>

#include <memory>

using InstrumentMessages::ContourSample;

namespace {

AbstractTrace *newTrace(int type)
{
    switch (type) {
    case PROFILE:
        return new ProfileTrace;
    case PROFILE_MINI:
        return new ProfileMiniTrace;
    default:
        return new ContourTrace(type);
    }
}

// The instrument panel: answers the stop report with Device::stopTrace, and for a
// recording starts the device, makes the provider and the trace and starts the read.
class Panel : public QObject
{
public:
    explicit Panel(Device &device)
        : device(device)
    {
        connect(&device, &Device::pushButtonStopTrace, &device, &Device::stopTrace);
    }

    void record(int type)
    {
        device.startTrace();
        provider = std::make_unique<DeviceDataProvider>(&device);
        trace.reset(newTrace(type));
        window = std::make_unique<RecordingWindow>(*provider, *trace);
        provider->readData(trace.get());
    }

    Device &device;
    std::unique_ptr<AbstractTrace> trace;
    std::unique_ptr<DeviceDataProvider> provider;
    std::unique_ptr<RecordingWindow> window;
};

// Idle packets whose sample the parser rejects (x beyond 2000000): between recordings
// the instrument reports its state without adding points to a trace.
ContourSample idleSample()
{
    ContourSample s;
    s.word1 = 1000;
    s.word2 = 500;
    s.word3 = 3000000;
    return s;
}

SimulatedInstrument::ContourTraceScript contourScript(int count)
{
    return SimulatedInstrument::rampContourTrace(count, 2);
}

// The trace point the device makes of a packet, as the parser reads the words for the type.
QVector<double> contourPoint(int type, const ContourSample &s)
{
    switch (type) {
    case CONTOURPROF:
        return {double(s.word3), 0, double(s.word2)};
    case PROFILE_MINI:
        return {double(s.word3), double(s.word2), double(s.word1)};
    default:
        return {double(s.word3), double(s.word1), double(s.word2)};
    }
}

QVector<quint16> samplesWithoutZeroBytes(int count)
{
    QVector<quint16> samples;
    for (int i = 0; i < count; ++i)
        samples << quint16(0x0101 + (i * 37) % 0x7E00);
    return samples;
}

QList<QByteArray> withoutKeepAlive(QList<QByteArray> commands)
{
    commands.removeAll("CT");
    return commands;
}

// Rows of a table as points.
QVector<QVector<double>> rows(const TData &table)
{
    QVector<QVector<double>> points;
    const int count = table.isEmpty() ? 0 : table.first().size();
    for (int j = 0; j < count; ++j) {
        QVector<double> point;
        for (const QVector<double> &column : table)
            point << column.at(j);
        points << point;
    }
    return points;
}

} // namespace

class TestDeviceRecording : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void recordsATraceOfEachInstrument_data();
    void recordsATraceOfEachInstrument();
    void lostLinkEndsTheRecordingAndKeepsItsPoints();
    void crashAlarmEndsTheRecording();
    void instrumentStopEndsARecordingNobodyStopped();
    void recordingStartedAsSoonAsSetUpIsWhole_data();
    void recordingStartedAsSoonAsSetUpIsWhole();
};

void TestDeviceRecording::init()
{
    InstrumentTestSetup::resetInstrumentSettings();
    Settings::instance().displacement_coefficient = 0;
}

void TestDeviceRecording::recordsATraceOfEachInstrument_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("type");
    QTest::addColumn<QList<QByteArray>>("setup");
    QTest::addColumn<QByteArray>("last");

    QTest::newRow("contour instrument, mode 0")
        << int(SimulatedInstrument::ContourInstrument) << 0 << int(CONTOUR)
        << QList<QByteArray>{"CP", "CO", "CM", "Pd1", "SX0"} << QByteArray("CA");
    QTest::newRow("contour instrument, mode 2")
        << int(SimulatedInstrument::ContourInstrument) << 2 << int(CONTOURPROF)
        << QList<QByteArray>{"CP", "CO", "CM", "Pd1", "SX0"} << QByteArray("CA");
    QTest::newRow("profilometer") << int(SimulatedInstrument::Profilometer) << 0 << int(PROFILE)
                                  << QList<QByteArray>{"CP", "CM", "Pd1", "PF2", "PL1", "PS0"} << QByteArray("CV");
    QTest::newRow("small profilometer")
        << int(SimulatedInstrument::SmallProfilometer) << 0 << int(PROFILE_MINI)
        << QList<QByteArray>{"CP", "CM", "Pd1", "PF2", "PL1", "SX0"} << QByteArray("CA");
}

void TestDeviceRecording::recordsATraceOfEachInstrument()
{
    QFETCH(int, kind);
    QFETCH(int, mode);
    QFETCH(int, type);
    QFETCH(QList<QByteArray>, setup);
    QFETCH(QByteArray, last);

    Settings::instance().measurement_mode = mode;
    SimulatedInstrument sim{SimulatedInstrument::Kind(kind)};
    sim.setIdleSample(idleSample());
    const SimulatedInstrument::ContourTraceScript contour = contourScript(45);
    SimulatedInstrument::ProfileTraceScript profile;
    profile.density = 400;
    profile.preliminary = {0x2101, 0x2202, 0x2303, 0x2404, 0x2505};
    profile.scale = 150000;
    profile.samples = samplesWithoutZeroBytes(250);
    sim.setContourTrace(contour);
    sim.setProfileTrace(profile);
    QVERIFY(sim.open());

    Device device(sim.portLister());
    QSignalSpy identified(&device, &Device::newDeviceType);
    QVERIFY(identified.wait(5000));
    QCOMPARE(identified.first().first().toInt(), type);
    QVERIFY(sim.waitForCommand(setup.last()));
    QTest::qWait(50);
    QCOMPARE(withoutKeepAlive(sim.commandTexts()), setup);
    // The small profilometer sends no handshake: its parser reaches the data packets
    // once it has given up waiting for one.
    if (type != PROFILE) {
        QVERIFY(QTest::qWaitFor(
            [&] { return static_cast<ContourParser *>(device.currentParser())->state() == 2; }, 5000));
    }
    sim.clearReceived();

    Panel panel(device);
    panel.record(type);
    QVERIFY(device.isTracing());
    RecordingWindow &window = *panel.window;
    QVERIFY(window.waitFinished(5000));
    QVERIFY(!device.isTracing());
    QCOMPARE(window.started, 1);
    QCOMPARE(window.finished, 1);
    QCOMPARE(window.chainRuns.load(), 1);
    QCOMPARE(panel.trace->name(), sim.portName());
    QCOMPARE(panel.provider->source(), sim.portName());

    // The right class, holding exactly the streamed points.
    AbstractTrace &trace = *panel.trace;
    QVector<QVector<double>> expected;
    if (type == PROFILE) {
        QVERIFY(dynamic_cast<ProfileTrace *>(&trace) && !dynamic_cast<ProfileMiniTrace *>(&trace));
        for (int i = 0; i < profile.samples.size(); ++i)
            expected << QVector<double>{i / 400.0 * 1000, 150000.0 * profile.samples.at(i) * 1e-8};
        // The preliminary points went with the reset at the start of the block.
        QCOMPARE(window.resets, 1);
        QCOMPARE(window.batches.mid(window.batches.size() - 2),
                 (QList<RecordingWindow::Batch>{{0, 100}, {100, 100}}));
    } else {
        if (type == PROFILE_MINI)
            QVERIFY(dynamic_cast<ProfileMiniTrace *>(&trace));
        else
            QVERIFY(dynamic_cast<ContourTrace *>(&trace));
        for (const ContourSample &s : contour.samples)
            expected << contourPoint(type, s);
        const int batch = type == PROFILE_MINI ? 20 : 8;
        QCOMPARE(window.batches.size(), 45 / batch);
        for (int i = 0; i < window.batches.size(); ++i)
            QCOMPARE(window.batches.at(i), RecordingWindow::Batch(i * batch, batch));
    }
    // A profile trace keeps two columns: the small profilometer's x and console height.
    const int columns = type == CONTOUR || type == CONTOURPROF ? 3 : 2;
    const TData table = trace.rawDataSnapshot();
    QCOMPARE(table.size(), columns);
    const QVector<QVector<double>> raw = rows(table);
    QCOMPARE(raw.size(), expected.size());
    for (int i = 0; i < raw.size(); ++i)
        QCOMPARE(raw.at(i), expected.at(i).mid(0, columns));
    // Converted as the trace type converts them.
    std::unique_ptr<AbstractTrace> fresh(newTrace(type));
    const QVector<QVector<double>> converted = rows(trace.convertedDataSnapshot());
    QCOMPARE(converted.size(), raw.size());
    for (int i = 0; i < raw.size(); ++i) {
        QVector<double> point = raw.at(i);
        fresh->convertPoint(point);
        QCOMPARE(converted.at(i), point);
    }

    // The start command, then the stop sequence; the contour family's stop report is
    // acknowledged with "CA" first.
    QVERIFY(QTest::qWaitFor([&] { return withoutKeepAlive(sim.commandTexts()).count(last) == (last == "CA" ? 2 : 1); }));
    QTest::qWait(30);
    QList<QByteArray> commands{"CS", "CC", "CC", "CC", "CC", last};
    if (type != PROFILE)
        commands.insert(1, "CA");
    QCOMPARE(withoutKeepAlive(sim.commandTexts()), commands);
    QList<qint64> stops;
    for (const SimulatedInstrument::Command &command : sim.commands()) {
        if (command.bytes == "CC")
            stops << command.msecs;
    }
    for (int i = 1; i < stops.size(); ++i)
        QVERIFY2(stops.at(i) - stops.at(i - 1) >= 10, qPrintable(QString::number(stops.at(i) - stops.at(i - 1))));
}

void TestDeviceRecording::lostLinkEndsTheRecordingAndKeepsItsPoints()
{
    SimulatedInstrument sim(SimulatedInstrument::ContourInstrument);
    sim.setIdleSample(idleSample());
    SimulatedInstrument::ContourTraceScript script = contourScript(1000);
    script.intervalMs = 3;
    sim.setContourTrace(script);
    QVERIFY(sim.open());
    Device device(sim.portLister());
    QSignalSpy identified(&device, &Device::newDeviceType);
    QVERIFY(identified.wait(5000));
    QVERIFY(sim.waitForCommand("SX0"));

    int received = 0;
    connect(&device, &Device::contourDataReceived, this, [&] { received += device.isTracing(); });
    QSignalSpy stopped(&device, &Device::pushButtonStopTrace);
    Panel panel(device);
    panel.record(CONTOUR);
    QVERIFY(QTest::qWaitFor([&] { return received >= 40; }, 5000));
    sim.clearReceived();
    sim.dropLink();

    QVERIFY(panel.window->waitFinished(3000));
    QVERIFY(!device.isTracing());
    QCOMPARE(stopped.count(), 1);
    QCOMPARE(panel.window->chainRuns.load(), 1);
    // Every point received before the loss is kept, in order.
    const TData raw = panel.trace->rawDataSnapshot();
    QCOMPARE(raw.at(0).size(), received);
    for (int i = 0; i < received; ++i)
        QCOMPARE(raw.at(0).at(i), 100.0 * i);
    QVERIFY(received < 1000);

    // The search finds the instrument again.
    QVERIFY(sim.open());
    QVERIFY(QTest::qWaitFor([&] { return identified.count() == 2; }, 8000));
    QCOMPARE(identified.last().first().toInt(), int(CONTOUR));
    QCOMPARE(sim.commandTexts().first(), QByteArray("CP"));
}

void TestDeviceRecording::crashAlarmEndsTheRecording()
{
    SimulatedInstrument sim(SimulatedInstrument::ContourInstrument);
    sim.setIdleSample(idleSample());
    SimulatedInstrument::ContourTraceScript script = contourScript(60);
    script.samples[30].alarm = 4;
    sim.setContourTrace(script);
    QVERIFY(sim.open());
    Device device(sim.portLister());
    QSignalSpy identified(&device, &Device::newDeviceType);
    QVERIFY(identified.wait(5000));
    QVERIFY(sim.waitForCommand("SX0"));
    sim.clearReceived();

    QSignalSpy crash(&device, &Device::crashDevice);
    Panel panel(device);
    panel.record(CONTOUR);
    QVERIFY(crash.wait(5000));
    QVERIFY(!device.isTracing());
    QVERIFY(panel.window->waitFinished(3000));
    QCOMPARE(panel.window->chainRuns.load(), 1);
    QCOMPARE(panel.trace->rawDataSnapshot().at(0).size(), 30);
    // The alarm is acknowledged, and so is the stop report at the script's end; no stop
    // sequence follows a crash.
    QVERIFY(QTest::qWaitFor([&] { return sim.commandTexts().count("CA") == 2; }));
    QTest::qWait(100);
    QCOMPARE(sim.commandTexts(), (QList<QByteArray>{"CS", "CA", "CA"}));
}

// A small profilometer has no handshake: its parser may reach the data packets only
// once a recording runs, and that first packet's normal status already sent the panel
// back to idle, so no stop answers the instrument's stop report. The device ends the
// recording itself: the read finishes with the trace's points and no idle packet more.
void TestDeviceRecording::instrumentStopEndsARecordingNobodyStopped()
{
    SimulatedInstrument sim(SimulatedInstrument::SmallProfilometer);
    sim.setIdleSample(idleSample());
    sim.setContourTrace(contourScript(60));
    QVERIFY(sim.open());
    Device device(sim.portLister());
    QSignalSpy identified(&device, &Device::newDeviceType);
    QVERIFY(identified.wait(5000));
    QVERIFY(sim.waitForCommand("SX0"));
    QVERIFY(QTest::qWaitFor(
        [&] { return static_cast<ContourParser *>(device.currentParser())->state() == 2; }, 5000));
    sim.clearReceived();

    device.startTrace();
    DeviceDataProvider provider(&device);
    ProfileMiniTrace trace;
    RecordingWindow window(provider, trace);
    provider.readData(&trace);
    // From now on the idle packets carry samples the parser takes: a device still
    // recording after the script would add them.
    QVERIFY(sim.waitForCommand("CS"));
    ContourSample idle = idleSample();
    idle.word3 = 0;
    sim.setIdleSample(idle);
    QVERIFY(window.waitFinished(5000));
    QVERIFY(!device.isTracing());
    QCOMPARE(trace.rawDataSnapshot().at(0).size(), 60);
    QVERIFY(QTest::qWaitFor([&] { return sim.commandTexts().count("CC") == 4; }));
}

void TestDeviceRecording::recordingStartedAsSoonAsSetUpIsWhole_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("type");

    QTest::newRow("contour instrument, mode 0") << int(SimulatedInstrument::ContourInstrument) << 0 << int(CONTOUR);
    QTest::newRow("contour instrument, mode 2") << int(SimulatedInstrument::ContourInstrument) << 2 << int(CONTOURPROF);
    QTest::newRow("profilometer") << int(SimulatedInstrument::Profilometer) << 0 << int(PROFILE);
    QTest::newRow("small profilometer") << int(SimulatedInstrument::SmallProfilometer) << 0 << int(PROFILE_MINI);
}

// A user who presses Start the moment it is offered: the recording starts inside the
// set-up's own announcement, and every point the instrument sends is in the trace.
void TestDeviceRecording::recordingStartedAsSoonAsSetUpIsWhole()
{
    QFETCH(int, kind);
    QFETCH(int, mode);
    QFETCH(int, type);

    Settings::instance().measurement_mode = mode;
    SimulatedInstrument sim{SimulatedInstrument::Kind(kind)};
    sim.setIdleSample(idleSample());
    const SimulatedInstrument::ContourTraceScript contour = contourScript(45);
    SimulatedInstrument::ProfileTraceScript profile;
    profile.density = 400;
    profile.preliminary = {0x2101, 0x2202, 0x2303};
    profile.samples = samplesWithoutZeroBytes(150);
    sim.setContourTrace(contour);
    sim.setProfileTrace(profile);
    QVERIFY(sim.open());

    Device device(sim.portLister());
    Panel panel(device);
    connect(&device, &Device::setUpChanged, this, [&](bool setUp) {
        if (setUp && !panel.provider)
            panel.record(type);
    });
    QVERIFY(QTest::qWaitFor([&] { return panel.window && panel.window->finished > 0; }, 20000));
    QCOMPARE(int(device.type()), type);

    QVector<double> xs;
    if (type == PROFILE) {
        for (int i = 0; i < profile.samples.size(); ++i)
            xs << i / 400.0 * 1000;
    } else {
        for (const ContourSample &s : contour.samples)
            xs << double(s.word3);
    }
    QCOMPARE(panel.trace->rawDataSnapshot().at(0), xs);
}

ARDENTIX_TEST_MAIN(TestDeviceRecording)
#include "tst_devicerecording.moc"
