// Recordings into the profile window from the simulated instrument, with the instrument
// panel's part (start, provider, stop) played by the test.
#include "AdaptiveCurve.h"
#include "ContourParser.h"
#include "Device.h"
#include "DeviceControlWidget.h"
#include "DeviceDataProvider.h"
#include "DeviceSignalMediator.h"
#include "EventLoop.h"
#include "FastSettingsWidget.h"
#include "InstrumentTestSetup.h"
#include "Plot.h"
#include "ProfileAnalysisWidget.h"
#include "ProfileTrace.h"
#include "Settings.h"
#include "SimulatedInstrument.h"
#include "TestEnvironment.h"
#include "TraceGraphsHolder.h"
#include "TraceList.h"
#include "WindowTestSupport.h"

#include <QCheckBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThreadPool>

#include <atomic>
#include <cmath>
#include <memory>

using namespace WindowTestSupport;

namespace {

// An identified instrument of the kind, with a trace script, ready to record.
struct Instrument
{
    explicit Instrument(SimulatedInstrument::Kind kind)
        : sim(kind)
    {
        sim.setIdleWithoutPoints();
        sim.setContourTrace(SimulatedInstrument::rampContourTrace(45, 2));
        SimulatedInstrument::ProfileTraceScript profile;
        profile.density = 400;
        profile.preliminary = {0x2101, 0x2202, 0x2303};
        profile.scale = 40000; // heights up to 6.3 µm: Ra between 0.4 and 3.2 µm
        for (int i = 0; i < 1200; ++i)
            profile.samples << quint16(0x0101 + (i * 37) % 0x3E00);
        profile.pointIntervalMs = 1;
        sim.setProfileTrace(profile);
        if (!sim.open())
            return;
        device = std::make_unique<Device>(sim.portLister());
        QSignalSpy identified(device.get(), &Device::newDeviceType);
        if (!identified.wait(5000))
            return;
        if (!sim.waitForCommand(kind == SimulatedInstrument::Profilometer ? "PS0" : "SX0"))
            return;
        if (!runUntil([&] { return device->isSetUp(); }, 10000))
            return;
        // The panel answers the instrument's stop report.
        QObject::connect(device.get(), &Device::pushButtonStopTrace, device.get(), &Device::stopTrace);
        ready = true;
    }

    // What the panel does on its start button. The stop of an earlier recording has been
    // sent whole first: a "CC" of it that came after the start would stop the new trace.
    // Asked of the device, which sends it, not of the instrument, which may not have read
    // its first "CC" yet.
    DataProvider *record(ProfileAnalysisWidget &window, E_ANALYSIS_TYPE type)
    {
        // A guard against a hang only: a start before that would be another test.
        if (!runUntil([&] { return !device->isStopping(); }, 60000)) {
            const QByteArray sent = sim.commandTexts().join(' ');
            QTest::qFail(("the last stop sequence is not over: " + sent).constData(), __FILE__, __LINE__);
        }
        device->startTrace();
        auto *provider = new DeviceDataProvider(device.get());
        window.onNewTrace(provider, type);
        return provider;
    }

    SimulatedInstrument sim;
    std::unique_ptr<Device> device;
    bool ready = false;
};

// A hang guard for a recording: its packets are paced a millisecond apart, about a second
// alone, and each waits for a busy machine to run the instrument's timer.
constexpr int recordingGuardMs = 60000;

bool waitUnlocked(ProfileAnalysisWidget &window, int ms = recordingGuardMs)
{
    return QTest::qWaitFor([&] { return !window.isReadingRunning() && !window.reading; }, ms);
}

} // namespace

class TestProfileRecording : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void recordingIsDrawnBatchBySavedAndOfferedTheCutOff();
    void batchesBeforeTheStartAreDrawnWithIt();
    void recordingStartedDuringAFileReadLeavesNoHalfTrace();
    void panelStartRecordsIntoTheWindow();
    void additionalRecordingGivesTheMainTraceItsSpread();
};

