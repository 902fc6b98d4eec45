/*
 * Front panel of the measuring instrument. It owns the Device and turns button presses, keys and
 * the instrument's own buttons into device commands; the device's status reports come back as the
 * enabled state of the controls. Start runs as a chain: speed, then filter, then trace length,
 * each sent once the previous command has gone to the port, and only then the recording or a
 * pending calibration. A start that comes while the last recording is still stopping or being read
 * is held, and released when that ends. Start and Additional trace keep two things apart: what the
 * panel wants, and whether the device's set-up is finished.
 */
#include "DeviceControlWidget.h"

#include "DeviceDataProvider.h"
#include "DeviceSignalMediator.h"
#include "KeyReceiver.h"
#include "Loader.h"
#include "MacroCommand.h"
#include "MacroFiles.h"
#include "ProfileCalibrationDialog.h"
#include "Settings.h"
#include "ui_DeviceControlWidget.h"

#include <QGraphicsOpacityEffect>
#include <QPropertyAnimation>
#include <QTimer>

#include <algorithm>
#include <utility>

namespace {

const QString noMacro = QStringLiteral("Нет макроса");

constexpr int startStepInterval = 10;  // ms between speed, filter, length and start
constexpr int levelFrameMs = 16; // the bar is painted at most once a frame
constexpr int warningShowMs = 2000;
constexpr int warningFadeMs = 1000;

// Traverse speed indexes and the longest trace each allows.
constexpr int slowestSpeed = 0;
constexpr int slowSpeed = 1;
constexpr int fullLengthSpeed = 2;
// Worked example: at speed index 0 a length of 15 is cut to 10, and at index 1 a length of 25 is
// cut to 20; index 2 has no limit here.
constexpr int slowestSpeedMaxLength = 10;
constexpr int slowSpeedMaxLength = 20;

bool isProfilometer(int type)
{
    return type == PROFILE || type == PROFILE_MINI;
}

bool isContourInstrument(int type)
{
    return type == CONTOUR || type == CONTOURPROF;
}

// The icons come from this library's resources, which is why initResources runs before the UI is
// built.
QIcon icon(const QString &name)
{
    return QIcon(QStringLiteral(":/icons/icons/") + name);
}

} // namespace

// The icons live in this library; a static library's resources are registered by hand
// (and outside any namespace).
static void initResources()
{
    // The flag makes the registration run once, however many panels are created.
    static bool done = false;
    if (!done) {
        Q_INIT_RESOURCE(devicecontrol);
        done = true;
    }
}

DeviceControlWidget::DeviceControlWidget(QWidget *parent, DevicePort::PortLister portLister,
                                         DevicePort::PortOpener portOpener)
    : QWidget(parent)
    , ui((initResources(), new Ui::DeviceControlWidget))
    , device(std::move(portLister), std::move(portOpener))
{
    ui->setupUi(this);
    const Settings &settings = Settings::instance();

    // The range is 0..1 until an instrument type is known; onNewDeviceTypeDetected sets the real
    // maximum.
    ui->progressBar->setRange(0, 1);
    ui->stopTraceButton->setEnabled(false);
    // A single-shot timer of one frame that paces the level bar, see onBarValue.
    m_levelFrame = new QTimer(this);
    m_levelFrame->setSingleShot(true);
    m_levelFrame->setInterval(levelFrameMs);

    ui->speedComboBox->clear();
    for (auto it = speedNames.cbegin(); it != speedNames.cend(); ++it)
        ui->speedComboBox->addItem(it.value(), it.key());
    ui->speedComboBox->setCurrentIndex(settings.current_speed);

    ui->filterComboBox->setCurrentIndex(settings.spinbox_filter_length_index);
    ui->traceLengthSpinBox->setValue(settings.trace_length);

    // No instrument is set up yet: Start shows once one is.
    setStartEnabled(true);
    setAdditionalTraceEnabled(false);
    ui->warningMessageLabel->clear();
    ui->calibrationProfilePushButton->hide();

    // Contour calibration is off in modes 2 and 3, and the centre finder is off in every mode but
    // 0, as enableControls applies later.
    if (settings.measurement_mode == 2 || settings.measurement_mode == 3)
        ui->calibrationContourPushButton->setEnabled(false);
    if (settings.measurement_mode != 0)
        ui->autoMinMaxPositionFinderButton->setEnabled(false);
    if (settings.test_sensor_mode)
        setAdditionalTraceEnabled(false);

    keyReceiver = new KeyReceiver(this);

    updateInterface();
    // Last: the values set above reach neither the instrument nor the handlers.
    connectSignals();
}

