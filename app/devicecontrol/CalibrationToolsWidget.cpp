/*
 * Backs the calibration panel. init hides the per-probe rows, and outside developer mode the
 * service fields too. It then copies the settings, loads the boxes from that copy and wires every
 * box to one handler. setTraces then shows only the rows the window's traces need. Each edit goes
 * at once into the Settings singleton, into m_shown and into the traces. Save and Save as copy
 * m_shown into the current console and into a named console entry, then write the file; Discard
 * puts the settings back from the copy taken in init.
 */
#include "CalibrationToolsWidget.h"

#include "ConsoleSelectDialog.h"
#include "ContourTrace.h"
#include "ProfileTrace.h"
#include "ui_CalibrationToolsWidget.h"

#include <QGridLayout>

namespace {

// The callers static_cast a trace to ContourTrace on this test alone, so every other type goes
// down the profile path.
bool isContour(const AbstractTrace *trace)
{
    return trace->type == CONTOUR || trace->type == CONTOURPROF;
}

// Copies the six per-probe values from the flat settings keys into a console record. The record's
// name and any other fields are left as they were.
void copyConsoleValues(const Settings &from, Console &to)
{
    to.tool_head_radius_down = from.tool_head_radius_down;
    to.tool_head_radius_up = from.tool_head_radius_up;
    to.double_sided_probe_high = from.double_sided_probe_high;
    to.needle_bias = from.needle_bias;
    to.roughness_ratio = from.roughness_ratio;
    to.displacement_coefficient = from.displacement_coefficient;
}


} // namespace

CalibrationToolsWidget::CalibrationToolsWidget(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui_CalibrationToolsWidget)
{
    // Registered under this spelling so the trace vector can be named as a meta-type, for example
    // in queued connections.
    qRegisterMetaType<QVector<AbstractTrace *>>("QVector<AbstractTrace*>");
    ui->setupUi(this);
}

CalibrationToolsWidget::~CalibrationToolsWidget()
{
    delete ui;
}

// A control found in column 1 of the parameter grid hides or shows with it whatever widget sits in
// column 0 of the same row, so a row's label follows its box. The cast expects the group box's
// layout to be a QGridLayout.
void CalibrationToolsWidget::setRowVisible(QWidget *control, bool visible)
{
    control->setVisible(visible);
    auto *grid = static_cast<QGridLayout *>(ui->parametersGroupBox->layout());
    int row, column, rowSpan, columnSpan;
    grid->getItemPosition(grid->indexOf(control), &row, &column, &rowSpan, &columnSpan);
    if (column == 1)
        if (QLayoutItem *label = grid->itemAtPosition(row, 0))
            if (label->widget())
                label->widget()->setVisible(visible);
}

// Order matters here. The probe rows start hidden and setTraces shows the ones it needs. The
// snapshot is taken before loadValues, and the handlers are connected after it, so filling the
// boxes is never taken for a user edit.
void CalibrationToolsWidget::init()
{
    for (QWidget *w : {static_cast<QWidget *>(ui->downHeadRadiusSpinBox), static_cast<QWidget *>(ui->upperHeadRadiusSpinBox),
                       static_cast<QWidget *>(ui->doubleSidedProbeHighSpinBox), static_cast<QWidget *>(ui->needleBiasSpinBox),
                       static_cast<QWidget *>(ui->roughnessRatioSpinBox)})
        setRowVisible(w, false);

    const Settings &s = Settings::instance();
    // Profilometer radii are edited in tenths, for example 2.5 with a step of 0.1; other
    // instruments use whole numbers.
    const bool profilometer = s.device_type == PROFILE || s.device_type == PROFILE_MINI;
    ui->downHeadRadiusSpinBox->setDecimals(profilometer ? 1 : 0);
    ui->downHeadRadiusSpinBox->setSingleStep(profilometer ? 0.1 : 1);
    if (!s.is_developer_mode)
        hideServiceFields();

    // This full copy of the settings is what Discard restores from and what markUploadIfChanged
    // compares against.
    m_snapshot = s;
    loadValues();

    // Every double spin box in the group, hidden or not, goes to the same handler, which tells
    // them apart with sender().
    for (QDoubleSpinBox *box : ui->parametersGroupBox->findChildren<QDoubleSpinBox *>())
        connect(box, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this,
                &CalibrationToolsWidget::calibrationDataValueChangedManually);
    // The check boxes carry no value; the handler reads isChecked() itself and ignores the 0
    // passed here.
    for (QCheckBox *box : {ui->enableRadiusEliminationCheckBox, ui->enableGaussFilterCheckBox})
        connect(box, &QCheckBox::stateChanged, this, [this](int) { calibrationDataValueChangedManually(0); });
    connect(ui->savePushButton, &QPushButton::clicked, this, &CalibrationToolsWidget::onSavePushButton);
    connect(ui->saveAsPushButton, &QPushButton::clicked, this, &CalibrationToolsWidget::onSaveAsPushButton);
    connect(ui->discardChangesPushButton, &QPushButton::clicked, this, &CalibrationToolsWidget::onDiscardPushButton);
}

