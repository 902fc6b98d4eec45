/*
 * Dialog that edits the Settings singleton. It fills its widgets from Settings before any handler
 * is connected, then wires handlers, some of which write to Settings at once (colours, the
 * non-linearity flag, the factory name and developer mode). The remaining widget values are copied
 * back and saved only when the dialog is accepted. It owns clones of the traces it is given and
 * hands them to the calibration and console/controller dialogs, which sit behind a service
 * password for some device types. Which controls are shown depends on the device type and on
 * developer mode.
 */
#include "SettingsDialog.h"

#include "ui_SettingsDialog.h"

#include "AbstractTrace.h"
#include "ConsoleControllerDialog.h"
#include "DetailCorrection.h"
#include "DialogCalibration.h"
#include "DeviceSignalMediator.h"
#include "Logger.h"
#include "NonLinearityTableBuilder.h"
#include "ParamsDialog.h"
#include "ProfileCalibrationDialog.h"
#include "Settings.h"
#include "TermiteDialog.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>

namespace {

void logInfo(const QString &text)
{
    // Converts with toStdString, so the text reaches the logger as UTF-8.
    logger.log(INFO, text.toStdString());
}

void logCheckState(const char *name, int state)
{
    // Anything other than Qt::Checked, partially checked included, is logged as "off".
    logInfo(QStringLiteral("%1 turned %2")
                .arg(QLatin1String(name))
                .arg(state == Qt::Checked ? QStringLiteral("on") : QStringLiteral("off")));
}

Qt::WindowFlags withoutHelpButton(Qt::WindowFlags flags)
{
    return flags & ~Qt::WindowContextHelpButtonHint;
}

} // namespace

SettingsDialog::SettingsDialog(DeviceSignalMediator *mediator, QWidget *parent,
                               const QList<AbstractTrace *> &traces)
    : QDialog(parent)
    , ui(new Ui_SettingsDialog)
    , mediator(mediator)
{
    ui->setupUi(this);
    // The dialog works on clones, so calibration changes nothing in the profile widget's own
    // traces; the destructor frees them.
    for (const AbstractTrace *trace : traces)
        this->traces << trace->clone();

    // Filled before any handler is connected, so the fill-in logs nothing.
    loadFromSettings();
    Settings &settings = Settings::instance();
    setServiceControlsVisible(settings.is_developer_mode);
    // Colours are put on the pickers' fields before colorChanged is connected below.
    ui->graphColorWidget->color = QColor(settings.preferences.graph_color);
    ui->graphSelectionColorWidget->color = QColor(settings.preferences.selected_graph_color);
    ui->visualObjectColorWidget->color = QColor(settings.preferences.visual_objects_color);

    // Only acceptance copies the widgets back. A rejected dialog still keeps whatever the
    // immediate handlers below have already written into Settings.
    connect(this, &QDialog::accepted, this, &SettingsDialog::applyToSettings);
    // The controller button opens mode 1 and the console button mode 0.
    connect(ui->openControllerDialog, &QPushButton::clicked, this,
            [this] { openConsoleControllerDialog(1); });
    connect(ui->consoleButton, &QPushButton::clicked, this, [this] { openConsoleControllerDialog(0); });
    connect(ui->consoleSettingsButton, &QPushButton::released, this,
            &SettingsDialog::openCalibrationDialog);
    connect(ui->paramsSettingsPushButton, &QPushButton::released, this, [this] {
        // The dialog is created on the heap, run modally and deleted as soon as exec returns.
        auto *dialog = new ParamsDialog(this);
        dialog->setWindowFlags(withoutHelpButton(dialog->windowFlags()));
        dialog->exec();
        delete dialog;
    });
    connect(ui->graphColorWidget, &ColorPickerWidget::colorChanged, this,
            [](QColor color) { Settings::instance().preferences.graph_color = color.name(); });
    connect(ui->graphSelectionColorWidget, &ColorPickerWidget::colorChanged, this, [](QColor color) {
        Settings::instance().preferences.selected_graph_color = color.name();
    });
    connect(ui->visualObjectColorWidget, &ColorPickerWidget::colorChanged, this, [](QColor color) {
        Settings::instance().preferences.visual_objects_color = color.name();
    });
    connect(ui->axisUnit, &QComboBox::currentTextChanged, this, [](const QString &text) {
        logInfo(QStringLiteral("axisUnit change value to ") + text);
    });
    connect(ui->anglesInDoubleCB, &QCheckBox::stateChanged, this,
            [](int state) { logCheckState("anglesInDoubleCB", state); });
    connect(ui->alternativeControlCheckBox, &QCheckBox::stateChanged, this,
            [](int state) { logCheckState("alternativeManagementCheckBox", state); });
    connect(ui->pressingPowerComboBox, &QComboBox::currentTextChanged, this, [](const QString &text) {
        logInfo(QStringLiteral("needlePressingComboBox change value to ") + text);
    });
    connect(ui->termitePushButton, &QPushButton::released, this, &SettingsDialog::openTermiteDialog);
    connect(ui->factoryNameLineEdit, &QLineEdit::textChanged, this,
            &SettingsDialog::onFactoryNameChanged);
    connect(ui->nonLinearityCheckBox, &QCheckBox::stateChanged, this, [this](int state) {
        const bool on = state == Qt::Checked;
        ui->nonLinearityDataStatusLabel->setVisible(on);
        ui->chooseNonLinearityDataPushButton->setVisible(on);
        // The flag is written to Settings at once; applyToSettings writes it again from the same
        // checkbox on OK.
        Settings::instance().preferences.non_linearity = on;
    });
    connect(ui->chooseNonLinearityDataPushButton, &QPushButton::released, this,
            &SettingsDialog::onChooseNonLinearityData);
    connect(ui->raCalibrationButton, &QPushButton::released, this,
            &SettingsDialog::onRaCalibrationButtonReleased);
    connect(ui->openGLCheckBox, &QCheckBox::stateChanged, this, [this](int state) {
        const bool on = state == Qt::Checked;
        // OpenGL on hides antialiasing and shows the sampling choice; off does the reverse.
        ui->antialiasingCheckBox->setVisible(!on);
        ui->samplingLabel->setVisible(on);
        ui->samplingComboBox->setVisible(on);
    });
    connect(ui->detailPositionCorrectionButton, &QPushButton::released, this,
            &SettingsDialog::onDetailPositionCorrectionButtonReleased);
    connect(ui->swivelTableCheckBox, &QCheckBox::stateChanged, this, [this](int state) {
        ui->detailPositionCorrectionButton->setVisible(state == Qt::Checked);
    });

    // The checkboxes were set before their handlers existed, so the visibility they control is set
    // here from the stored values instead.
    adaptToDeviceType();
    ui->antialiasingCheckBox->setVisible(!settings.openGL);
    ui->samplingLabel->setVisible(settings.openGL);
    ui->samplingComboBox->setVisible(settings.openGL);
    ui->detailPositionCorrectionButton->setVisible(settings.is_swirel_table_installed);
}