DeviceControlWidget::~DeviceControlWidget()
{
    delete ui;
}

// The speed combo feeds two handlers. One stores the index and trims the length; the other sends
// the speed to the device. The second uses the device as its context object, so it is dropped if
// the device is destroyed first.
void DeviceControlWidget::connectSignals()
{
    connect(keyReceiver, &KeyReceiver::ctrlStateChanged, this, &DeviceControlWidget::onCtrlStateChanged);
    connect(ui->speedComboBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &DeviceControlWidget::onSpeedChanged);
    connect(&device, &Device::deviceOpened, this, &DeviceControlWidget::onDeviceOpened);
    connect(&device, &Device::deviceLost, this, &DeviceControlWidget::onDeviceLost);
    connect(ui->speedComboBox, QOverload<int>::of(&QComboBox::currentIndexChanged), &device,
            [this](int index) { onSpeedIndexChanged(index); });
    connect(ui->additionalTracePushButton, &QPushButton::released, this,
            &DeviceControlWidget::onAdditionalTraceReleased);
    connect(ui->startTraceButton, &QPushButton::released, this, &DeviceControlWidget::onStartTraceReleased);
    connect(&device, &Device::pushButtonStartTrace, this, &DeviceControlWidget::onInstrumentStartPressed);
    connect(ui->stopTraceButton, &QPushButton::released, this, &DeviceControlWidget::onStopTraceReleased);
    connect(&device, &Device::pushButtonStopTrace, this, &DeviceControlWidget::onInstrumentStopPressed);
    connect(&device, &Device::crashDevice, this, &DeviceControlWidget::onDeviceIdle);
    connect(&device, &Device::normalStatus, this, &DeviceControlWidget::onDeviceIdle);
    connect(&device, &Device::prepareTrace, this, &DeviceControlWidget::onPrepareTrace);
    connect(&device, &Device::needCalibration, this, &DeviceControlWidget::onNeedCalibration);

    // Each jog button drives its axis at +1 or -1 while pressed and sends 0 on release.
    connectJogButton(ui->xplusButton, QStringLiteral("Spine_right"), &Device::moveX, 1);
    connectJogButton(ui->xminusButton, QStringLiteral("Spine_left"), &Device::moveX, -1);
    connectJogButton(ui->yplusButton, QStringLiteral("table_fwd"), &Device::moveTable, 1);
    connectJogButton(ui->yminusButton, QStringLiteral("table_back"), &Device::moveTable, -1);
    connectJogButton(ui->zplusButton, QStringLiteral("kontur_up"), &Device::moveConsole, 1);
    connectJogButton(ui->zminusButton, QStringLiteral("kontur_down"), &Device::moveConsole, -1);

    connect(ui->autoMinMaxPositionFinderButton, &QPushButton::pressed, this,
            &DeviceControlWidget::onFindMinMaxPosition);
    connect(ui->filterComboBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &DeviceControlWidget::setFilterIndex);
    connect(ui->traceLengthSpinBox, QOverload<int>::of(&QSpinBox::valueChanged), this,
            &DeviceControlWidget::onTraceLengthChanged);
    connect(ui->calibrationContourPushButton, &QPushButton::released, this,
            &DeviceControlWidget::onContourCalibrationReleased);
    connect(ui->calibrationProfilePushButton, &QPushButton::released, this,
            &DeviceControlWidget::onCalibPushButtonPressed);
    connect(&device, &Device::setBarValue, this, &DeviceControlWidget::onBarValue);
    connect(m_levelFrame, &QTimer::timeout, this, &DeviceControlWidget::showLevel);
    connect(&device, &Device::newDeviceType, this, &DeviceControlWidget::onNewDeviceTypeDetected);
    connect(&device, &Device::openLoader, this, &DeviceControlWidget::onOpenLoader);
    connect(&device, &Device::setStatusProgressBar, this, &DeviceControlWidget::setStatusProgressBar);
    connect(&device, &Device::setUpChanged, this, &DeviceControlWidget::onSetUpChanged);
    connect(&device, &Device::stopSequenceEnded, this, &DeviceControlWidget::releaseHeldStart);
}

