// The instrument panel over the simulated instruments: the start chain, stop, the speed
// and length rules, the instrument's reports, calibration and the port going away.
#include "MacroFiles.h"
#include "PanelBench.h"
#include "ProfileCalibrationDialog.h"
#include "TestEnvironment.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPropertyAnimation>
#include <QSpinBox>
#include <QThread>
#include <QTimer>

namespace {

void addInstrumentRows()
{
    QTest::addColumn<int>("instrument");
    QTest::newRow("contour instrument, mode 0") << int(PanelBench::Contour);
    QTest::newRow("contour instrument, mode 2") << int(PanelBench::ContourRoughness);
    QTest::newRow("profilometer") << int(PanelBench::Profilometer);
    QTest::newRow("small profilometer") << int(PanelBench::SmallProfilometer);
}

QByteArray speedCommand(int type, int index)
{
    return (type == PROFILE ? "PS" : "SX") + QByteArray::number(index);
}

QByteArray lengthCommand(int mm)
{
    return QByteArray("PL") + char('0' + mm);
}

bool controlsEnabled(const PanelBench &bench)
{
    return bench.button("startTraceButton")->isEnabled() && bench.child<QComboBox>("speedComboBox")->isEnabled();
}

// How a recording is asked for.
enum StartBy { Button, InstrumentKey, Additional, ReturnKey };

// Where a start can fall before the instrument is ready to record.
enum SetUpGap { BeforeIdentification, BeforeSetUpReply };

// How a recording is ended.
enum StopBy { StopButton, SpaceKey, EndOfTrace };

// Builds and shows the bench's panel without waiting for the instrument.
bool showPanel(PanelBench &bench)
{
    if (!bench.sim.open())
        return false;
    bench.panel = new DeviceControlWidget(&bench.window, bench.sim.portLister());
    bench.window.layout()->addWidget(bench.panel);
    bench.receiver = bench.panel->setupKeyMap();
    qApp->installEventFilter(bench.receiver);
    QObject::connect(bench.panel, &DeviceControlWidget::newTrace, &bench, &PanelBench::onNewTrace);
    bench.window.show();
    return QTest::qWaitForWindowActive(&bench.window);
}

// Points a whole recording of the bench's default scripts holds.
int wholeTraceSize(int type)
{
    return type == PROFILE ? 250 + 4 : 40;
}

int tracePoints(const PanelBench &bench)
{
    return bench.trace ? bench.trace->rawDataSnapshot().first().size() : 0;
}

// The parser of the identified instrument reads its data: the set-up reply is behind it.
bool parserTakesData(DeviceControlWidget *panel, int type)
{
    if (int(panel->device.type()) != type || !panel->device.currentParser())
        return false;
    auto *contour = qobject_cast<ContourParser *>(panel->device.currentParser());
    return !contour || contour->state() == 2;
}

// A fresh read of settings.ini.
Settings savedSettings()
{
    return Settings();
}

} // namespace

class TestDeviceControlWidget : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void startChainRecordsATraceOfEachInstrument_data() { addInstrumentRows(); }
    void startChainRecordsATraceOfEachInstrument();
    void stopEndsTheRecordingAndUnlocksByType_data() { addInstrumentRows(); }
    void stopEndsTheRecordingAndUnlocksByType();
    void twoStartsWithinTheChainRecordOnce();
    void additionalTraceStartsAtOnce();
    void startDuringTheStopSequenceFollowsIt_data();
    void startDuringTheStopSequenceFollowsIt();
    void selectedMacroRunsOnlyOnAContourStart_data();
    void selectedMacroRunsOnlyOnAContourStart();
    void macroRecordStepDoesNotRestartTheMacro();
    void panelFollowsTheInstrumentType_data() { addInstrumentRows(); }
    void panelFollowsTheInstrumentType();
    void levelBarShowsTheLastLevelUnderTheHighest_data();
    void levelBarShowsTheLastLevelUnderTheHighest();
    void startBeforeTheSetUpRecordsNothingOrWhole_data();
    void startBeforeTheSetUpRecordsNothingOrWhole();
    void instrumentFoundAgainRecordsOnlyOnceSetUp();

    void speedAndLengthLimitEachOther_data();
    void speedAndLengthLimitEachOther();
    void warningFadesTwoSecondsAfterTheFirst_data();
    void warningFadesTwoSecondsAfterTheFirst();

    void calibrationRequestTurnsTheNextStartIntoACalibration();
    void instrumentReportsSetTheControls_data();
    void instrumentReportsSetTheControls();
    void lostPortDisablesThePanelUntilTheReadEnds();

    void ctrlTurnsProfilometerCalibrationIntoAReset();
    void profilometerCalibrationStoresTheReferenceRa_data();
    void profilometerCalibrationStoresTheReferenceRa();
};

void TestDeviceControlWidget::init()
{
    InstrumentTestSetup::resetInstrumentSettings();
    Settings &s = Settings::instance();
    s.current_macross = QStringLiteral("Нет макроса");
    s.alternative_managment = false;
    s.calibration_Ra_value = 1;
}

void TestDeviceControlWidget::startChainRecordsATraceOfEachInstrument()
{
    QFETCH(int, instrument);
    Settings &s = Settings::instance();
    s.current_speed = 2;
    s.spinbox_filter_length_index = 1;
    s.trace_length = 12;
    PanelBench bench{PanelBench::Instrument(instrument)};
    QVERIFY(bench.start());
    const int type = PanelBench::typeOf(PanelBench::Instrument(instrument));
    QSignalSpy locked(bench.panel, &DeviceControlWidget::lockButtons);

    QTest::mouseClick(bench.button("startTraceButton"), Qt::LeftButton);
    QCOMPARE(bench.recordings, 0); // the chain runs on timers
    // The program is busy right after the click, so the speed reaches the port late: the
    // filter must still follow it 10 ms later, not at once.
    QThread::msleep(15);
    QVERIFY(bench.sim.waitForCommand("CS"));

    const QList<QByteArray> chain{speedCommand(type, 2), "PF2", lengthCommand(12), "CS"};
    QCOMPARE(bench.commands().mid(0, 4), chain);
    // Where the device handed them to the port (1 ms for the clock).
    for (int i = 1; i < chain.size(); ++i)
        QVERIFY2(bench.timeOf(chain.at(i)) - bench.timeOf(chain.at(i - 1)) >= 9, chain.at(i).constData());
    QCOMPARE(bench.recordings, 1);
    QCOMPARE(bench.lastType, type);
    QCOMPARE(locked.count(), 1);
    QVERIFY(bench.panel->isTracing());
    QVERIFY(bench.button("stopTraceButton")->isEnabled());
    QVERIFY(!bench.button("startTraceButton")->isEnabled());

    // The instrument ends the trace; the read gets every streamed point.
    QVERIFY(QTest::qWaitFor([&] { return bench.readFinished; }, 5000));
    const int expected = type == PROFILE ? 250 + 4 : 40;
    QCOMPARE(bench.trace->rawDataSnapshot().first().size(), expected);
}

