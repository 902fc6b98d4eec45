/*
 * A quick-settings panel whose controls mirror fields of the Settings singleton. The constructor
 * fills them from Settings before connecting any handler, so loading writes nothing back. Each
 * handler then stores its control's value into Settings and saves. Needle pressing, mm per
 * rotation and measurement mode also emit the new value to listeners. The device type decides
 * which controls are shown, the mediator's device reports enable or disable the whole panel, and
 * reloadFromSettings refills the controller and console lists while the handlers stay live.
 */
#include "FastSettingsWidget.h"

#include "DeviceSignalMediator.h"
#include "MacroFiles.h"
#include "Settings.h"
#include "ui_FastSettingsWidget.h"

namespace {

// Always the first macro entry, ahead of the names listMacros returns.
const QString noMacro = QStringLiteral("Нет макроса");
// Stored as the controller name when none is chosen; reloadFromSettings swaps it for the first
// listed controller.
const QString noController = QStringLiteral("No name");
// Console counterpart of noController, handled the same way by reloadFromSettings.
const QString noConsole = QStringLiteral("No console");

} // namespace

FastSettingsWidget::FastSettingsWidget(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::FastSettingsWidget)
{
    initFromSettings();
    // Last: nothing set above reaches a handler.
    connectSignals();
}

FastSettingsWidget::~FastSettingsWidget()
{
    delete ui;
}

void FastSettingsWidget::initFromSettings()
{
    // Must run first: every line below reaches widgets that setupUi creates. The mm-per-rotation
    // and macro controls are then hidden, though they are still filled and connected.
    ui->setupUi(this);
    ui->mmPerRotationSpinBox->hide();
    ui->mmPerRotationLabel->hide();
    ui->macrosComboBox->hide();
    ui->macrosLabel->hide();

    const Settings &settings = Settings::instance();
    ui->needlePressingComboBox->setCurrentIndex(settings.needle_pressing);
    ui->mmPerRotationSpinBox->setValue(settings.mm_per_rotation);
    ui->measurementModeComboBox->setCurrentIndex(settings.measurement_mode);
    ui->traceFileNameLineEdit->setText(settings.default_trace_file_name);

    setInterface(settings.device_type);

    // If several entries match, the last one becomes current. If none matches, the combo keeps the
    // index 0 it took when its first item was added.
    for (const QString &name : settings.controllers) {
        ui->controllersComboBox->addItem(name);
        if (name == settings.current_controller_name)
            ui->controllersComboBox->setCurrentIndex(ui->controllersComboBox->count() - 1);
    }
    for (const Console &console : settings.consoles) {
        ui->consoleComboBox->addItem(console.name);
        if (console == settings.current_console)
            ui->consoleComboBox->setCurrentIndex(ui->consoleComboBox->count() - 1);
    }
    setupMacros();
}

void FastSettingsWidget::connectSignals()
{
    connect(ui->controllersComboBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &FastSettingsWidget::onControllerChanged);
    connect(ui->consoleComboBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &FastSettingsWidget::onConsoleChanged);
    connect(ui->needlePressingComboBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &FastSettingsWidget::onNeedlePressingChanged);
    connect(ui->mmPerRotationSpinBox, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this,
            &FastSettingsWidget::onMmPerRotationChanged);
    connect(ui->measurementModeComboBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &FastSettingsWidget::onMeasurementModeChanged);
    connect(ui->traceFileNameLineEdit, &QLineEdit::textChanged, this, &FastSettingsWidget::onTraceFileNameChanged);
}

void FastSettingsWidget::connectMediator(DeviceSignalMediator *mediator)
{
    connect(mediator, &DeviceSignalMediator::deviceLost, this, [this] { setEnabled(false); });
    connect(mediator, &DeviceSignalMediator::deviceOpened, this, [this] { setEnabled(true); });
}

void FastSettingsWidget::setControlsEnabled(bool enabled)
{
    // The mm-per-rotation spin box is not in this list, so it keeps its enabled state.
    for (QWidget *w : std::initializer_list<QWidget *>{ui->needlePressingComboBox, ui->traceFileNameLineEdit,
                                                        ui->controllersComboBox, ui->consoleComboBox,
                                                        ui->measurementModeComboBox, ui->macrosComboBox})
        w->setEnabled(enabled);
}

void FastSettingsWidget::setInterface(int type)
{
    // PROFILE and PROFILE_MINI show only the upper label and hide the pressing, mode and console
    // rows; every other type shows those rows and hides the label.
    const bool profilometer = type == PROFILE || type == PROFILE_MINI;
    ui->upperLabel->setVisible(profilometer);
    for (QWidget *w : std::initializer_list<QWidget *>{ui->needlePressingLabel, ui->needlePressingComboBox,
                                                        ui->measurementModeLabel, ui->measurementModeComboBox,
                                                        ui->consoleLabel, ui->consoleComboBox})
        w->setVisible(!profilometer);
}