// Pressed shows the red icon and starts the move; released shows the black icon and stops it with
// speed 0.
void DeviceControlWidget::connectJogButton(QAbstractButton *button, const QString &iconName,
                                           void (Device::*move)(int), int speed)
{
    connect(button, &QAbstractButton::pressed, this, [this, button, iconName, move, speed] {
        button->setIcon(icon(iconName + QStringLiteral("_red.png")));
        (device.*move)(speed);
    });
    connect(button, &QAbstractButton::released, this, [this, button, iconName, move] {
        button->setIcon(icon(iconName + QStringLiteral("_black.png")));
        (device.*move)(0);
    });
}

void DeviceControlWidget::connectMediator(DeviceSignalMediator *mediator)
{
    mediator->setDevice(&device);
}

KeyReceiver *DeviceControlWidget::setupKeyMap()
{
    QMap<int, QAbstractButton *> map{
        {Qt::Key_Left, ui->xminusButton},
        {Qt::Key_Right, ui->xplusButton},
        {Qt::Key_Space, ui->stopTraceButton},
        {Qt::Key_Return, ui->startTraceButton},
    };
    // The pair beside the centre finder always answers Up and Down, the outer pair
    // Page Up and Page Down.
    const bool alternative = Settings::instance().alternative_managment;
    QAbstractButton *upper = alternative ? ui->yplusButton : ui->zplusButton;
    QAbstractButton *lower = alternative ? ui->yminusButton : ui->zminusButton;
    QAbstractButton *outerUpper = alternative ? ui->zplusButton : ui->yplusButton;
    QAbstractButton *outerLower = alternative ? ui->zminusButton : ui->yminusButton;
    QGridLayout *grid = ui->jogGridLayout;
    // The four buttons are taken out of the grid and put back at fixed cells, so a second call
    // places them again instead of adding them twice.
    for (QAbstractButton *button : {upper, lower, outerUpper, outerLower})
        grid->removeWidget(button);
    grid->addWidget(upper, 1, 1);
    grid->addWidget(lower, 3, 1);
    grid->addWidget(outerUpper, 1, 5);
    grid->addWidget(outerLower, 3, 5);
    map.insert(Qt::Key_Up, upper);
    map.insert(Qt::Key_Down, lower);
    map.insert(Qt::Key_PageUp, outerUpper);
    map.insert(Qt::Key_PageDown, outerLower);

    keyReceiver->setKeyMap(map);
    return keyReceiver;
}

void DeviceControlWidget::applyPressingPower(int needlePressing, int pressingPower)
{
    device.changePressingPower(needlePressing, pressingPower);
}

// Called once the trace has been read. It clears both recording flags and then lets a held start
// go, which lastRecordingEnding allows unless the device is still stopping.
void DeviceControlWidget::onTraceFinished()
{
    tracing = false;
    m_readPending = false;
    enableControls();
    ui->stopTraceButton->setEnabled(false);
    releaseHeldStart();
}

Loader *DeviceControlWidget::activeLoader() const
{
    return m_activeLoader;
}

// setCurrentIndex with the index the combo already shows emits nothing, so a change that came from
// the combo does not loop back here.
void DeviceControlWidget::setFilterIndex(int index)
{
    Settings &settings = Settings::instance();
    settings.spinbox_filter_length_index = index;
    device.setFilterLengthIndex(index);
    settings.save();
    ui->filterComboBox->setCurrentIndex(index);
}

// Slots.

void DeviceControlWidget::onNewDeviceType(int type)
{
    device.setDeviceType(type);
    flushLevel();
    ui->progressBar->setMaximum(1);
}