void TestDeviceControlWidget::stopEndsTheRecordingAndUnlocksByType()
{
    QFETCH(int, instrument);
    PanelBench bench{PanelBench::Instrument(instrument)};
    // Long enough to be stopped half-way.
    bench.sim.setContourTrace(PanelBench::contourScript(400, 5));
    bench.sim.setProfileTrace(PanelBench::profileScript(400, 100, 5));
    QVERIFY(bench.start());
    const int type = PanelBench::typeOf(PanelBench::Instrument(instrument));
    QSignalSpy unlocked(bench.panel, &DeviceControlWidget::unlockButtons);

    QTest::mouseClick(bench.button("startTraceButton"), Qt::LeftButton);
    QVERIFY(bench.sim.waitForCommand("CS"));
    QTest::qWait(100);
    const int before = bench.sim.commands().size();
    QTest::mouseClick(bench.button("stopTraceButton"), Qt::LeftButton);
    QVERIFY(!bench.panel->isTracing());
    QVERIFY(!bench.button("stopTraceButton")->isEnabled());

    const QByteArray last = type == PROFILE ? "CV" : "CA";
    QVERIFY(QTest::qWaitFor([&] { return bench.commands(before).contains(last); }, 2000));
    QCOMPARE(bench.commands(before), (QList<QByteArray>{"CC", "CC", "CC", "CC", last}));

    const bool contour = type == CONTOUR || type == CONTOURPROF;
    QCOMPARE(unlocked.count(), contour ? 1 : 0);
    QCOMPARE(controlsEnabled(bench), contour);
    if (!contour) {
        QVERIFY(QTest::qWaitFor([&] { return bench.readFinished; }, 3000));
        bench.panel->onTraceFinished();
        QVERIFY(controlsEnabled(bench));
        QVERIFY(!bench.button("stopTraceButton")->isEnabled());
        QCOMPARE(unlocked.count(), 0); // the profile window unlocks itself
    }
}

void TestDeviceControlWidget::twoStartsWithinTheChainRecordOnce()
{
    PanelBench bench{PanelBench::Contour};
    bench.sim.setContourTrace(PanelBench::contourScript(400, 5));
    QVERIFY(bench.start());

    emit bench.button("startTraceButton")->released();
    QTest::qWait(5);
    emit bench.button("startTraceButton")->released();
    QVERIFY(bench.sim.waitForCommand("CS"));
    QTest::qWait(100);
    QCOMPARE(bench.count("SX0"), 2);
    QCOMPARE(bench.count("PF2"), 2);
    QCOMPARE(bench.count("CS"), 1);
    QCOMPARE(bench.recordings, 1);
}

void TestDeviceControlWidget::additionalTraceStartsAtOnce()
{
    Settings::instance().trace_length = 4;
    PanelBench bench{PanelBench::Profilometer};
    QVERIFY(bench.start());
    QPushButton *additional = bench.button("additionalTracePushButton");
    QVERIFY(!additional->isEnabled()); // until a trace has been read
    bench.panel->setEnableAdditionalTraceButton(true);
    QVERIFY(additional->isEnabled());

    QTest::mouseClick(additional, Qt::LeftButton);
    QCOMPARE(bench.recordings, 1);
    QCOMPARE(bench.lastType, int(ADDITIONAL_TRACE));
    QVERIFY(bench.sim.waitForCommand("CS"));
    QCOMPARE(bench.commands().mid(0, 4), (QList<QByteArray>{"PS0", "PF2", lengthCommand(4), "CS"}));
    QVERIFY(QTest::qWaitFor([&] { return bench.readFinished; }, 5000));
    QCOMPARE(bench.trace->rawDataSnapshot().first().size(), 254);

    // In the sensor test mode the button stays as it is.
    Settings::instance().test_sensor_mode = true;
    bench.panel->setEnableAdditionalTraceButton(false);
    Settings::instance().test_sensor_mode = false;
    bench.panel->onTraceFinished();
    QVERIFY(additional->isEnabled());
}

void TestDeviceControlWidget::startDuringTheStopSequenceFollowsIt_data()
{
    QTest::addColumn<int>("instrument");
    QTest::addColumn<int>("stopBy");
    QTest::addColumn<int>("startBy");
    QTest::newRow("contour instrument: Stop, then Start")
        << int(PanelBench::Contour) << int(StopButton) << int(Button);
    QTest::newRow("contour instrument in mode 2: Space, then Return")
        << int(PanelBench::ContourRoughness) << int(SpaceKey) << int(ReturnKey);
    QTest::newRow("contour instrument: Stop, then its start key")
        << int(PanelBench::Contour) << int(StopButton) << int(InstrumentKey);
    QTest::newRow("profilometer: Stop, then Return")
        << int(PanelBench::Profilometer) << int(StopButton) << int(ReturnKey);
    QTest::newRow("profilometer: its end of trace, then the additional trace")
        << int(PanelBench::Profilometer) << int(EndOfTrace) << int(Additional);
    QTest::newRow("small profilometer: Stop, then its start key")
        << int(PanelBench::SmallProfilometer) << int(StopButton) << int(InstrumentKey);
}