void TestProfileRecording::init()
{
    InstrumentTestSetup::resetInstrumentSettings();
    Settings &s = Settings::instance();
    s.default_trace_file_name = TestEnvironment::ownTraceFileName();
    s.axis_unit = 1;
    s.preferences.profile_filter_mode = 0;
    s.preferences.standartisation_value = 0;
    s.preferences.is_ask_before_change_filter = false;
    s.preferences.is_accept_filter = false;
    s.preferences.enabled_params_count = 1;
    s.preferences.enabled_params = {{0, "Ra"}};
}

void TestProfileRecording::cleanup()
{
    cancelPendingAnswers();
}

void TestProfileRecording::recordingIsDrawnBatchBySavedAndOfferedTheCutOff()
{
    Instrument instrument(SimulatedInstrument::Profilometer);
    QVERIFY(instrument.ready);
    Settings::instance().preferences.is_ask_before_change_filter = true;
    QCOMPARE(Settings::instance().spinbox_filter_length_index, 1);
    ProfileAnalysisWidget window(nullptr, nullptr, noPorts);
    QSignalSpy unlocks(&window, &ProfileAnalysisWidget::unlockButtons);
    QStringList question;
    // A second question, if one came, is refused (and fails the test below).
    answerMessageBoxes({QMessageBox::Yes, QMessageBox::No}, &question);

    DataProvider *provider = instrument.record(window, PROFILE);
    // After the window's own handler: the curve holds exactly the points recorded so far.
    int batches = 0;
    QList<QPair<int, int>> mismatches;
    connect(provider, &DataProvider::dataBatchReady, this, [&](int from, int count) {
        AbstractTrace *trace = provider->trace();
        TraceGraphsHolder *holder = window.graphHolders.value(trace->id);
        if (!holder)
            return;
        ++batches;
        const int curve = holder->mainCurve->data()->size();
        if (curve != trace->rawDataSnapshot()[0].size() || curve != from + count)
            mismatches << qMakePair(from + count, curve);
    });
    QVERIFY(QTest::qWaitFor([&] { return unlocks.count() == 1; }, recordingGuardMs));
    QVERIFY(batches >= 10);
    QVERIFY2(mismatches.isEmpty(), qPrintable(QString::number(mismatches.size())));

    AbstractTrace *trace = window.traces().first();
    QCOMPARE(trace->name(), instrument.sim.portName());
    QCOMPARE(trace->rawDataSnapshot()[0].size(), 1200);
    QCOMPARE(window.graphHolders.value(trace->id)->mainCurve->data()->size(), trace->dataSnapshot()[0].size());

    // The 3 mm trace is offered the cut-off its Ra calls for, among those its length admits.
    QCOMPARE(question.size(), 2);
    QCOMPARE(question.value(0), QString("Изменение фильтра"));
    QVERIFY(question.value(1).endsWith("Сменить фильтр на 0.800 мм?"));
    QCOMPARE(Settings::instance().spinbox_filter_length_index, 2);
    QCOMPARE(static_cast<ProfileTrace *>(trace)->filter, 800.0);

    // Saved on the way, and the file reads back as recorded.
    const QByteArray file = TestEnvironment::readFile(trace->filePath());
    QVERIFY(file.contains("filter:800\n"));
    ProfileAnalysisWidget reader(nullptr, nullptr, noPorts);
    openFile(reader, trace->filePath());
    QVERIFY(waitUnlocked(reader));
    QCOMPARE(reader.traces().size(), 1);
    QCOMPARE(reader.traces().first()->rawDataSnapshot(), trace->rawDataSnapshot());
    QFile::remove(trace->filePath());
}