// The compression ratios and the rack perpendicular hide with their labels. The check boxes are
// hidden directly, so no label of theirs is touched.
void CalibrationToolsWidget::hideServiceFields()
{
    setRowVisible(ui->xAxisCompressionRatioSpinBox, false);
    setRowVisible(ui->yAxisCompressionRatioSpinBox, false);
    setRowVisible(ui->rackPerpendicularSpinBox, false);
    ui->enableRadiusEliminationCheckBox->setVisible(false);
    ui->enableGaussFilterCheckBox->setVisible(false);
}

// Fills the boxes from the snapshot, not from the live settings. With no console defined, the
// probe values come from the flat settings keys; otherwise they come from current_console, whose
// values may differ from the flat keys. m_shown keeps exactly what was loaded, so a later save
// writes what the panel shows.
void CalibrationToolsWidget::loadValues()
{
    const Settings &s = m_snapshot;
    Console probe;
    if (s.consoles.isEmpty()) {
        copyConsoleValues(s, probe);
    } else {
        probe = s.current_console;
    }
    m_shown = probe;
    ui->downHeadRadiusSpinBox->setValue(probe.tool_head_radius_down);
    ui->upperHeadRadiusSpinBox->setValue(probe.tool_head_radius_up);
    ui->doubleSidedProbeHighSpinBox->setValue(probe.double_sided_probe_high);
    ui->needleBiasSpinBox->setValue(probe.needle_bias);
    ui->roughnessRatioSpinBox->setValue(probe.roughness_ratio);
    ui->displacementCoefficientSpinBox->setValue(probe.displacement_coefficient);
    ui->rackPerpendicularSpinBox->setValue(s.rack_prpendicular);
    ui->xAxisCompressionRatioSpinBox->setValue(s.x_axis_compression_ratio);
    ui->yAxisCompressionRatioSpinBox->setValue(s.y_axis_compression_ratio);
    ui->enableRadiusEliminationCheckBox->setChecked(s.is_disabled_radius_elimination);
    ui->enableGaussFilterCheckBox->setChecked(s.is_disabled_gauss_filter);
}

// Only ever shows rows, so rows hidden in init stay hidden unless some trace needs them. A contour
// trace marks the up or down radius by its needle_pressing, and a contour trace with roughness
// also needs the roughness ratio. Any non-contour trace needs the down radius. Null entries are
// skipped but still kept in m_traces.
void CalibrationToolsWidget::setTraces(const QVector<AbstractTrace *> &traces)
{
    m_traces = traces;
    bool down = false;
    bool up = false;
    bool roughness = false;
    for (const AbstractTrace *trace : traces) {
        if (!trace)
            continue;
        if (isContour(trace)) {
            const auto *contour = static_cast<const ContourTrace *>(trace);
            (contour->needle_pressing == UP ? up : down) = true;
            roughness = roughness || trace->type == CONTOURPROF;
        } else {
            down = true;
        }
    }
    if (down)
        setRowVisible(ui->downHeadRadiusSpinBox, true);
    if (up)
        setRowVisible(ui->upperHeadRadiusSpinBox, true);
    if (roughness)
        setRowVisible(ui->roughnessRatioSpinBox, true);
    // Needle bias and the double-sided probe height appear only when both radius rows are visible,
    // for example when one trace presses up and another presses down.
    if (!ui->downHeadRadiusSpinBox->isHidden() && !ui->upperHeadRadiusSpinBox->isHidden()) {
        setRowVisible(ui->needleBiasSpinBox, true);
        setRowVisible(ui->doubleSidedProbeHighSpinBox, true);
    }
}