void DeviceControlWidget::onPressingPowerChanged(E_NEEDLE_PRESSING needlePressing, int pressingPower)
{
    device.changePressingPower(needlePressing, pressingPower);
}

void DeviceControlWidget::onMMPerRotationChanged(double value)
{
    device.setMmPerRotation(value);
}

// Only contour and roughness modes allow contour calibration and the centre finder.
void DeviceControlWidget::onMeasuremenModeChanged(DeviceParameters::E_MEASUREMENT_MODE mode)
{
    const bool canCalibrate = mode == DeviceParameters::CONTOUR_MODE || mode == DeviceParameters::ROUGHNESS_MODE;
    ui->calibrationContourPushButton->setEnabled(canCalibrate);
    ui->autoMinMaxPositionFinderButton->setEnabled(canCalibrate);
}

// In test sensor mode the button keeps its current state.
void DeviceControlWidget::setEnableAdditionalTraceButton(bool enabled)
{
    if (Settings::instance().test_sensor_mode)
        return;
    setAdditionalTraceEnabled(enabled);
}

// With Ctrl held, when the button reads "Сброс доп. калибровки", the device runs its contour
// calibration; otherwise the profilometer calibration dialog opens.
void DeviceControlWidget::onCalibPushButtonPressed()
{
    if (keyReceiver->ctrlPressed)
        device.startContourCalibration();
    else
        calibrateProfilometer();
}

void DeviceControlWidget::onFindMinMaxPosition()
{
    device.autoMaxCalib();
}

void DeviceControlWidget::onOpenLoader(QString name)
{
    // Later: the Device's signal returns before the modal run begins.
    QMetaObject::invokeMethod(this, [this, name] { runLoader(name); }, Qt::QueuedConnection);
}

// Layout and enabled state.

void DeviceControlWidget::updateInterface()
{
    // A profilometer shows the length, filter and profile buttons and hides the jog and contour
    // controls; any other type shows the opposite set.
    const bool profilometer = isProfilometer(device.type());
    setProfileControlsVisible(profilometer);
    setContourControlsVisible(!profilometer);
}

void DeviceControlWidget::setProfileControlsVisible(bool visible)
{
    for (QWidget *w : std::initializer_list<QWidget *>{ui->traceLengthSpinBox, ui->traceLengthLabel,
                                                        ui->filterComboBox, ui->filterLabel,
                                                        ui->additionalTracePushButton,
                                                        ui->calibrationProfilePushButton})
        w->setVisible(visible);
}

void DeviceControlWidget::setContourControlsVisible(bool visible)
{
    for (QWidget *w : std::initializer_list<QWidget *>{ui->xplusButton, ui->xminusButton, ui->yplusButton,
                                                        ui->yminusButton, ui->zplusButton, ui->zminusButton,
                                                        ui->autoMinMaxPositionFinderButton,
                                                        ui->calibrationContourPushButton})
        w->setVisible(visible);
}

// setStartEnabled(false) also clears the wanted flag, so a set-up finishing during a recording
// does not bring Start back.
void DeviceControlWidget::disableControls()
{
    setStartEnabled(false);
    setAdditionalTraceEnabled(false);
    for (QWidget *w : std::initializer_list<QWidget *>{
             ui->xplusButton, ui->xminusButton, ui->yplusButton, ui->yminusButton, ui->zplusButton,
             ui->zminusButton, ui->autoMinMaxPositionFinderButton, ui->stopTraceButton, ui->traceLengthSpinBox,
             ui->traceLengthLabel, ui->filterComboBox, ui->filterLabel, ui->calibrationContourPushButton,
             ui->calibrationProfilePushButton})
        w->setEnabled(false);
    // The contour instrument's speed stays changeable while it records.
    if (isProfilometer(device.type())) {
        ui->speedComboBox->setEnabled(false);
        ui->speedLabel->setEnabled(false);
    }
}