void TestProfileRecording::additionalRecordingGivesTheMainTraceItsSpread()
{
    Instrument instrument(SimulatedInstrument::Profilometer);
    QVERIFY(instrument.ready);
    ProfileAnalysisWidget window(nullptr, nullptr, noPorts);
    instrument.record(window, PROFILE);
    QVERIFY2(QTest::qWaitFor([&] { return window.traces().size() == 1 && !window.reading; }, recordingGuardMs),
             instrument.sim.commandTexts().join(' ').constData());
    QVERIFY(waitUnlocked(window));
    auto *main = static_cast<ProfileTrace *>(window.traces().first());
    const QString single = main->paramValues.value("Ra");
    QVERIFY(!single.isEmpty() && !single.contains("±"));

    // The repeat is twice as rough.
    SimulatedInstrument::ProfileTraceScript rougher;
    rougher.density = 400;
    rougher.preliminary = {0x2101, 0x2202, 0x2303};
    rougher.scale = 80000;
    for (int i = 0; i < 1200; ++i)
        rougher.samples << quint16(0x0101 + (i * 37) % 0x3E00);
    rougher.pointIntervalMs = 1;
    instrument.sim.setProfileTrace(rougher);
    instrument.record(window, ADDITIONAL_TRACE);
    QVERIFY2(QTest::qWaitFor([&] { return main->additionalTraces.size() == 1 && !window.reading; }, recordingGuardMs),
             instrument.sim.commandTexts().join(' ').constData());
    QVERIFY(waitUnlocked(window));
    // Mean and spread of Ra and 2·Ra, as the list and the report show them.
    const QString both = main->paramValues.value("Ra");
    QVERIFY2(both.contains("±"), qPrintable(both));
    QVERIFY2(std::abs(both.section("±", 0, 0).toDouble() - 1.5 * single.toDouble()) < 0.005, qPrintable(both));
    QFile::remove(main->filePath());
}

void TestProfileRecording::batchesBeforeTheStartAreDrawnWithIt()
{
    Instrument instrument(SimulatedInstrument::ContourInstrument);
    QVERIFY(instrument.ready);
    ProfileAnalysisWidget window(nullptr, nullptr, noPorts);

    // Every pool thread busy: the worker, and with it the start, has to wait.
    QThreadPool *pool = QThreadPool::globalInstance();
    std::atomic<bool> release{false};
    std::atomic<int> blocked{0};
    for (int i = 0; i < pool->maxThreadCount(); ++i) {
        pool->start([&] {
            ++blocked;
            while (!release)
                QThread::msleep(1);
        });
    }
    QVERIFY(QTest::qWaitFor([&] { return blocked == pool->maxThreadCount(); }, 5000));

    auto *provider = static_cast<DeviceDataProvider *>(instrument.record(window, CONTOUR));
    int drawnAtStart = -1;
    int heldAtStart = -1;
    connect(provider, &DataProvider::dataReadStarted, this, [&] {
        AbstractTrace *trace = provider->trace();
        drawnAtStart = window.graphHolders.value(trace->id)->mainCurve->data()->size();
        heldAtStart = trace->rawDataSnapshot()[0].size();
    });
    QVERIFY(QTest::qWaitFor([&] { return provider->pointCount() >= 16; }, 5000));
    QVERIFY(window.graphHolders.isEmpty());
    release = true;

    QVERIFY(waitUnlocked(window));
    QVERIFY(heldAtStart >= 16);
    QCOMPARE(drawnAtStart, heldAtStart);
    AbstractTrace *trace = window.traces().first();
    QCOMPARE(trace->rawDataSnapshot()[0].size(), 45);
    QCOMPARE(window.graphHolders.value(trace->id)->mainCurve->data()->size(), trace->dataSnapshot()[0].size());
    QFile::remove(trace->filePath());
}

void TestProfileRecording::recordingStartedDuringAFileReadLeavesNoHalfTrace()
{
    Instrument instrument(SimulatedInstrument::Profilometer);
    QVERIFY(instrument.ready);
    QTemporaryDir dir;
    QVERIFY(writeProfileFile(dir.filePath("big.txt"), 1000000, 0));
    ProfileAnalysisWidget window(nullptr, nullptr, noPorts);
    openFile(window, dir.filePath("big.txt"));
    QVERIFY(QTest::qWaitFor([&] { return window.reading; }, 5000));
    QCOMPARE(window.traces().size(), 1);

    instrument.record(window, PROFILE);
    QVERIFY(waitUnlocked(window));
    QCOMPARE(window.traces().size(), 1);
    AbstractTrace *recorded = window.traces().first();
    QCOMPARE(recorded->name(), instrument.sim.portName());
    QCOMPARE(recorded->rawDataSnapshot()[0].size(), 1200);
    QCOMPARE(window.graphHolders.keys(), QList<int>{recorded->id});
    QCOMPARE(window.findChild<Plot *>("plotMain")->curveCount(), 1);
    QFile::remove(recorded->filePath());
}