// A start asked for while the stop sequence goes out waits for its end: started between
// the "CC"s, the new recording would be stopped by those still to come and its read would
// wait for ever. It waits as well for the window to have read the stopped trace.
void TestDeviceControlWidget::startDuringTheStopSequenceFollowsIt()
{
    QFETCH(int, instrument);
    QFETCH(int, stopBy);
    QFETCH(int, startBy);
    PanelBench bench{PanelBench::Instrument(instrument)};
    const int type = PanelBench::typeOf(PanelBench::Instrument(instrument));
    if (stopBy != EndOfTrace) {
        // Long enough to be stopped while it plays.
        bench.sim.setContourTrace(PanelBench::contourScript(400, 5));
        bench.sim.setProfileTrace(PanelBench::profileScript(400, 100, 5));
    }
    bench.reportsReadEnd = true;
    QVERIFY(bench.start());
    bench.panel->setEnableAdditionalTraceButton(true); // as after a read
    bool firstReadEnded = false;
    bool secondAfterFirstRead = false;
    connect(bench.panel, &DeviceControlWidget::newTrace, &bench, [&] {
        if (bench.recordings == 1)
            connect(bench.provider.get(), &DataProvider::dataReadFinished, &bench, [&] { firstReadEnded = true; });
        else
            secondAfterFirstRead = firstReadEnded;
    });

    auto startNow = [&] {
        if (startBy == Button) {
            QTest::mouseClick(bench.button("startTraceButton"), Qt::LeftButton);
        } else if (startBy == ReturnKey) {
            bench.strokeKey(Qt::Key_Return);
        } else if (startBy == Additional) {
            QTest::mouseClick(bench.button("additionalTracePushButton"), Qt::LeftButton);
        } else {
            InstrumentMessages::ContourSample key = PanelBench::idleSample();
            key.alarm = 2;
            bench.sim.write(InstrumentMessages::dataPacket(key));
        }
    };
    bool startAsked = false;
    if (stopBy == EndOfTrace) {
        // Right after the panel has answered the instrument's end of trace with the stop.
        connect(&bench.panel->device, &Device::pushButtonStopTrace, &bench, [&] {
            if (!startAsked) {
                startAsked = true;
                startNow();
            }
        }, Qt::QueuedConnection);
    }

    QTest::mouseClick(bench.button("startTraceButton"), Qt::LeftButton);
    QVERIFY(bench.sim.waitForCommand("CS", 10000));
    // The second recording plays the short default trace.
    bench.sim.setContourTrace(PanelBench::contourScript(40, 3));
    bench.sim.setProfileTrace(PanelBench::profileScript(5, 250, 3));
    if (stopBy == StopButton)
        QTest::mouseClick(bench.button("stopTraceButton"), Qt::LeftButton);
    else if (stopBy == SpaceKey)
        bench.strokeKey(Qt::Key_Space);
    if (stopBy != EndOfTrace) {
        QVERIFY(bench.panel->device.isStopping());
        startNow();
    }

    // The second recording records the whole trace, ends and is read.
    QTRY_VERIFY_WITH_TIMEOUT(bench.recordings == 2 && bench.readFinished, 20000);
    QCOMPARE(bench.lastType, startBy == Additional ? int(ADDITIONAL_TRACE) : type);
    QCOMPARE(tracePoints(bench), wholeTraceSize(type));
    QVERIFY(secondAfterFirstRead);
    QTRY_VERIFY_WITH_TIMEOUT(!bench.panel->isTracing(), 10000);

    // As the program sent them: the whole stop sequence, its "CC"s 20 ms apart, and only
    // then the settings and the start of the new recording.
    QList<SimulatedInstrument::Command> sent;
    for (const SimulatedInstrument::Command &command : bench.sim.sentCommands())
        if (command.bytes != "CT")
            sent << command;
    QList<QByteArray> texts;
    for (const SimulatedInstrument::Command &command : sent)
        texts << command.bytes;
    const QList<QByteArray> chain = texts.mid(0, 4);
    QCOMPARE(chain.last(), QByteArray("CS"));
    const int stop = texts.indexOf("CC");
    QVERIFY(stop >= 4);
    const QByteArray last = type == PROFILE ? "CV" : "CA";
    QCOMPARE(texts.mid(stop, 9), (QList<QByteArray>{"CC", "CC", "CC", "CC", last}) + chain);
    for (int i = stop + 1; i < stop + 4; ++i)
        QVERIFY2(sent.at(i).msecs - sent.at(i - 1).msecs >= 19, qPrintable(QString::number(i - stop)));
}

void TestDeviceControlWidget::selectedMacroRunsOnlyOnAContourStart_data()
{
    QTest::addColumn<int>("instrument");
    QTest::addColumn<int>("via");
    QTest::addColumn<bool>("runs");
    QTest::newRow("contour instrument, Start") << int(PanelBench::Contour) << int(Button) << true;
    QTest::newRow("contour instrument, its start key") << int(PanelBench::Contour) << int(InstrumentKey) << true;
    QTest::newRow("contour instrument in mode 2, Start") << int(PanelBench::ContourRoughness) << int(Button) << true;
    QTest::newRow("contour instrument, additional trace") << int(PanelBench::Contour) << int(Additional) << false;
    QTest::newRow("profilometer, Start") << int(PanelBench::Profilometer) << int(Button) << false;
}

void TestDeviceControlWidget::selectedMacroRunsOnlyOnAContourStart()
{
    QFETCH(int, instrument);
    QFETCH(int, via);
    QFETCH(bool, runs);
    listMacros(); // makes the folder
    // Lowering: no packet of the simulated trace completes the step before its drive.
    QVERIFY(saveMacro(QStringLiteral("lower"), {{2, -5}}));
    Settings::instance().current_macross = QStringLiteral("lower");
    PanelBench bench{PanelBench::Instrument(instrument)};
    bench.sim.setContourTrace(PanelBench::contourScript(400, 5));
    bench.sim.setProfileTrace(PanelBench::profileScript(400, 100, 5));
    QVERIFY(bench.start());

    const qint64 pressed = bench.sim.elapsed();
    if (via == InstrumentKey) {
        InstrumentMessages::ContourSample key = PanelBench::idleSample();
        key.alarm = 2;
        bench.sim.write(InstrumentMessages::dataPacket(key));
    } else {
        emit bench.button(via == Additional ? "additionalTracePushButton" : "startTraceButton")->released();
    }
    QVERIFY(bench.sim.waitForCommand("CS"));
    QVERIFY(bench.timeOf("CS") >= pressed);
    QCOMPARE(bench.recordings, 1);
    // The macro's drive starts a second after its step. The recording does not wait for
    // it: it starts first. Without the macro the recording (2 s of samples) ends with no
    // drive, where the macro's would have come a second earlier.
    if (runs) {
        QVERIFY(bench.sim.waitForCommand("DZ-", 20000));
        const QList<QByteArray> commands = bench.commands();
        QVERIFY2(commands.indexOf("CS") < commands.indexOf("DZ-"), commands.join(' ').constData());
    } else {
        QVERIFY(runUntil([&] { return !bench.panel->isTracing(); }, 30000));
    }
    QCOMPARE(bench.count("DZ-"), runs ? 1 : 0);
}