// Start and Additional trace go through their setters, so they stay grey until the set-up is done.
// The stop button is enabled here too, and callers that end a recording disable it again right
// after. The centre finder is on only in mode 0, contour calibration in modes 0 and 1.
void DeviceControlWidget::enableControls()
{
    const Settings &settings = Settings::instance();
    setStartEnabled(true);
    for (QWidget *w : std::initializer_list<QWidget *>{
             ui->xplusButton, ui->xminusButton, ui->yplusButton, ui->yminusButton, ui->zplusButton,
             ui->zminusButton, ui->stopTraceButton, ui->traceLengthSpinBox, ui->traceLengthLabel,
             ui->filterComboBox, ui->filterLabel, ui->speedComboBox, ui->speedLabel,
             ui->calibrationProfilePushButton})
        w->setEnabled(true);
    setAdditionalTraceEnabled(!settings.test_sensor_mode);
    ui->autoMinMaxPositionFinderButton->setEnabled(settings.measurement_mode == 0);
    ui->calibrationContourPushButton->setEnabled(settings.measurement_mode == 0 || settings.measurement_mode == 1);
}

// Example: setStartEnabled(true) before the set-up leaves the button grey, and onSetUpChanged
// enables it when the set-up ends.
void DeviceControlWidget::setStartEnabled(bool enabled)
{
    m_startWanted = enabled;
    ui->startTraceButton->setEnabled(enabled && device.isSetUp());
}

void DeviceControlWidget::setAdditionalTraceEnabled(bool enabled)
{
    m_additionalTraceWanted = enabled;
    ui->additionalTracePushButton->setEnabled(enabled && device.isSetUp());
}

void DeviceControlWidget::onSetUpChanged()
{
    setStartEnabled(m_startWanted);
    setAdditionalTraceEnabled(m_additionalTraceWanted);
}

// False whenever no port is open.
bool DeviceControlWidget::awaitingSetUp() const
{
    return device.isPortOpen() && !device.isSetUp();
}

// Settings controls.

void DeviceControlWidget::onCtrlStateChanged(bool pressed)
{
    ui->calibrationProfilePushButton->setText(pressed ? QStringLiteral("Сброс доп. калибровки")
                                                      : QStringLiteral("Калибровка"));
}

// Stores the speed, then trims a trace length that is too long for it and warns. Worked example:
// index 1 with length 30 sets 20. Setting the length fires onTraceLengthChanged, which asks for no
// speed change at 20 with index 1, so the two handlers do not loop.
void DeviceControlWidget::onSpeedChanged(int index)
{
    Settings &settings = Settings::instance();
    settings.current_speed = index;
    settings.save();
    const int length = ui->traceLengthSpinBox->value();
    int allowed = 0;
    if (index == slowestSpeed && length > slowestSpeedMaxLength)
        allowed = slowestSpeedMaxLength;
    else if (index == slowSpeed && length > slowSpeedMaxLength)
        allowed = slowSpeedMaxLength;
    if (allowed == 0)
        return;
    ui->traceLengthSpinBox->setValue(allowed);
    showWarning(QStringLiteral("Длина трассы была изменена"));
}

void DeviceControlWidget::onSpeedIndexChanged(int index)
{
    device.setSpeed(index);
    ui->speedComboBox->clearFocus();
}

// The reverse of onSpeedChanged: a length beyond the current speed's limit raises the speed.
// Worked example: length 25 at index 0 or 1 moves to index 2; length 15 at index 0 moves to index
// 1; length 15 at index 1 changes nothing.
void DeviceControlWidget::onTraceLengthChanged(int value)
{
    Settings &settings = Settings::instance();
    settings.trace_length = value;
    device.setTraceLength(value);
    settings.save();
    const int speed = ui->speedComboBox->currentIndex();
    int required = -1;
    if (value > slowSpeedMaxLength && (speed == slowestSpeed || speed == slowSpeed))
        required = fullLengthSpeed;
    else if (value > slowestSpeedMaxLength && speed == slowestSpeed)
        required = slowSpeed;
    if (required < 0)
        return;
    ui->speedComboBox->setCurrentIndex(required);
    showWarning(QStringLiteral("Скорость была изменена"));
}

void DeviceControlWidget::onDeviceOpened()
{
    // Speed index 0 goes to the device on every opening, whatever the combo shows; the combo
    // itself is not changed.
    device.setSpeed(0);
    setEnabled(true);
}