SettingsDialog::~SettingsDialog()
{
    // Frees the clones made in the constructor.
    qDeleteAll(traces);
}

void SettingsDialog::adaptToDeviceType()
{
    const Settings &settings = Settings::instance();
    const int type = settings.device_type;
    // Types 2 and 4 relabel the calibration button and hide the console, pressing-power,
    // non-linearity and swivel-table controls. Every other type keeps those but hides the Ra
    // calibration, filter-question and parameters controls.
    if (type == 2 || type == 4) {
        ui->consoleSettingsButton->setText(QStringLiteral("Калибровка радиуса наконечника"));
        for (QWidget *w : {static_cast<QWidget *>(ui->consoleButton),
                           static_cast<QWidget *>(ui->alternativeControlCheckBox),
                           static_cast<QWidget *>(ui->pressingPowerLabel),
                           static_cast<QWidget *>(ui->pressingPowerComboBox),
                           static_cast<QWidget *>(ui->nonLinearityCheckBox),
                           static_cast<QWidget *>(ui->nonLinearityDataStatusLabel),
                           static_cast<QWidget *>(ui->chooseNonLinearityDataPushButton),
                           static_cast<QWidget *>(ui->swivelTableCheckBox)})
            w->hide();
    } else {
        // These follow the stored non-linearity flag, matching what the checkbox handler would
        // have set.
        ui->chooseNonLinearityDataPushButton->setVisible(settings.preferences.non_linearity);
        ui->nonLinearityDataStatusLabel->setVisible(settings.preferences.non_linearity);
        ui->raCalibrationButton->hide();
        ui->askBeforeChangeFilterCheckBox->hide();
        ui->paramsSettingsPushButton->hide();
    }
}