void TestDeviceControlWidget::macroRecordStepDoesNotRestartTheMacro()
{
    listMacros();
    QVERIFY(saveMacro(QStringLiteral("x then record"), {{1, 0.5}, {4, 0}}));
    Settings::instance().current_macross = QStringLiteral("x then record");
    PanelBench bench{PanelBench::Contour};
    // The drive moves the idle x from 0 by 50 µm a report; the trace's x would pass the
    // macro's target (500 µm) at once, were it recorded before the move.
    InstrumentMessages::ContourSample idle = PanelBench::idleSample();
    idle.word3 = 0;
    bench.sim.setIdleSample(idle);
    bench.sim.setXDriveStep(50);
    SimulatedInstrument::ContourTraceScript script = PanelBench::contourScript(60, 5);
    for (int i = 0; i < script.samples.size(); ++i)
        script.samples[i].word3 = quint32(2000 + 100 * i);
    bench.sim.setContourTrace(script);
    QVERIFY(bench.start());

    QTest::mouseClick(bench.button("startTraceButton"), Qt::LeftButton);
    // The Start leaves the recording to the macro: X is moved first, then recorded once.
    QVERIFY(bench.sim.waitForCommand("DX-", 3000));
    QCOMPARE(bench.count("CS"), 0);
    QVERIFY(bench.sim.waitForCommand("DX0", 5000));
    QVERIFY(bench.sim.waitForCommand("CS", 3000));
    QVERIFY(bench.timeOf("CS") >= bench.timeOf("DX0"));
    QTRY_VERIFY_WITH_TIMEOUT(!bench.panel->isTracing(), 5000);
    QTest::qWait(1500);
    QCOMPARE(bench.count("DX-"), 1);
    QCOMPARE(bench.count("CS"), 1);
    QCOMPARE(bench.recordings, 1);
}

void TestDeviceControlWidget::panelFollowsTheInstrumentType()
{
    QFETCH(int, instrument);
    PanelBench bench{PanelBench::Instrument(instrument)};
    QVERIFY(bench.start());
    const int type = PanelBench::typeOf(PanelBench::Instrument(instrument));
    const bool profilometer = type == PROFILE || type == PROFILE_MINI;
    for (const char *name : {"traceLengthSpinBox", "filterComboBox", "additionalTracePushButton",
                             "calibrationProfilePushButton"})
        QVERIFY2(bench.child<QWidget>(name)->isVisible() == profilometer, name);
    for (const char *name : {"xplusButton", "yminusButton", "zplusButton", "autoMinMaxPositionFinderButton",
                             "calibrationContourPushButton"})
        QVERIFY2(bench.child<QWidget>(name)->isVisible() == !profilometer, name);
    for (const char *name : {"speedComboBox", "startTraceButton", "stopTraceButton", "progressBar"})
        QVERIFY2(bench.child<QWidget>(name)->isVisible(), name);
    auto *bar = bench.child<QProgressBar>("progressBar");
    QCOMPARE(bar->maximum(), profilometer ? 65535 : qMax(1, bar->value()));
    QVERIFY(bench.panel->isEnabled());
}

void TestDeviceControlWidget::levelBarShowsTheLastLevelUnderTheHighest_data()
{
    QTest::addColumn<QVector<int>>("levels");
    QTest::addColumn<int>("highest");

    QVector<int> climbing;
    for (int level = 1000; level <= 30000; level += 1000)
        climbing << level;
    QTest::newRow("climbing past every level shown") << climbing << 30000;
    QTest::newRow("climbing, then falling back") << (climbing + QVector<int>{20000, 800}) << 30000;
    // The idle reports showed 500.
    QTest::newRow("below the highest shown") << QVector<int>{300, 450, 100} << 500;
}

void TestDeviceControlWidget::levelBarShowsTheLastLevelUnderTheHighest()
{
    QFETCH(QVector<int>, levels);
    QFETCH(int, highest);
    PanelBench bench{PanelBench::Contour};
    bench.sim.setContourTrace({});
    QVERIFY(bench.start());
    // From here on the packets are the test's own.
    bench.sim.setIdleInterval(0);
    auto *bar = bench.child<QProgressBar>("progressBar");
    QTRY_VERIFY_WITH_TIMEOUT(bar->value() == 500 && bar->maximum() == 500, 5000);

    // What the bar showed when it was last painted.
    struct PaintWatch : QObject
    {
        explicit PaintWatch(QProgressBar *bar)
            : bar(bar)
        {
            bar->installEventFilter(this);
        }
        bool eventFilter(QObject *watched, QEvent *event) override
        {
            if (watched == bar && event->type() == QEvent::Paint) {
                ++paints;
                value = bar->value();
                maximum = bar->maximum();
            }
            return false;
        }
        QProgressBar *bar;
        int paints = 0;
        int value = -1;
        int maximum = -1;
    } watch(bar);

    // All the packets at once, as a busy program reads them. The parser takes a packet
    // once the next one begins: one more at the last level follows.
    QByteArray packets;
    InstrumentMessages::ContourSample sample = PanelBench::idleSample();
    for (int level : qAsConst(levels) + QVector<int>{levels.last()}) {
        sample.word2 = quint32(level);
        packets += InstrumentMessages::dataPacket(sample);
    }
    bench.sim.write(packets);
    QTRY_VERIFY_WITH_TIMEOUT(watch.value == levels.last() && watch.maximum == highest, 5000);
    QCOMPARE(bar->value(), levels.last());
    QCOMPARE(bar->maximum(), highest);

    // Levels climbing past the maximum within one read are not painted on the way, only
    // once they are all in.
    const int paints = watch.paints;
    for (int i = 1; i <= 100; ++i)
        emit bench.panel->device.setBarValue(highest + i);
    QCOMPARE(watch.paints, paints);
    QTRY_VERIFY_WITH_TIMEOUT(watch.value == highest + 100 && watch.maximum == highest + 100, 5000);
}