void DeviceControlWidget::onDeviceLost()
{
    setEnabled(false);
    // Asked of the instrument that has gone, not of the one that may come back.
    m_heldStart = nullptr;
}

// Recording.

void DeviceControlWidget::onStartTraceReleased()
{
    // A start that the running macro's record step asked for must not restart that macro:
    // it would ask again at the same step, for ever.
    requestStart(!device.isMacroStartRequest());
}

void DeviceControlWidget::requestStart(bool restartMacro)
{
    // Return and the instrument's key reach here with the button disabled: a start before
    // the set-up is complete would lose the recording, and its commands would mix with
    // the set-up's.
    if (awaitingSetUp())
        return;
    // The whole chain waits: its settings would go out between the "CC"s as well.
    if (holdUntilStopped([this, restartMacro] { requestStart(restartMacro); }))
        return;
    // noMacro's text in current_macross means no macro is chosen.
    const QString macro = Settings::instance().current_macross;
    bool record = true;
    if (macro != noMacro && isContourInstrument(device.type()) && restartMacro) {
        // The editor's limit: a longer file would be read and stepped through on this
        // thread for seconds. It is refused, and the operator told, at its first step past it.
        const QList<MacroStep> steps = loadMacro(macro, nullptr, maxMacroSteps);
        // A macro with a record step records where its moves have taken the probe: a
        // recording started now would run while it moves, and its x would end the moves.
        for (const MacroStep &step : steps)
            record = record && step.type != MacroCommand::RecordTrace;
        // A macro runs only on a contour instrument, and only when restartMacro is set.
        device.runMacros(steps);
    }
    // This is the first step of the chain; applyFilterStep and applyTraceLengthStep follow through
    // afterSent.
    device.setSpeed(ui->speedComboBox->currentIndex());
    // Each step follows the one before once its command has gone to the port: a write
    // held up on a busy machine keeps the steps apart all the same.
    device.afterSent(startStepInterval, this, [this, record] { applyFilterStep(record); });
}

void DeviceControlWidget::applyFilterStep(bool record)
{
    device.setFilterLengthIndex(ui->filterComboBox->currentIndex());
    device.afterSent(startStepInterval, this, [this, record] { applyTraceLengthStep(record); });
}

void DeviceControlWidget::applyTraceLengthStep(bool record)
{
    device.setTraceLength(ui->traceLengthSpinBox->value());
    device.afterSent(startStepInterval, this, [this, record] { startTraceNow(record); });
}

// Reached at the end of the chain. A pending calibration takes the place of the recording: it runs
// once, the button goes back to "Трасса" and the flag is cleared. With record false, or a
// recording already running, nothing starts.
void DeviceControlWidget::startTraceNow(bool record)
{
    // The port was lost and found again while the chain ran.
    if (awaitingSetUp())
        return;
    if (calibrationPending) {
        device.calibration();
        ui->startTraceButton->setText(QStringLiteral("Трасса"));
        calibrationPending = false;
        return;
    }
    if (record && !tracing && device.isSetUp())
        beginRecording(device.type());
}

// Unlike Start, the three settings go out at once without the afterSent chain, no macro runs, and
// the recording is typed ADDITIONAL_TRACE.
void DeviceControlWidget::onAdditionalTraceReleased()
{
    if (awaitingSetUp())
        return;
    if (holdUntilStopped([this] { onAdditionalTraceReleased(); }))
        return;
    device.setSpeed(ui->speedComboBox->currentIndex());
    device.setFilterLengthIndex(ui->filterComboBox->currentIndex());
    device.setTraceLength(ui->traceLengthSpinBox->value());
    if (!tracing && device.isSetUp())
        beginRecording(ADDITIONAL_TRACE);
}

// Returns true when the caller must stop: either this start is now held, or an earlier one already
// was and this one is dropped.
bool DeviceControlWidget::holdUntilStopped(std::function<void()> start)
{
    if (!lastRecordingEnding())
        return false;
    // One start is enough: a second press while it waits would start no second recording.
    if (!m_heldStart)
        m_heldStart = std::move(start);
    return true;
}

