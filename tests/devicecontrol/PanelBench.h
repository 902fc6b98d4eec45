#pragma once

#include "ContourParser.h"
#include "ContourTrace.h"
#include "DataProvider.h"
#include "DeviceControlWidget.h"
#include "EventLoop.h"
#include "InstrumentTestSetup.h"
#include "KeyReceiver.h"
#include "ProfileMiniTrace.h"
#include "ProfileTrace.h"
#include "Settings.h"
#include "SimulatedInstrument.h"

#include <QApplication>
#include <QKeyEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest>

#include <functional>
#include <memory>

// The instrument panel as the program shows it: inside a top-level widget named
// "MainWindow", its key receiver installed on the application, talking to a simulated
// instrument. Recordings it starts are read into a trace of the announced type, as the
// profile window does.
class PanelBench : public QObject
{
public:
    enum Instrument { Contour, ContourRoughness, Profilometer, SmallProfilometer };

    static SimulatedInstrument::Kind kindOf(Instrument instrument)
    {
        switch (instrument) {
        case Profilometer:
            return SimulatedInstrument::Profilometer;
        case SmallProfilometer:
            return SimulatedInstrument::SmallProfilometer;
        default:
            return SimulatedInstrument::ContourInstrument;
        }
    }

    static int typeOf(Instrument instrument)
    {
        switch (instrument) {
        case ContourRoughness:
            return CONTOURPROF;
        case Profilometer:
            return PROFILE;
        case SmallProfilometer:
            return PROFILE_MINI;
        default:
            return CONTOUR;
        }
    }

    // Idle packets whose x the parser rejects: between recordings nothing reaches a trace.
    static InstrumentMessages::ContourSample idleSample()
    {
        InstrumentMessages::ContourSample s;
        s.word1 = 1000;
        s.word2 = 500;
        s.word3 = 3000000;
        return s;
    }

    static SimulatedInstrument::ContourTraceScript contourScript(int count, int intervalMs)
    {
        return SimulatedInstrument::rampContourTrace(count, intervalMs);
    }

    static SimulatedInstrument::ProfileTraceScript profileScript(int preliminary, int samples, int intervalMs)
    {
        SimulatedInstrument::ProfileTraceScript script;
        script.density = 400;
        for (int i = 0; i < preliminary; ++i)
            script.preliminary << quint16(0x2101 + 0x101 * (i % 16));
        script.scale = 150000;
        for (int i = 0; i < samples; ++i)
            script.samples << quint16(0x0101 + (i * 37) % 0x7E00);
        script.pointIntervalMs = intervalMs;
        return script;
    }

    // Settings a test wants the panel to start from are set before construction.
    explicit PanelBench(Instrument instrument)
        : instrument(instrument)
        , sim(kindOf(instrument))
    {
        sim.setIdleSample(idleSample());
        sim.setContourTrace(contourScript(40, 3));
        sim.setProfileTrace(profileScript(5, 250, 3));
        Settings::instance().measurement_mode = instrument == ContourRoughness ? 2 : 0;
        Settings::instance().device_type = typeOf(instrument) == PROFILE ? CONTOUR : PROFILE;
        window.setObjectName(QStringLiteral("MainWindow"));
        new QVBoxLayout(&window);
    }

    ~PanelBench() override
    {
        if (panel)
            qApp->removeEventFilter(receiver);
        provider.reset();
        trace.reset();
    }

    // Opens the instrument, builds the window and waits until the instrument is identified
    // and set up: its parser takes data packets and it has reported its status.
    bool start()
    {
        if (!sim.open())
            return false;
        panel = new DeviceControlWidget(&window, sim.portLister());
        sim.recordSendsOf(&panel->device);
        window.layout()->addWidget(panel);
        receiver = panel->setupKeyMap();
        if (onPanelBuilt)
            onPanelBuilt();
        qApp->installEventFilter(receiver);
        connect(panel, &DeviceControlWidget::newTrace, this, &PanelBench::onNewTrace);
        QSignalSpy identified(&panel->device, &Device::newDeviceType);
        window.show();
        if (!QTest::qWaitForWindowActive(&window))
            return false;
        if (!identified.wait(10000) || identified.first().first().toInt() != typeOf(instrument))
            return false;
        if (!runUntil([&] { return panel->device.isSetUp(); }, 10000))
            return false;
        // The set-up after identification ("CM" … speed) may still be on its way on a busy
        // machine: what follows the clear must be the test's own commands only.
        if (!runUntil([&] { return setupReceived(); }, 10000))
            return false;
        sim.clearReceived();
        return true;
    }