void TestDeviceControlWidget::startBeforeTheSetUpRecordsNothingOrWhole_data()
{
    QTest::addColumn<int>("instrument");
    QTest::addColumn<int>("gap");
    QTest::addColumn<int>("via");

    QTest::newRow("contour instrument, before identification")
        << int(PanelBench::Contour) << int(BeforeIdentification) << int(Button);
    QTest::newRow("contour instrument, before the set-up reply")
        << int(PanelBench::Contour) << int(BeforeSetUpReply) << int(Button);
    QTest::newRow("contour instrument, before the set-up reply, Return")
        << int(PanelBench::Contour) << int(BeforeSetUpReply) << int(ReturnKey);
    QTest::newRow("contour instrument in mode 2, before the set-up reply")
        << int(PanelBench::ContourRoughness) << int(BeforeSetUpReply) << int(Button);
    QTest::newRow("profilometer, before identification")
        << int(PanelBench::Profilometer) << int(BeforeIdentification) << int(Button);
    QTest::newRow("profilometer, before identification, Return")
        << int(PanelBench::Profilometer) << int(BeforeIdentification) << int(ReturnKey);
    QTest::newRow("small profilometer, before identification")
        << int(PanelBench::SmallProfilometer) << int(BeforeIdentification) << int(Button);
    QTest::newRow("small profilometer, before its parser reads packets")
        << int(PanelBench::SmallProfilometer) << int(BeforeSetUpReply) << int(Button);
    QTest::newRow("small profilometer, before its parser reads packets, Return")
        << int(PanelBench::SmallProfilometer) << int(BeforeSetUpReply) << int(ReturnKey);
}

void TestDeviceControlWidget::startBeforeTheSetUpRecordsNothingOrWhole()
{
    QFETCH(int, instrument);
    QFETCH(int, gap);
    QFETCH(int, via);
    PanelBench bench{PanelBench::Instrument(instrument)};
    const int type = PanelBench::typeOf(PanelBench::Instrument(instrument));
    const SimulatedInstrument::Kind kind = PanelBench::kindOf(PanelBench::Instrument(instrument));
    const QByteArray setUpReply = InstrumentMessages::handshake() + InstrumentMessages::parameterBlock({1000000, 1000000, 0});

    // The instrument is held in the gap: its reply is the test's to give.
    if (gap == BeforeIdentification) {
        bench.sim.setReply("CP", QByteArray());
        bench.sim.setIdleInterval(0); // nothing completes the 20 bytes identification decides on
    } else if (kind == SimulatedInstrument::ContourInstrument) {
        bench.sim.setReply("CO", QByteArray());
    } else {
        // No handshake comes: the parser reads packets once it has given up waiting for
        // one, some 200 bytes on. The idle reports stop before that.
        QObject::connect(&bench.sim, &SimulatedInstrument::commandReceived, &bench.sim,
                         [&bench](const QByteArray &command) {
                             if (command == "CM")
                                 bench.sim.setIdleInterval(0);
                         });
    }
    QVERIFY(showPanel(bench));
    if (gap == BeforeIdentification)
        QVERIFY(bench.sim.waitForCommand("CP"));
    else
        QVERIFY(QTest::qWaitFor([&] { return bench.setupReceived(); }, 5000));
    QTest::qWait(50);
    QVERIFY(!parserTakesData(bench.panel, type));

    QPushButton *start = bench.button("startTraceButton");
    const bool startShown = start->isEnabled();
    const int clickedAt = bench.sim.commands().size();
    if (via == ReturnKey)
        bench.strokeKey(Qt::Key_Return);
    else
        QTest::mouseClick(start, Qt::LeftButton);
    QTest::qWait(300); // the chain and the trace the instrument would play
    const QList<QByteArray> sentInGap = bench.commands(clickedAt);

    // The instrument answers at last.
    if (gap == BeforeIdentification) {
        bench.sim.setReply("CP", SimulatedInstrument::identificationReply(kind));
        bench.sim.write(SimulatedInstrument::identificationReply(kind));
        bench.sim.setIdleInterval(20);
    } else if (kind == SimulatedInstrument::ContourInstrument) {
        bench.sim.write(setUpReply);
    } else {
        bench.sim.setIdleInterval(20);
    }
    QVERIFY(QTest::qWaitFor([&] { return parserTakesData(bench.panel, type); }, 5000));

    // A start in the gap either did nothing or recorded the whole trace.
    if (bench.recordings > 0) {
        QVERIFY(QTest::qWaitFor([&] { return bench.readFinished; }, 5000));
        QCOMPARE(bench.lastType, type);
        QCOMPARE(tracePoints(bench), wholeTraceSize(type));
        bench.panel->onTraceFinished();
    } else {
        // Nothing visible: the button was disabled and nothing reached the instrument.
        QVERIFY(!startShown);
        QCOMPARE(sentInGap, QList<QByteArray>());
    }

    // Set up: the Start records as usual.
    QTRY_VERIFY_WITH_TIMEOUT(start->isEnabled(), 3000);
    QVERIFY(bench.panel->device.isSetUp());
    const int before = bench.recordings;
    QTest::mouseClick(start, Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([&] { return bench.recordings == before + 1 && bench.readFinished; }, 5000));
    QCOMPARE(bench.lastType, type);
    QCOMPARE(tracePoints(bench), wholeTraceSize(type));
}

