#pragma once

#include "Device.h"
#include "DeviceParameters.h"
#include "KeyReceiver.h"
#include "Types.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class DataProvider;
class DeviceSignalMediator;
class Loader;
class QAbstractButton;
class QGraphicsOpacityEffect;
class QPropertyAnimation;
class QTimer;

namespace Ui {
class DeviceControlWidget;
}

// The operator's panel of the instrument. It owns the program's one Device: the link lives
// and dies with the panel. From here the axes are jogged, speed, cut-off and trace length
// chosen, recordings started and stopped, the probe calibrated and the centre of a circle
// searched; the Device's reports set which controls are usable.
//
// A recording leaves the panel as newTrace(provider, type); its receiver reads the trace
// from the provider and calls onTraceFinished when the read has ended.
class DeviceControlWidget : public QWidget
{
    Q_OBJECT
public:
    // The Device's port search lists ports through portLister and opens them with portOpener.
    explicit DeviceControlWidget(QWidget *parent = nullptr,
                                 DevicePort::PortLister portLister = &DevicePort::systemPorts,
                                 DevicePort::PortOpener portOpener = &DevicePort::openSystemPort);
    ~DeviceControlWidget() override;

    // Lets the dialogs reach the Device through the mediator.
    void connectMediator(DeviceSignalMediator *mediator);
    // Builds the key map and places the jog buttons by "device/alternative_managment";
    // returns the receiver to install on the application.
    Q_INVOKABLE KeyReceiver *setupKeyMap();
    Q_INVOKABLE void applyPressingPower(int needlePressing, int pressingPower);
    // The read of a recorded trace has ended (or found no points).
    Q_INVOKABLE void onTraceFinished();
    Q_INVOKABLE void setFilterIndex(int index);

    // A recording started from this panel is under way.
    bool isTracing() const { return tracing; }
    // The next Start runs the calibration the instrument asked for.
    bool isCalibrationPending() const { return calibrationPending; }
    // The progress dialog opened last while it is open; null otherwise.
    Loader *activeLoader() const;

private:
    Ui::DeviceControlWidget *ui;

public:
    Device device;

public slots:
    void onNewDeviceType(int type);
    void onPressingPowerChanged(E_NEEDLE_PRESSING needlePressing, int pressingPower);
    void onMMPerRotationChanged(double value);
    void onMeasuremenModeChanged(DeviceParameters::E_MEASUREMENT_MODE mode);
    void setEnableAdditionalTraceButton(bool enabled);
    void onCalibPushButtonPressed();
    void onFindMinMaxPosition();
    void onOpenLoader(QString name);

signals:
    // p: a new provider on the panel's Device, owned by the receiver from now on.
    void newTrace(DataProvider *p, E_ANALYSIS_TYPE type);
    void lockButtons();
    void unlockButtons();
    void setStatusProgressBar(int status, QString statusName);

private:
    void connectSignals();
    void connectJogButton(QAbstractButton *button, const QString &iconName, void (Device::*move)(int),
                          int speed);
    void updateInterface();
    void setProfileControlsVisible(bool visible);
    void setContourControlsVisible(bool visible);
    void enableControls();
    void disableControls();
    // Start and the additional trace wait for the instrument's set-up: these take the
    // state the panel gives them and show it once the instrument is set up.
    void setStartEnabled(bool enabled);
    void setAdditionalTraceEnabled(bool enabled);
    void onSetUpChanged();
    // The port is open but the instrument not yet set up: no start may reach it.
    bool awaitingSetUp() const;

    void onCtrlStateChanged(bool pressed);
    void onSpeedChanged(int index);
    void onSpeedIndexChanged(int index);
    void onTraceLengthChanged(int value);
    void onDeviceOpened();
    void onDeviceLost();

    void onStartTraceReleased();
    // restartMacro: false for the record step of the running macro.
    void requestStart(bool restartMacro);
    // record: false when the macro this start ran records by itself.
    void applyFilterStep(bool record);
    void applyTraceLengthStep(bool record);
    void startTraceNow(bool record);
    void onAdditionalTraceReleased();
    // A start while the last recording is still being stopped waits until it has been:
    // started between the commands of its stop sequence, the new recording would be
    // stopped by the rest; started before the window has read the last trace, it would
    // make the window drop that trace, and the end of that read would unlock the panel
    // while the new one records. True when the start is held.
    bool holdUntilStopped(std::function<void()> start);
    bool lastRecordingEnding() const;
    void releaseHeldStart();
    void beginRecording(E_ANALYSIS_TYPE type);
    void onStopTraceReleased();

    void onInstrumentStartPressed();
    void onInstrumentStopPressed();
    void onDeviceIdle();
    void onPrepareTrace();
    void onNeedCalibration();
    void onBarValue(int level);
    // The bar shows the last level once a frame at most: levels come with every packet,
    // thousands a second, and a bar painted for each would hold up the event loop.
    void showLevel();
    // What a level still waiting for its frame would leave the bar at, shown now: for
    // the handlers that set the bar's maximum themselves.
    void flushLevel();
    void onNewDeviceTypeDetected(int type);

    void onContourCalibrationReleased();
    void calibrateProfilometer();
    void runLoader(const QString &name);
    void onLoaderCanceled();

    void showWarning(const QString &text);
    void fadeOutWarning();

    bool tracing = false;
    bool calibrationPending = false;
    QGraphicsOpacityEffect *warningEffect = nullptr;
    QPropertyAnimation *warningAnimation = nullptr;
    KeyReceiver *keyReceiver = nullptr;
    QPointer<Loader> m_activeLoader;
    // The last level and the highest so far, while they wait for the bar's next frame.
    int m_level = 0;
    int m_levelMaximum = 1;
    bool m_levelPending = false;
    QTimer *m_levelFrame = nullptr;
    bool m_startWanted = true;
    bool m_additionalTraceWanted = false;
    // A recording started here whose trace the window has not finished reading.
    bool m_readPending = false;
    // The start that waits for the last recording to end; empty when none waits.
    std::function<void()> m_heldStart;
};