void FastSettingsWidget::setupMacros()
{
    QStringList names{noMacro};
    names += listMacros();
    ui->macrosComboBox->clear();
    ui->macrosComboBox->addItems(names);
    // When the stored macro is not listed, indexOf gives -1 and the combo is left with no
    // selection.
    ui->macrosComboBox->setCurrentIndex(names.indexOf(Settings::instance().current_macross));
}

void FastSettingsWidget::reloadFromSettings()
{
    Settings &settings = Settings::instance();
    // Copied before the lists are cleared, because clearing and adding fire onControllerChanged
    // and onConsoleChanged, which overwrite the stored current entries.
    QString controllerName = settings.current_controller_name;
    QString consoleName = settings.current_console.name;

    // The change handlers stay connected: the first entry added is stored as current,
    // then the entry that matches the copied name.
    ui->controllersComboBox->clear();
    ui->consoleComboBox->clear();

    const QStringList controllers = settings.controllers;
    for (int i = 0; i < controllers.size(); ++i) {
        ui->controllersComboBox->addItem(controllers.at(i));
        // Example: the stored name is "No name" and the list is {A, B}; A becomes current and is
        // written back below.
        if (i == 0 && controllerName == noController)
            controllerName = controllers.at(0);
        if (controllers.at(i) == controllerName)
            ui->controllersComboBox->setCurrentIndex(i);
    }
    settings.current_controller_name = controllerName;

    const QList<Console> consoles = settings.consoles;
    for (int i = 0; i < consoles.size(); ++i) {
        ui->consoleComboBox->addItem(consoles.at(i).name);
        if (i == 0 && consoleName == noConsole)
            consoleName = consoles.at(0).name;
        if (consoles.at(i).name == consoleName)
            ui->consoleComboBox->setCurrentIndex(i);
    }
    settings.current_console.name = consoleName;
    // With an empty console list the name stays noConsole, and no console is applied.
    if (consoleName != noConsole)
        settings.applyCurrentConsole();
}

void FastSettingsWidget::onNeedlePressingChanged(int index)
{
    Settings &settings = Settings::instance();
    settings.needle_pressing = index;
    settings.save();
    // Only the pressing level changes; the stored pressing power is sent along unchanged.
    emit pressingPowerChanged(E_NEEDLE_PRESSING(index), settings.power_pressing);
    ui->needlePressingComboBox->clearFocus();
}

void FastSettingsWidget::onMmPerRotationChanged(double value)
{
    Settings &settings = Settings::instance();
    settings.mm_per_rotation = value;
    settings.save();
    emit mmPerRotationChanged(ui->mmPerRotationSpinBox->value());
    ui->mmPerRotationSpinBox->clearFocus();
}

void FastSettingsWidget::onMeasurementModeChanged(int index)
{
    Settings &settings = Settings::instance();
    settings.measurement_mode = index;
    settings.save();
    // The roughness sensor mode selects device type CONTOURPROF and every other mode selects
    // CONTOUR. The type is sent before the mode.
    emit newDeviceType(index == DeviceParameters::ROUGHNESS_SENSOR_MODE ? CONTOURPROF : CONTOUR);
    emit measuremenModeChanged(DeviceParameters::E_MEASUREMENT_MODE(index));
    ui->measurementModeComboBox->clearFocus();
}

void FastSettingsWidget::onControllerChanged(int index)
{
    Settings &settings = Settings::instance();
    // Skips the -1 index that clear() reports, so emptying the combo stores nothing.
    if (index >= 0 && index < settings.controllers.size()) {
        settings.current_controller_name = settings.controllers.at(index);
        settings.save();
    }
    ui->controllersComboBox->clearFocus();
}

void FastSettingsWidget::onConsoleChanged(int index)
{
    Settings &settings = Settings::instance();
    if (index >= 0 && !settings.consoles.isEmpty()) {
        // The name is read from the combo rather than indexed into settings.consoles. The last
        // console with that name wins; if none matches, the previous current console is applied
        // and saved again.
        const QString name = ui->consoleComboBox->itemText(ui->consoleComboBox->currentIndex());
        for (const Console &console : qAsConst(settings.consoles))
            if (console.name == name)
                settings.current_console = console;
        settings.applyCurrentConsole();
        settings.save();
    }
    ui->consoleComboBox->clearFocus();
}

void FastSettingsWidget::onTraceFileNameChanged(const QString &text)
{
    Settings &settings = Settings::instance();
    // textChanged fires on every edit, so each keystroke is saved.
    settings.default_trace_file_name = text;
    settings.save();
}