void TestDeviceControlWidget::instrumentFoundAgainRecordsOnlyOnceSetUp()
{
    PanelBench bench{PanelBench::Profilometer};
    QVERIFY(bench.start());
    QPushButton *start = bench.button("startTraceButton");
    QPushButton *additional = bench.button("additionalTracePushButton");
    bench.panel->setEnableAdditionalTraceButton(true); // as after a read
    QVERIFY(start->isEnabled());
    QVERIFY(additional->isEnabled());

    bench.sim.dropLink();
    QVERIFY(QTest::qWaitFor([&] { return !bench.panel->isEnabled(); }, 3000));
    // Plugged in again, its identification held back by the test.
    bench.sim.setReply("CP", QByteArray());
    bench.sim.setIdleInterval(0);
    bench.sim.clearReceived();
    QVERIFY(bench.sim.open());
    QVERIFY(bench.sim.waitForCommand("CP", 6000));
    // Not yet an instrument: the panel stays as it is without one.
    QVERIFY(!bench.panel->isEnabled());
    QVERIFY(!start->isEnabled());
    QVERIFY(!additional->isEnabled());
    const int before = bench.sim.commands().size();
    QTest::mouseClick(additional, Qt::LeftButton);
    bench.strokeKey(Qt::Key_Return);
    QTest::qWait(100);
    QCOMPARE(bench.commands(before), QList<QByteArray>());
    QCOMPARE(bench.recordings, 0);

    bench.sim.setReply("CP", SimulatedInstrument::identificationReply(SimulatedInstrument::Profilometer));
    bench.sim.write(SimulatedInstrument::identificationReply(SimulatedInstrument::Profilometer));
    bench.sim.setIdleInterval(20);
    QTRY_VERIFY_WITH_TIMEOUT(start->isEnabled() && additional->isEnabled(), 5000);
    QTest::mouseClick(additional, Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([&] { return bench.readFinished; }, 5000));
    QCOMPARE(bench.recordings, 1);
    QCOMPARE(bench.lastType, int(ADDITIONAL_TRACE));
    QCOMPARE(tracePoints(bench), wholeTraceSize(PROFILE));
}

void TestDeviceControlWidget::speedAndLengthLimitEachOther_data()
{
    QTest::addColumn<int>("speed");
    QTest::addColumn<int>("length");
    QTest::addColumn<bool>("changeSpeed"); // else the length is changed
    QTest::addColumn<int>("newValue");
    QTest::addColumn<int>("expectedSpeed");
    QTest::addColumn<int>("expectedLength");
    QTest::addColumn<QString>("warning");

    const QString lengthChanged = QStringLiteral("Длина трассы была изменена");
    const QString speedChanged = QStringLiteral("Скорость была изменена");
    QTest::newRow("slowest speed cuts 25 mm to 10") << 2 << 25 << true << 0 << 0 << 10 << lengthChanged;
    QTest::newRow("slow speed cuts 25 mm to 20") << 2 << 25 << true << 1 << 1 << 20 << lengthChanged;
    QTest::newRow("slow speed keeps 20 mm") << 2 << 20 << true << 1 << 1 << 20 << QString();
    QTest::newRow("15 mm needs the slow speed") << 0 << 5 << false << 15 << 1 << 15 << speedChanged;
    QTest::newRow("30 mm needs the full speed") << 1 << 5 << false << 30 << 2 << 30 << speedChanged;
    QTest::newRow("30 mm from the slowest speed") << 0 << 5 << false << 30 << 2 << 30 << speedChanged;
    QTest::newRow("10 mm at the slowest speed") << 0 << 5 << false << 10 << 0 << 10 << QString();
}

void TestDeviceControlWidget::speedAndLengthLimitEachOther()
{
    QFETCH(int, speed);
    QFETCH(int, length);
    QFETCH(bool, changeSpeed);
    QFETCH(int, newValue);
    QFETCH(int, expectedSpeed);
    QFETCH(int, expectedLength);
    QFETCH(QString, warning);

    Settings &s = Settings::instance();
    s.current_speed = speed;
    s.trace_length = length;
    PanelBench bench{PanelBench::Contour};
    QVERIFY(bench.start());
    auto *speedBox = bench.child<QComboBox>("speedComboBox");
    auto *lengthBox = bench.child<QSpinBox>("traceLengthSpinBox");
    auto *label = bench.child<QLabel>("warningMessageLabel");
    QCOMPARE(speedBox->currentIndex(), speed); // the stored pair is not checked
    QCOMPARE(lengthBox->value(), length);

    if (changeSpeed)
        speedBox->setCurrentIndex(newValue);
    else
        lengthBox->setValue(newValue);

    QCOMPARE(speedBox->currentIndex(), expectedSpeed);
    QCOMPARE(lengthBox->value(), expectedLength);
    const Settings saved = savedSettings();
    QCOMPARE(saved.current_speed, expectedSpeed);
    QCOMPARE(saved.trace_length, expectedLength);
    QCOMPARE(label->text().contains(warning) && !warning.isEmpty(), !warning.isEmpty());
    if (!warning.isEmpty())
        QCOMPARE(label->text(), "<font color='red'>" + warning + "</font>");
    // The instrument hears the final speed.
    QVERIFY(bench.sim.waitForCommand("SX" + QByteArray::number(expectedSpeed), 1000) || speed == expectedSpeed);
}

void TestDeviceControlWidget::warningFadesTwoSecondsAfterTheFirst_data()
{
    QTest::addColumn<bool>("second");
    QTest::newRow("one warning") << false;
    QTest::newRow("a second one a second later") << true;
}

