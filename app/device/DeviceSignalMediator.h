#pragma once

#include "ContourData.h"
#include "MacroCommand.h"

#include <QObject>
#include <QString>
#include <QVector>

class Device;

// Lets windows and dialogs use the instrument without holding the instrument panel: relays
// a subset of the Device's signals under the same names and forwards three operations.
class DeviceSignalMediator : public QObject
{
    Q_OBJECT
public:
    explicit DeviceSignalMediator(QObject *parent);

    // Called once: a second call would relay every signal twice.
    void setDevice(Device *device);
    Device *device() const { return m_device; }

    // Each does nothing before setDevice.
    void autoMaxCalib();
    void runMacros(const QVector<MacroCommand> &commands);
    void calibration();

signals:
    void findingMinMaxFinished();
    void contourDataReceived(ContourData data);
    void deviceLost();
    void deviceOpened(QString address);
    void setStatusBarText(QString text);
    void newDeviceType(int type);
    void moveXFinished();
    void moveTableFinished();
    void moveConsoleFinished();
    void lowerUntilTouchesFinished();
    void macrosFinished();

private:
    Device *m_device = nullptr;
};