void SettingsDialog::loadFromSettings()
{
    const Settings &s = Settings::instance();
    ui->anglesInDoubleCB->setChecked(s.angles_in_deg);
    ui->alternativeMeasurementCB->setChecked(s.preferences.alternative_measurement);
    ui->nonLinearityCheckBox->setChecked(s.preferences.non_linearity);
    ui->axisUnit->setCurrentIndex(s.axis_unit);
    ui->alternativeControlCheckBox->setChecked(s.alternative_managment);
    // Settings stores the pressing power counting from 1 and the combo box counts from 0: power 1
    // is index 0. applyToSettings adds the 1 back.
    ui->pressingPowerComboBox->setCurrentIndex(s.power_pressing - 1);
    ui->standardizationComboBox->setCurrentIndex(s.preferences.standartisation_value);
    ui->askBeforeChangeFilterCheckBox->setChecked(s.preferences.is_ask_before_change_filter);
    ui->factoryNameLineEdit->setText(s.factory_name);
    ui->scaleXResolutionSpinBox->setValue(s.scale_x_resolution);
    ui->scaleZResolutionSpinBox->setValue(s.scale_z_resolution);
    ui->scaleRResolutionSpinBox->setValue(s.scale_r_resolution);
    ui->sensorTestCheckBox->setChecked(s.test_sensor_mode);
    // The status reflects whether the table file exists now, not any stored value.
    ui->nonLinearityDataStatusLabel->setText(nonLinearityFileStatus());
    ui->lineWidthProfileSpinBox->setValue(s.line_width_graphs_profile);
    ui->lineWidthMeasurementSpinBox->setValue(s.line_width_graphs_measurement);
    ui->lineWidthItemSpinBox->setValue(s.line_width_items);
    ui->antialiasingCheckBox->setChecked(s.antialias);
    ui->openGLCheckBox->setChecked(s.openGL);
    ui->samplingComboBox->setCurrentIndex(s.sampling_index_spin_box);
    ui->swivelTableCheckBox->setChecked(s.is_swirel_table_installed);
}

void SettingsDialog::applyToSettings()
{
    logInfo(QStringLiteral("Accept settings"));
    Settings &s = Settings::instance();
    // Reads every widget once and saves once at the end.
    s.alternative_managment = ui->alternativeControlCheckBox->isChecked();
    s.power_pressing = ui->pressingPowerComboBox->currentIndex() + 1;
    s.axis_unit = ui->axisUnit->currentIndex();
    s.test_sensor_mode = ui->sensorTestCheckBox->isChecked();
    s.angles_in_deg = ui->anglesInDoubleCB->isChecked();
    s.preferences.alternative_measurement = ui->alternativeMeasurementCB->isChecked();
    s.preferences.standartisation_value = ui->standardizationComboBox->currentIndex();
    s.preferences.non_linearity = ui->nonLinearityCheckBox->isChecked();
    s.preferences.is_ask_before_change_filter = ui->askBeforeChangeFilterCheckBox->isChecked();
    s.factory_name = ui->factoryNameLineEdit->text();
    s.scale_x_resolution = ui->scaleXResolutionSpinBox->value();
    s.scale_z_resolution = ui->scaleZResolutionSpinBox->value();
    s.scale_r_resolution = ui->scaleRResolutionSpinBox->value();
    s.is_swirel_table_installed = ui->swivelTableCheckBox->isChecked();
    s.openGL = ui->openGLCheckBox->isChecked();
    s.antialias = ui->antialiasingCheckBox->isChecked();
    s.line_width_graphs_profile = ui->lineWidthProfileSpinBox->value();
    s.line_width_graphs_measurement = ui->lineWidthMeasurementSpinBox->value();
    s.line_width_items = ui->lineWidthItemSpinBox->value();
    s.sampling_index_spin_box = ui->samplingComboBox->currentIndex();
    s.save();
}

void SettingsDialog::setServiceControlsVisible(bool visible)
{
    // These service controls appear only in developer mode; onFactoryNameChanged shows or hides
    // them again as the mode changes.
    for (QWidget *w : {static_cast<QWidget *>(ui->scaleXResolutionSpinBox),
                       static_cast<QWidget *>(ui->scaleZResolutionSpinBox),
                       static_cast<QWidget *>(ui->scaleRResolutionSpinBox),
                       static_cast<QWidget *>(ui->scaleXResolutionLabel),
                       static_cast<QWidget *>(ui->scaleZResolutionLabel),
                       static_cast<QWidget *>(ui->scaleRResolutionLabel),
                       static_cast<QWidget *>(ui->sensorTestCheckBox),
                       static_cast<QWidget *>(ui->termitePushButton),
                       static_cast<QWidget *>(ui->termteLabel)})
        w->setVisible(visible);
}