void TestDeviceControlWidget::warningFadesTwoSecondsAfterTheFirst()
{
    QFETCH(bool, second);
    Settings::instance().current_speed = 2;
    Settings::instance().trace_length = 30;
    DeviceControlWidget panel(nullptr, [] { return QList<DevicePort::PortCandidate>(); });
    panel.show();
    auto *speedBox = panel.findChild<QComboBox *>(QStringLiteral("speedComboBox"));
    auto *label = panel.findChild<QLabel *>(QStringLiteral("warningMessageLabel"));

    QElapsedTimer clock;
    clock.start();
    speedBox->setCurrentIndex(1); // 30 mm becomes 20
    QVERIFY(label->isVisible());
    auto *effect = qobject_cast<QGraphicsOpacityEffect *>(label->graphicsEffect());
    QVERIFY(effect);
    // The fade is timed where the panel begins it: at the first step of its animation, less
    // the time that step stands for; its end where the panel, having hidden the label,
    // sets the opacity back. Both as they happen, however late a busy machine runs them.
    qint64 fadeAt = -1;
    qint64 fadeEndAt = -1;
    connect(effect, &QGraphicsOpacityEffect::opacityChanged, this, [&](qreal opacity) {
        if (opacity < 1 && fadeAt < 0) {
            auto *animation = panel.findChild<QPropertyAnimation *>();
            fadeAt = clock.elapsed() - (animation ? animation->currentTime() : 0);
        } else if (opacity == 1 && fadeAt >= 0 && fadeEndAt < 0 && !label->isVisible()) {
            fadeEndAt = clock.elapsed();
        }
    });
    // The fade follows the first warning's timer (a coarse one, up to 5 % early). A timer
    // the second warning started could not run out before 1900 ms after it: a timer of
    // 1850 ms started with the second warning finds the fade begun (its animation runs, or
    // it has hidden the label already). Timers run in the order they fall due: the second
    // warning, a second after the first, comes before the first one's fade.
    QTimer afterSecond;
    afterSecond.setSingleShot(true);
    afterSecond.setTimerType(Qt::PreciseTimer);
    int fadeBegunThen = -1;
    connect(&afterSecond, &QTimer::timeout, this, [&] {
        auto *animation = panel.findChild<QPropertyAnimation *>();
        const bool running = animation && animation->state() == QAbstractAnimation::Running;
        fadeBegunThen = running || !label->isVisible() ? 1 : 0;
    });
    bool secondShown = false;
    if (second) {
        QTimer::singleShot(1000, Qt::PreciseTimer, this, [&] {
            speedBox->setCurrentIndex(0); // 20 mm becomes 10
            secondShown = label->isVisible() && fadeAt < 0;
            afterSecond.start(1850);
        });
    }
    QVERIFY(runUntil([&] { return fadeEndAt >= 0; }, 20000));
    QVERIFY2(fadeAt >= 1900, QByteArray::number(fadeAt).constData());
    QVERIFY2(fadeEndAt - fadeAt >= 900, QByteArray::number(fadeEndAt - fadeAt).constData());
    if (second) {
        QVERIFY(secondShown);
        QVERIFY(runUntil([&] { return fadeBegunThen >= 0; }, 20000));
        QCOMPARE(fadeBegunThen, 1);
    }
}

void TestDeviceControlWidget::calibrationRequestTurnsTheNextStartIntoACalibration()
{
    PanelBench bench{PanelBench::Contour};
    SimulatedInstrument::ContourTraceScript script = PanelBench::contourScript(20, 5);
    script.endAlarm = 3; // the instrument asks for calibration
    bench.sim.setContourTrace(script);
    QVERIFY(bench.start());
    QSignalSpy unlocked(bench.panel, &DeviceControlWidget::unlockButtons);
    QPushButton *start = bench.button("startTraceButton");

    QTest::mouseClick(start, Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([&] { return bench.panel->isCalibrationPending(); }, 3000));
    QVERIFY(!bench.panel->isTracing());
    QCOMPARE(start->text(), QStringLiteral("Калибровка"));
    QVERIFY(start->isEnabled());
    QVERIFY(!bench.button("stopTraceButton")->isEnabled());
    QVERIFY(unlocked.count() >= 1);

    bench.panel->onTraceFinished();
    QTest::qWait(50);
    const int before = bench.sim.commands().size();
    QTest::mouseClick(start, Qt::LeftButton);
    QVERIFY(bench.sim.waitForCommand("CK"));
    QTest::qWait(50);
    // The stored length 1 is shown as the spin box's least, 2.
    QCOMPARE(bench.commands(before), (QList<QByteArray>{"SX0", "PF2", lengthCommand(2), "CK"}));
    QCOMPARE(bench.recordings, 1);
    QCOMPARE(start->text(), QStringLiteral("Трасса"));
    QVERIFY(!bench.panel->isCalibrationPending());
}

void TestDeviceControlWidget::instrumentReportsSetTheControls_data()
{
    QTest::addColumn<int>("alarm");
    QTest::addColumn<bool>("recording");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<int>("locks");
    QTest::addColumn<int>("unlocks");
    QTest::addColumn<bool>("tracing");

    QTest::newRow("crash during a recording") << 4 << true << true << 1 << 1 << false;
    QTest::newRow("normal status during a recording") << 0 << true << true << 1 << 1 << false;
    QTest::newRow("preparing while idle") << 5 << false << false << 1 << 0 << false;
    QTest::newRow("preparing during a recording") << 5 << true << false << 1 << 0 << true;
}

void TestDeviceControlWidget::instrumentReportsSetTheControls()
{
    QFETCH(int, alarm);
    QFETCH(bool, recording);
    QFETCH(bool, enabled);
    QFETCH(int, locks);
    QFETCH(int, unlocks);
    QFETCH(bool, tracing);

    PanelBench bench{PanelBench::Contour};
    bench.sim.setContourTrace({}); // the test writes the packets of the recording itself
    QVERIFY(bench.start());
    QSignalSpy locked(bench.panel, &DeviceControlWidget::lockButtons);
    QSignalSpy unlocked(bench.panel, &DeviceControlWidget::unlockButtons);
    if (recording) {
        bench.sendPacket(9);
        QVERIFY(QTest::qWaitFor([&] { return locked.count() == 1; }, 2000));
        bench.sendPacket(0);
        QVERIFY(QTest::qWaitFor([&] { return unlocked.count() == 1; }, 2000));
        locked.clear();
        unlocked.clear();
        QTest::mouseClick(bench.button("startTraceButton"), Qt::LeftButton);
        QVERIFY(QTest::qWaitFor([&] { return bench.panel->isTracing(); }, 2000));
        QCOMPARE(locked.count(), 1);
        bench.sendPacket(9); // busy without changing anything for a recording
        QTest::qWait(100);
    }
    bench.sendPacket(quint8(alarm));
    QTest::qWait(150);
    // A busy machine may take longer to read the packet.
    QTRY_COMPARE_WITH_TIMEOUT(controlsEnabled(bench), enabled, 3000);
    QTRY_COMPARE_WITH_TIMEOUT(locked.count(), locks, 3000);
    QTRY_COMPARE_WITH_TIMEOUT(unlocked.count(), unlocks, 3000);
    QTRY_COMPARE_WITH_TIMEOUT(bench.panel->isTracing(), tracing, 3000);
    QCOMPARE(bench.button("stopTraceButton")->isEnabled(), tracing);
}

