#pragma once

#include "DeviceParameters.h"
#include "Types.h"

#include <QWidget>

class DeviceSignalMediator;

namespace Ui {
class FastSettingsWidget;
}

// The settings an operator changes between recordings: the name recorded traces are saved
// under, the probe's pressing direction, the probe arm, the contour instrument's
// measurement mode and the controller. Every change is saved at once; those that concern
// the instrument leave as signals for the instrument panel. All values live in Settings.
class FastSettingsWidget : public QWidget
{
    Q_OBJECT
public:
    explicit FastSettingsWidget(QWidget *parent = nullptr);
    ~FastSettingsWidget() override;

    // Disabled while no instrument is connected.
    void connectMediator(DeviceSignalMediator *mediator);
    // The controls that must not change during a recording or an instrument operation.
    Q_INVOKABLE void setControlsEnabled(bool enabled);
    // Refills the controller and console lists after the settings dialog changed them.
    Q_INVOKABLE void reloadFromSettings();

public slots:
    // Shows the rows that the instrument type uses.
    void setInterface(int type);
    // Refills the (hidden) macro list from the macro files.
    void setupMacros();

signals:
    // 1 (CONTOURPROF) when mode 2 was chosen, else 0 (CONTOUR).
    void newDeviceType(int type);
    void pressingPowerChanged(E_NEEDLE_PRESSING needlePressing, int pressingPower);
    void mmPerRotationChanged(double value);
    void measuremenModeChanged(DeviceParameters::E_MEASUREMENT_MODE measurement_mode);

private:
    void initFromSettings();
    void connectSignals();

    void onNeedlePressingChanged(int index);
    void onMmPerRotationChanged(double value);
    void onMeasurementModeChanged(int index);
    void onControllerChanged(int index);
    void onConsoleChanged(int index);
    void onTraceFileNameChanged(const QString &text);

    Ui::FastSettingsWidget *ui;
};
