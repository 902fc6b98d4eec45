#pragma once

#include <QDialog>
#include <QList>

#include <memory>

class AbstractTrace;
class DeviceSignalMediator;
class Ui_SettingsDialog;

// "Параметры": edits the user settings on five pages and opens the calibration and service
// procedures. Most values are written and saved on OK; the plot colours and the high-
// precision switch change the settings in memory at once, the organisation name (with
// developer mode) is saved at every keystroke. The service lock guards the consoles,
// controllers and calibration for the contour instruments.
class SettingsDialog : public QDialog
{
    Q_OBJECT

public:
    // traces: the profile window's visible traces; the dialog keeps its own copies.
    SettingsDialog(DeviceSignalMediator *mediator, QWidget *parent,
                   const QList<AbstractTrace *> &traces);
    ~SettingsDialog() override;

    void loadFromSettings();
    void applyToSettings();
    void setServiceControlsVisible(bool visible);
    // True when the guarded action may go on: developer mode, a profilometer, or the
    // service password typed correctly.
    bool checkServicePassword();
    // mode 1: controllers, mode 0: consoles.
    void openConsoleControllerDialog(int mode);
    static QString nonLinearityFileStatus();
    void openCalibrationDialog();
    void onRaCalibrationButtonReleased();
    void onChooseNonLinearityData();
    void openTermiteDialog();
    void onFactoryNameChanged(const QString &text);

signals:
    void setCurrentConsoleForAllTraces();

public slots:
    void onDetailPositionCorrectionButtonReleased();

private:
    void adaptToDeviceType();

    std::unique_ptr<Ui_SettingsDialog> ui;
    QList<AbstractTrace *> traces;
    DeviceSignalMediator *mediator;
};