bool DeviceControlWidget::lastRecordingEnding() const
{
    // Stopped on the instrument, the trace not yet read. (While it still records, a start
    // resends the settings and records nothing, or runs the calibration asked for.)
    return device.isStopping() || (m_readPending && !tracing && !device.isTracing());
}

// Called on stopSequenceEnded and at the end of onTraceFinished; whichever comes when nothing is
// ending any more sends the held start. std::exchange empties m_heldStart before the callback
// runs, so the callback can hold a new start of its own.
void DeviceControlWidget::releaseHeldStart()
{
    if (!m_heldStart || lastRecordingEnding())
        return;
    // Later, as the chain's own steps follow each other: once the last command has gone
    // to the port, and outside the window's handling of the read that has just ended.
    device.afterSent(startStepInterval, this, std::exchange(m_heldStart, nullptr));
}

// The controls go off and the buttons lock before startTrace. tracing is cleared on stop,
// m_readPending only once the trace has been read. The new DeviceDataProvider is handed on through
// newTrace, and this widget keeps no pointer to it.
void DeviceControlWidget::beginRecording(E_ANALYSIS_TYPE type)
{
    disableControls();
    emit lockButtons();
    tracing = true;
    m_readPending = true;
    device.startTrace();
    ui->stopTraceButton->setEnabled(true);
    emit newTrace(new DeviceDataProvider(&device), type);
}

void DeviceControlWidget::onStopTraceReleased()
{
    if (!tracing || !device.isPortOpen())
        return;
    tracing = false;
    // A contour instrument gets its controls back at once. A profilometer's controls come back
    // through onTraceFinished or through the device's idle reports.
    if (isContourInstrument(device.type())) {
        enableControls();
        emit unlockButtons();
    }
    ui->stopTraceButton->setEnabled(false);
    device.stopTrace();
}

// The Device's reports.

void DeviceControlWidget::onInstrumentStartPressed()
{
    // Emitting the signal, unlike click(), reaches onStartTraceReleased even while the button is
    // disabled.
    emit ui->startTraceButton->released();
}

void DeviceControlWidget::onInstrumentStopPressed()
{
    // click() does nothing on a disabled stop button, so the controls below are enabled again
    // whether or not a stop was sent.
    ui->stopTraceButton->click();
    enableControls();
    emit unlockButtons();
    ui->stopTraceButton->setEnabled(false);
}

void DeviceControlWidget::onDeviceIdle()
{
    tracing = false;
    enableControls();
    emit unlockButtons();
    ui->stopTraceButton->setEnabled(false);
}

void DeviceControlWidget::onPrepareTrace()
{
    // Ignored during a recording this panel started, whose controls are already off.
    if (tracing)
        return;
    disableControls();
    emit lockButtons();
}

void DeviceControlWidget::onNeedCalibration()
{
    tracing = false;
    enableControls();
    emit unlockButtons();
    ui->stopTraceButton->setEnabled(false);
    // The relabelled Start makes the next start chain run the calibration in startTraceNow instead
    // of recording.
    ui->startTraceButton->setText(QStringLiteral("Калибровка"));
    calibrationPending = true;
}

void DeviceControlWidget::onBarValue(int level)
{
    // While a level waits, the maximum only grows. Example: levels 300 and then 200 arriving
    // within one frame show 200 against a maximum of at least 300.
    const int maximum = m_levelPending ? m_levelMaximum : ui->progressBar->maximum();
    m_levelMaximum = std::max(maximum, level);
    m_level = level;
    m_levelPending = true;
    // A level after a quiet frame shows at once; those that follow it within the frame
    // wait for its end, the last of them shown then.
    if (!m_levelFrame->isActive())
        showLevel();
}

// Also the timer's slot. A frame with nothing pending lets the timer lapse, so the next level
// shows at once.
void DeviceControlWidget::showLevel()
{
    if (!m_levelPending)
        return;
    flushLevel();
    m_levelFrame->start();
}

