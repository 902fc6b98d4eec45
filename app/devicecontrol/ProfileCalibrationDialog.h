#pragma once

#include <QDialog>

class QDoubleSpinBox;

// Asks for the reference Ra of the specimen before a profilometer calibration. The
// dialog only collects the number; its opener stores it and starts the calibration.
class ProfileCalibrationDialog : public QDialog
{
    Q_OBJECT
public:
    // currentRa in µm; a value outside the spin box's range is shown clamped to it.
    ProfileCalibrationDialog(double currentRa, QWidget *parent);

    // The reference Ra accepted with "Принять", in µm; meaningful once exec() returned
    // Accepted.
    double value() const { return m_value; }

private:
    void onAcceptReleased();

    QDoubleSpinBox *m_spinBox;
    double m_value;
};