void TestDeviceControlWidget::lostPortDisablesThePanelUntilTheReadEnds()
{
    // The profilometer: the contour instrument's first normal status after the return
    // would end the recording state by itself.
    PanelBench bench{PanelBench::Profilometer};
    bench.sim.setProfileTrace(PanelBench::profileScript(2000, 100, 5));
    QVERIFY(bench.start());
    QTest::mouseClick(bench.button("startTraceButton"), Qt::LeftButton);
    QVERIFY(bench.sim.waitForCommand("CS"));
    QTest::qWait(50);

    bench.sim.dropLink();
    QVERIFY(QTest::qWaitFor([&] { return !bench.panel->isEnabled(); }, 3000));
    QVERIFY(!bench.button("stopTraceButton")->isEnabled());
    QVERIFY(QTest::qWaitFor([&] { return bench.readFinished; }, 3000));

    QSignalSpy identified(&bench.panel->device, &Device::newDeviceType);
    QVERIFY(bench.sim.open());
    QVERIFY(identified.wait(6000));
    QVERIFY(bench.panel->isEnabled());
    QTest::qWait(100);

    // The interrupted read has not been reported finished yet: no second recording.
    QTest::mouseClick(bench.button("startTraceButton"), Qt::LeftButton);
    QTest::qWait(100);
    QCOMPARE(bench.recordings, 1);

    bench.panel->onTraceFinished();
    QTest::mouseClick(bench.button("startTraceButton"), Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([&] { return bench.recordings == 2; }, 1000));
}

void TestDeviceControlWidget::ctrlTurnsProfilometerCalibrationIntoAReset()
{
    PanelBench bench{PanelBench::Profilometer};
    QVERIFY(bench.start());
    QPushButton *calibration = bench.button("calibrationProfilePushButton");
    QCOMPARE(calibration->text(), QStringLiteral("Калибровка"));

    bench.sendKey(QEvent::KeyPress, Qt::Key_Control);
    QCOMPARE(calibration->text(), QStringLiteral("Сброс доп. калибровки"));
    bool dialogSeen = false;
    QTimer::singleShot(100, [&] {
        if (auto *modal = QApplication::activeModalWidget()) {
            dialogSeen = true;
            modal->close();
        }
    });
    QTest::mouseClick(calibration, Qt::LeftButton);
    QVERIFY(bench.sim.waitForCommand("Cr"));
    QVERIFY(!dialogSeen);
    QCOMPARE(bench.commands(), (QList<QByteArray>{"Ke00000", "Cr"}));
    // Where the device handed them to the port (1 ms for the clock).
    QVERIFY(bench.timeOf("Cr") - bench.timeOf("Ke00000") >= 199);

    bench.sendKey(QEvent::KeyRelease, Qt::Key_Control, Qt::ControlModifier);
    QCOMPARE(calibration->text(), QStringLiteral("Калибровка"));
}

void TestDeviceControlWidget::profilometerCalibrationStoresTheReferenceRa_data()
{
    QTest::addColumn<double>("stored");
    QTest::addColumn<double>("typed"); // negative: "Отмена"
    QTest::addColumn<double>("expected");
    QTest::addColumn<QByteArray>("command");

    QTest::newRow("accepted as shown") << 1.08 << 0.0 << 1.08 << QByteArray("Ka01080");
    QTest::newRow("edited") << 1.08 << 2.5 << 2.5 << QByteArray("Ka02500");
    QTest::newRow("a stored 0 becomes the minimum") << 0.0 << 0.0 << 0.001 << QByteArray("Ka00001");
    QTest::newRow("cancelled") << 1.08 << -1.0 << 1.08 << QByteArray();
}

void TestDeviceControlWidget::profilometerCalibrationStoresTheReferenceRa()
{
    QFETCH(double, stored);
    QFETCH(double, typed);
    QFETCH(double, expected);
    QFETCH(QByteArray, command);

    Settings::instance().calibration_Ra_value = stored;
    PanelBench bench{PanelBench::Profilometer};
    QVERIFY(bench.start());
    bench.panel->device.currentParser(); // identified: the calibration can be sent
    const QByteArray fileBefore = TestEnvironment::readFile(Settings::filePath());

    bool answered = false;
    QTimer::singleShot(50, [&] {
        auto *dialog = qobject_cast<ProfileCalibrationDialog *>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        answered = true;
        // Keys in the dialog are the dialog's: the arrow steps its spin box, no axis moves.
        auto *box = dialog->findChild<QDoubleSpinBox *>();
        box->setFocus();
        QTest::keyClick(dialog->windowHandle(), Qt::Key_Up);
        QTest::keyClick(dialog->windowHandle(), Qt::Key_Down);
        if (typed > 0)
            box->setValue(typed);
        for (QPushButton *b : dialog->findChildren<QPushButton *>())
            if (b->text() == (typed < 0 ? QStringLiteral("Отмена") : QStringLiteral("Принять")))
                QTest::mouseClick(b, Qt::LeftButton);
    });
    QTest::mouseClick(bench.button("calibrationProfilePushButton"), Qt::LeftButton);
    QVERIFY(answered);
    QTRY_COMPARE_WITH_TIMEOUT(Settings::instance().calibration_Ra_value, expected, 3000);
    QCOMPARE(savedSettings().calibration_Ra_value, typed < 0 ? stored : expected);
    if (typed < 0) {
        QCOMPARE(TestEnvironment::readFile(Settings::filePath()), fileBefore);
        QCOMPARE(bench.commands(), QList<QByteArray>());
    } else {
        QVERIFY(bench.sim.waitForCommand(command));
        QCOMPARE(bench.commands().first(), command);
    }
    QCOMPARE(bench.countStartingWith("DZ"), 0);
}

ARDENTIX_TEST_MAIN(TestDeviceControlWidget)
#include "tst_devicecontrolwidget.moc"
