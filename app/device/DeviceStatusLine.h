#pragma once

#include "ContourData.h"

#include <QSerialPort>
#include <QString>

// The status-bar texts of the instrument's readings. A contour instrument sends some
// 3300 packets a second at 460800 baud, each with its own line, so the fixed parts are
// built once per port and each line is assembled in one pre-sized string.
class DeviceStatusLine
{
public:
    DeviceStatusLine();

    void setPortName(const QString &name);

    // "Устройство <port> с показателями x: <x>мм, [y: <y> мм, ]высота иглы: <h> мм"
    QString contour(const ContourData &data) const;
    // "Устройство <port> с показателем z: <y>"
    QString profile(int y) const;
    // Why the port at location (its device file) could not be opened.
    static QString portRefused(const QString &location, QSerialPort::SerialPortError error);
    // The device at location did not name itself as an instrument, and is left alone
    // until it is plugged in again.
    static QString noInstrument(const QString &location);

private:
    QString m_contourPrefix;
    QString m_profilePrefix;
};