// Each edit lands in the live Settings singleton and in the window's traces. Edits to the six
// console values also land in m_shown; the rack, the compression ratios and the filter flags are
// not kept there. Clearing m_saved lets the caller see that there is something to save or discard.
void CalibrationToolsWidget::calibrationDataValueChangedManually(double val)
{
    m_saved = false;
    Settings &s = Settings::instance();
    // The control is identified only by sender(). A direct call, where sender() is null, matches
    // no branch and changes no value, but still clears m_saved and emits calibrationDataChanged.
    QObject *control = sender();
    if (control == ui->enableRadiusEliminationCheckBox)
        s.is_disabled_radius_elimination = ui->enableRadiusEliminationCheckBox->isChecked();
    else if (control == ui->enableGaussFilterCheckBox)
        s.is_disabled_gauss_filter = ui->enableGaussFilterCheckBox->isChecked();
    else if (control == ui->downHeadRadiusSpinBox)
        s.tool_head_radius_down = m_shown.tool_head_radius_down = val;
    else if (control == ui->upperHeadRadiusSpinBox)
        s.tool_head_radius_up = m_shown.tool_head_radius_up = val;
    else if (control == ui->doubleSidedProbeHighSpinBox)
        s.double_sided_probe_high = m_shown.double_sided_probe_high = val;
    else if (control == ui->needleBiasSpinBox)
        s.needle_bias = m_shown.needle_bias = val;
    else if (control == ui->rackPerpendicularSpinBox)
        s.rack_prpendicular = val;
    else if (control == ui->roughnessRatioSpinBox)
        s.roughness_ratio = m_shown.roughness_ratio = val;
    else if (control == ui->xAxisCompressionRatioSpinBox)
        s.x_axis_compression_ratio = val;
    else if (control == ui->yAxisCompressionRatioSpinBox)
        s.y_axis_compression_ratio = val;
    else if (control == ui->displacementCoefficientSpinBox)
        s.displacement_coefficient = m_shown.displacement_coefficient = val;
    // The traces are updated after the settings, and only then is calibrationDataChanged emitted.
    applyToTraces(control, val);
    emit calibrationDataChanged();
}

// A profile trace has a single tool_head_radius, which follows only the down radius; the
// dynamic_cast skips any non-contour trace that is not a ProfileTrace. Contour traces take each
// field under its own name. The check boxes match no branch, so their changes reach the settings
// only.
void CalibrationToolsWidget::applyToTraces(QObject *control, double value)
{
    for (AbstractTrace *trace : qAsConst(m_traces)) {
        if (!trace)
            continue;
        if (!isContour(trace)) {
            if (control == ui->downHeadRadiusSpinBox)
                if (auto *profile = dynamic_cast<ProfileTrace *>(trace))
                    profile->tool_head_radius = value;
            continue;
        }
        auto *c = static_cast<ContourTrace *>(trace);
        if (control == ui->downHeadRadiusSpinBox)
            c->tool_head_radius_down = value;
        else if (control == ui->upperHeadRadiusSpinBox)
            c->tool_head_radius_up = value;
        else if (control == ui->doubleSidedProbeHighSpinBox)
            c->double_sided_probe_high = value;
        else if (control == ui->needleBiasSpinBox)
            c->needle_bias = value;
        else if (control == ui->rackPerpendicularSpinBox)
            c->rack_perpendicular = value;
        else if (control == ui->roughnessRatioSpinBox)
            c->roughness_ratio = value;
        else if (control == ui->xAxisCompressionRatioSpinBox)
            c->x_axis_compression_ratio = value;
        else if (control == ui->yAxisCompressionRatioSpinBox)
            c->y_axis_compression_ratio = value;
        else if (control == ui->displacementCoefficientSpinBox)
            c->displacement_coefficient = value;
    }
}

void CalibrationToolsWidget::copyCalibrationToCurrentConsole()
{
    // The six probe values are saved as the panel shows them. The in-memory keys of the
    // fields nobody edited may still hold other values than the current console's (the
    // panel shows the console), and would otherwise go into the console unseen.
    Settings &s = Settings::instance();
    s.tool_head_radius_down = m_shown.tool_head_radius_down;
    s.tool_head_radius_up = m_shown.tool_head_radius_up;
    s.double_sided_probe_high = m_shown.double_sided_probe_high;
    s.needle_bias = m_shown.needle_bias;
    s.roughness_ratio = m_shown.roughness_ratio;
    s.displacement_coefficient = m_shown.displacement_coefficient;
    // The flat keys now equal m_shown, and they go into current_console. Updating the matching
    // entry in the consoles list is left to the callers.
    copyConsoleValues(s, s.current_console);
}