void TestProfileRecording::panelStartRecordsIntoTheWindow()
{
    SimulatedInstrument sim(SimulatedInstrument::Profilometer);
    SimulatedInstrument::ProfileTraceScript script;
    script.density = 400;
    script.preliminary = {0x2101};
    script.scale = 40000;
    for (int i = 0; i < 600; ++i)
        script.samples << quint16(0x0101 + (i * 37) % 0x3E00);
    script.pointIntervalMs = 2;
    sim.setProfileTrace(script);
    QVERIFY(sim.open());
    DeviceSignalMediator mediator(nullptr);
    QSignalSpy identified(&mediator, &DeviceSignalMediator::newDeviceType);
    ProfileAnalysisWidget window(&mediator, nullptr, sim.portLister());
    DeviceControlWidget *panel = window.deviceControlWidget();
    QVERIFY(panel);
    QCOMPARE(panel->objectName(), QString("deviceControlWidget"));
    QCOMPARE(panel->parentWidget()->objectName(), QString("groupBox_2"));
    QCOMPARE(window.fastSettingsWidget()->parentWidget()->objectName(), QString("groupBox_3"));
    // The mediator relays the panel's own Device.
    QCOMPARE(mediator.device(), &panel->device);
    QCOMPARE(static_cast<QObject *>(window.keyReceiver), static_cast<QObject *>(panel->setupKeyMap()));
    QVERIFY(identified.wait(5000));
    QCOMPARE(identified.first().first().toInt(), int(PROFILE));
    QVERIFY(sim.waitForCommand("PS0"));

    auto *start = panel->findChild<QPushButton *>("startTraceButton");
    QTRY_VERIFY_WITH_TIMEOUT(start->isEnabled(), 5000);
    QAction *pan = window.toolActions().at(1);
    auto *median = window.findChild<QCheckBox *>("medianFilterCheckBox");
    QSignalSpy unlocks(&window, &ProfileAnalysisWidget::unlockButtons);
    // The short recording may be over by the time "CS" has arrived: the lock is looked at
    // when the window announces it.
    int locks = 0;
    bool toolsLocked = false;
    bool settingsLocked = false;
    connect(&window, &ProfileAnalysisWidget::lockButtons, this, [&] {
        if (locks++ > 0)
            return;
        toolsLocked = !pan->isEnabled();
        settingsLocked = !median->isEnabled();
    });
    QTest::mouseClick(start, Qt::LeftButton);
    QVERIFY(sim.waitForCommand("CS"));
    // The panel's lock reached the window's tools and the quick settings.
    QVERIFY(locks > 0);
    QVERIFY(toolsLocked);
    QVERIFY(settingsLocked);

    // The instrument's end of trace unlocks the panel (and the window) before the reading
    // has even started on a busy machine: the window's own end of reading is waited for.
    QVERIFY(waitUnlocked(window));
    QVERIFY(unlocks.count() >= 1);
    QCOMPARE(window.traces().size(), 1);
    AbstractTrace *trace = window.traces().first();
    QCOMPARE(trace->type, int(PROFILE));
    QCOMPARE(trace->rawDataSnapshot()[0].size(), 600);
    QVERIFY(pan->isEnabled());
    QVERIFY(!panel->isTracing());
    QVERIFY(panel->findChild<QPushButton *>("additionalTracePushButton")->isEnabled());
    QVERIFY(QFile::exists(trace->filePath()));
    QFile::remove(trace->filePath());
}

ARDENTIX_TEST_MAIN(TestProfileRecording)
#include "tst_profilerecording.moc"