bool SettingsDialog::checkServicePassword()
{
    const Settings &s = Settings::instance();
    // Developer mode and device types 2, 3 and 4 skip the password altogether.
    if (s.is_developer_mode)
        return true;
    if (s.device_type == 2 || s.device_type == 3 || s.device_type == 4)
        return true;

    bool ok = false;
    const QString typed = QInputDialog::getText(
        this, QStringLiteral("Система безопасности"),
        QStringLiteral("Введите пароль из руководства по эксплуатации"), QLineEdit::Password,
        QString(), &ok, withoutHelpButton(windowFlags()));
    // Cancel returns false without an error box.
    if (!ok)
        return false;
    // An emptied password setting must not let an empty answer through.
    if (!s.service_password.isEmpty() && typed == s.service_password)
        return true;
    QMessageBox::critical(this, QStringLiteral("Неверный пароль"),
                          QStringLiteral("Пароль указан в руководстве по эксплуатации"),
                          QMessageBox::Ok);
    return false;
}

void SettingsDialog::openConsoleControllerDialog(int mode)
{
    if (!checkServicePassword())
        return;
    // The dialog gets the cloned traces and is deleted right after its modal run.
    auto *dialog = new ConsoleControllerDialog(mode, traces, this);
    dialog->setWindowFlags(withoutHelpButton(dialog->windowFlags()));
    // The console choice is passed on through this dialog's own signal, which the main window
    // sends on to the profile widget.
    connect(dialog, &ConsoleControllerDialog::setCurrentConsoleForAllTraces, this,
            &SettingsDialog::setCurrentConsoleForAllTraces);
    connect(dialog, &ConsoleControllerDialog::calibrationRequested, dialog,
            [dialog](const QList<AbstractTrace *> &copies) { DialogCalibration::run(dialog, copies); });
    dialog->exec();
    delete dialog;
}

QString SettingsDialog::nonLinearityFileStatus()
{
    // The path is relative to the process's current directory, not to the executable.
    return QFile::exists(QDir::currentPath() + QStringLiteral("/non_linearity/non_linearity.txt"))
               ? QStringLiteral("Файл найден")
               : QStringLiteral("Файл не найден");
}

void SettingsDialog::openCalibrationDialog()
{
    // The empty check comes before the password, so nobody is asked for a password when there is
    // nothing to calibrate.
    if (traces.isEmpty()) {
        QMessageBox::warning(
            this, QStringLiteral("Ошибка"),
            QStringLiteral("Нет трассы для калибровки. Откройте или запишите хотя бы одну трассу"),
            QMessageBox::Ok);
        return;
    }
    if (!checkServicePassword())
        return;
    // Deleted before the reload: while the window lives it holds the angle format forced
    // to degrees, and OK would then store that for good.
    DialogCalibration::run(this, traces);
    // Refreshes the widgets from Settings, which the calibration may have changed.
    loadFromSettings();
}

void SettingsDialog::onRaCalibrationButtonReleased()
{
    Settings &s = Settings::instance();
    ProfileCalibrationDialog dialog(s.calibration_Ra_value, this);
    // Only an accepted dialog stores the value, saves it and lets the mediator react.
    if (dialog.exec() != QDialog::Accepted)
        return;
    s.calibration_Ra_value = dialog.value();
    s.save();
    if (mediator)
        mediator->calibration();
}

void SettingsDialog::onChooseNonLinearityData()
{
    const QString path = QFileDialog::getOpenFileName(
        this, QStringLiteral("Открыть трассу"), Settings::instance().preferences.save_trace_folder,
        QStringLiteral("Трасса нелинейности (*.txt)"));
    if (path.isEmpty())
        return;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    NonLinearityTableBuilder builder;
    // The table is saved only when the trace is read and smoothed without error.
    if (builder.readTrace(&file) && builder.smooth())
        builder.save();
    // After a successful open the label is refreshed even when nothing was saved; a cancelled
    // choice or failed open returns before this.
    ui->nonLinearityDataStatusLabel->setText(nonLinearityFileStatus());
}

void SettingsDialog::openTermiteDialog()
{
    // The mediator relays the profile window's instrument panel's own device.
    TermiteDialog dialog(this, mediator ? mediator->device() : nullptr);
    dialog.setWindowFlags(withoutHelpButton(dialog.windowFlags()));
    dialog.exec();
}

void SettingsDialog::onDetailPositionCorrectionButtonReleased()
{
    // The wizard runs modally inside the constructor.
    DetailCorrection correction(mediator, this);
}

void SettingsDialog::onFactoryNameChanged(const QString &text)
{
    Settings &s = Settings::instance();
    // An emptied code setting must not turn developer mode on for an empty name.
    s.is_developer_mode = !s.developer_mode_code.isEmpty() && text == s.developer_mode_code;
    setServiceControlsVisible(s.is_developer_mode);
    s.factory_name = text;
    // The name is saved at once on every change, whether or not the dialog is accepted;
    // applyToSettings writes it again on OK.
    s.save();
}