    bool setupReceived() const
    {
        bool sawSetup = false;
        for (const SimulatedInstrument::Command &c : sim.commands()) {
            if (c.bytes == "CM")
                sawSetup = true;
            else if (sawSetup && (c.bytes.startsWith("PS") || c.bytes.startsWith("SX")))
                return true;
        }
        return false;
    }

    void onNewTrace(DataProvider *p, E_ANALYSIS_TYPE type)
    {
        ++recordings;
        lastType = type;
        readFinished = false;
        provider.reset(p);
        switch (type) {
        case PROFILE:
        case ADDITIONAL_TRACE:
            trace.reset(new ProfileTrace);
            break;
        case PROFILE_MINI:
            trace.reset(new ProfileMiniTrace);
            break;
        default:
            trace.reset(new ContourTrace(type));
            break;
        }
        connect(p, &DataProvider::dataReadFinished, this, [this] {
            readFinished = true;
            if (reportsReadEnd)
                panel->onTraceFinished();
        });
        p->readData(trace.get());
    }

    template <typename T>
    T *child(const char *name) const
    {
        return panel->findChild<T *>(QLatin1String(name));
    }
    QPushButton *button(const char *name) const { return child<QPushButton>(name); }

    // Commands received (keep-alive "CT" left out), from index `from` on.
    QList<QByteArray> commands(int from = 0) const
    {
        QList<QByteArray> texts;
        const QList<SimulatedInstrument::Command> all = sim.commands();
        for (int i = from; i < all.size(); ++i)
            if (all.at(i).bytes != "CT")
                texts << all.at(i).bytes;
        return texts;
    }
    int count(const QByteArray &command) const { return commands().count(command); }
    int countStartingWith(const QByteArray &prefix) const
    {
        int n = 0;
        for (const QByteArray &c : commands())
            n += c.startsWith(prefix) ? 1 : 0;
        return n;
    }
    // Time the panel's device sent the first command equal to `command` (since the last
    // clear); -1 when it has not.
    qint64 timeOf(const QByteArray &command) const { return sim.sentAt(command); }

    void sendPacket(quint8 alarm, quint8 status = 0)
    {
        InstrumentMessages::ContourSample s = idleSample();
        s.alarm = alarm;
        s.status = status;
        // The idle reports repeat it, so that nothing changes back behind the test's back.
        sim.setIdleSample(s);
        sim.write(InstrumentMessages::dataPacket(s));
    }

    QWindow *windowHandle() { return window.windowHandle(); }

    // A key event as the platform delivers it to the main window's window object. For a
    // modifier key the platform gives the modifiers before the event; QKeyEvent turns
    // them into those after it.
    void sendKey(QEvent::Type type, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
                 bool autoRepeat = false, const QString &text = QString())
    {
        sendKeyTo(windowHandle(), type, key, modifiers, autoRepeat, text);
    }
    static void sendKeyTo(QObject *target, QEvent::Type type, int key,
                          Qt::KeyboardModifiers modifiers = Qt::NoModifier, bool autoRepeat = false,
                          const QString &text = QString())
    {
        QKeyEvent event(type, key, modifiers, text, autoRepeat);
        QCoreApplication::sendEvent(target, &event);
    }
    // Press and release, as one stroke of the key.
    void strokeKey(int key)
    {
        sendKey(QEvent::KeyPress, key);
        sendKey(QEvent::KeyRelease, key);
    }

    // Runs once the panel exists, before the instrument is identified.
    std::function<void()> onPanelBuilt;
    // Tells the panel when a read has ended, as the profile window does.
    bool reportsReadEnd = false;

    Instrument instrument;
    SimulatedInstrument sim;
    QWidget window;
    DeviceControlWidget *panel = nullptr;
    KeyReceiver *receiver = nullptr;
    int recordings = 0;
    int lastType = -1;
    bool readFinished = false;
    std::unique_ptr<DataProvider> provider;
    std::unique_ptr<AbstractTrace> trace;
};