// Also called before the maximum is reset on a type change, so a waiting level is painted against
// the old scale first.
void DeviceControlWidget::flushLevel()
{
    if (!m_levelPending)
        return;
    m_levelPending = false;
    ui->progressBar->setLevel(m_level, m_levelMaximum);
}

void DeviceControlWidget::onNewDeviceTypeDetected(int type)
{
    updateInterface();
    flushLevel();
    // Profile types, the additional trace included, get a 0..65535 scale; all other types get
    // 0..1.
    ui->progressBar->setMaximum(type == PROFILE || type == ADDITIONAL_TRACE || type == PROFILE_MINI ? 65535 : 1);
}

// Calibration and progress.

void DeviceControlWidget::onContourCalibrationReleased()
{
    device.calibration();
}

void DeviceControlWidget::calibrateProfilometer()
{
    Settings &settings = Settings::instance();
    // A cancelled dialog leaves the stored Ra value and the device untouched; on accept the value
    // is saved before the calibration starts.
    ProfileCalibrationDialog dialog(settings.calibration_Ra_value, this);
    // The dialog's own keys (arrows in its spin box) must not jog the instrument.
    const bool wasBlocked = keyReceiver->blockSignals(true);
    const int result = dialog.exec();
    keyReceiver->blockSignals(wasBlocked);
    if (result != QDialog::Accepted)
        return;
    settings.calibration_Ra_value = dialog.value();
    settings.save();
    device.calibration();
}

void DeviceControlWidget::runLoader(const QString &name)
{
    // Guarded: exec() deletes a delete-on-close dialog before it returns.
    QPointer<Loader> loader = new Loader(this, name);
    loader->setAttribute(Qt::WA_DeleteOnClose);
    loader->setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    connect(loader, &Loader::loaderCanceled, this, &DeviceControlWidget::onLoaderCanceled);
    m_activeLoader = loader;
    const bool wasBlocked = keyReceiver->blockSignals(true);
    loader->exec();
    keyReceiver->blockSignals(wasBlocked);
    // Closes the loader if exec() returned while it was still alive.
    if (loader)
        loader->close();
}

void DeviceControlWidget::onLoaderCanceled()
{
    enableControls();
    emit unlockButtons();
    // Cancelling the loader gives back the controls and has the device stop and reset its alarm.
    device.stopAndResetAlarm();
}

// Warning.

void DeviceControlWidget::showWarning(const QString &text)
{
    // Each new warning stops and drops any running fade and shows the label at full opacity. The
    // opacity effect is created once and reused.
    ui->warningMessageLabel->setText(QStringLiteral("<font color='red'>") + text + QStringLiteral("</font>"));
    ui->warningMessageLabel->show();
    if (!warningEffect) {
        warningEffect = new QGraphicsOpacityEffect(ui->warningMessageLabel);
        ui->warningMessageLabel->setGraphicsEffect(warningEffect);
    }
    if (warningAnimation) {
        warningAnimation->stop();
        warningAnimation->deleteLater();
        warningAnimation = nullptr;
    }
    warningEffect->setOpacity(1);
    // These timers are never cancelled: each warning shown leads to one fadeOutWarning call 2 s
    // later.
    QTimer::singleShot(warningShowMs, Qt::CoarseTimer, this, &DeviceControlWidget::fadeOutWarning);
}

void DeviceControlWidget::fadeOutWarning()
{
    // The fade of an earlier warning's timer is still running: it hides the label.
    if (warningAnimation)
        return;
    // The 1 s fade ends by hiding the label and setting the opacity back to 1 for the next
    // warning, then clears warningAnimation so a later timer can start a new fade.
    auto *animation = new QPropertyAnimation(warningEffect, "opacity", this);
    warningAnimation = animation;
    animation->setDuration(warningFadeMs);
    animation->setStartValue(1.0);
    animation->setEndValue(0.0);
    animation->setEasingCurve(QEasingCurve::InOutQuad);
    connect(animation, &QPropertyAnimation::finished, this, [this, animation] {
        ui->warningMessageLabel->hide();
        warningEffect->setOpacity(1);
        animation->deleteLater();
        warningAnimation = nullptr;
    });
    animation->start();
}