// current_console takes the picked name. Every listed console with that name receives the flat
// probe values, duplicates included. If no console has that name, the list stays as it is and only
// current_console carries the values.
void CalibrationToolsWidget::storeAsConsole(const QString &name)
{
    Settings &s = Settings::instance();
    s.current_console.name = name;
    for (Console &console : s.consoles)
        if (console.name == name)
            copyConsoleValues(s, console);
}

// Only the device-wide geometry values set upload_device_settings: the two compression ratios and
// the rack perpendicular, compared with their values when the panel was set up. Probe values never
// set it.
void CalibrationToolsWidget::markUploadIfChanged()
{
    Settings &s = Settings::instance();
    if (s.x_axis_compression_ratio != m_snapshot.x_axis_compression_ratio
        || s.y_axis_compression_ratio != m_snapshot.y_axis_compression_ratio
        || s.rack_prpendicular != m_snapshot.rack_prpendicular)
        s.upload_device_settings = true;
}

// Runs the console picker modally. On cancel, name is left untouched and false is returned, so the
// callers give up the save.
bool CalibrationToolsWidget::pickConsole(QString *name)
{
    ConsoleSelectDialog picker(this);
    if (picker.exec() != QDialog::Accepted)
        return false;
    *name = picker.selectedName;
    return true;
}

// The common tail of both saves. The traces are told to take the current console, the upload flag
// is set if needed, and the file is written. Only then is the panel marked saved and closed.
void CalibrationToolsWidget::finishSave()
{
    emit setCurrentConsoleForAllTraces();
    markUploadIfChanged();
    Settings::instance().save();
    m_saved = true;
    emit closeDialogCalibration();
}

void CalibrationToolsWidget::onSavePushButton()
{
    // The values already sit in current_console and in the flat keys before the picker can be
    // cancelled.
    copyCalibrationToCurrentConsole();
    Settings &s = Settings::instance();
    bool listed = false;
    for (const Console &console : qAsConst(s.consoles))
        listed = listed || console.name == s.current_console.name;
    // Without a console of the current name (none defined, or the current one deleted)
    // the values would go into no console: the user picks one.
    if (!listed) {
        QString name;
        if (!pickConsole(&name))
            return;
        storeAsConsole(name);
    } else {
        // Every console whose name equals the current one gets the values, duplicates included.
        for (Console &console : s.consoles)
            if (console.name == s.current_console.name)
                copyConsoleValues(s, console);
    }
    finishSave();
}

// Always asks for a name. A cancelled picker writes no file, but current_console and the flat keys
// already hold the shown values.
void CalibrationToolsWidget::onSaveAsPushButton()
{
    copyCalibrationToCurrentConsole();
    QString name;
    if (!pickConsole(&name))
        return;
    storeAsConsole(name);
    finishSave();
}

// Restores every field the panel edits from the snapshot taken in init, in memory only; nothing is
// written to the file. The panel is then marked saved and closed.
void CalibrationToolsWidget::onDiscardPushButton()
{
    Settings &s = Settings::instance();
    const Settings &o = m_snapshot;
    s.tool_head_radius_down = o.tool_head_radius_down;
    s.tool_head_radius_up = o.tool_head_radius_up;
    s.double_sided_probe_high = o.double_sided_probe_high;
    s.needle_bias = o.needle_bias;
    s.x_axis_compression_ratio = o.x_axis_compression_ratio;
    s.y_axis_compression_ratio = o.y_axis_compression_ratio;
    s.displacement_coefficient = o.displacement_coefficient;
    s.rack_prpendicular = o.rack_prpendicular;
    s.roughness_ratio = o.roughness_ratio;
    s.is_disabled_gauss_filter = o.is_disabled_gauss_filter;
    s.is_disabled_radius_elimination = o.is_disabled_radius_elimination;
    m_saved = true;
    emit closeDialogCalibration();
}

// Lets the owner press Save or Discard from outside, so the same clicked handlers run as for the
// user.
void CalibrationToolsWidget::clickSave()
{
    ui->savePushButton->click();
}

void CalibrationToolsWidget::clickDiscard()
{
    ui->discardChangesPushButton->click();
}
