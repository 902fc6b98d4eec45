#pragma once

#include <QObject>

#include <string>

class DevicePort;

// Builds the instrument's commands that take arguments or formatting and sends each
// through the port unchanged: no terminator, separator or checksum.
class DeviceProtocol : public QObject
{
    Q_OBJECT
public:
    // Reads the pressing values sent last from the settings.
    explicit DeviceProtocol(QObject *parent = nullptr);

    void setPort(DevicePort *port) { m_port = port; }

    void moveX(int speed);
    void moveTable(int speed);
    void moveConsole(int speed);
    void autoMaxCalib();
    void sendCalibrationRaValue();
    void calibrateContour();
    void setProfileSpeed(int n);
    void setContourSpeed(int n);
    void pressingPowerApplied();
    void setMmPerRotation(double value);
    void setFilterLengthIndex(int index);
    void profileModeOn();
    void profileModeOff();
    void setTraceLength(int length);
    void stopAndResetAlarm();
    void startContourCalibration();
    // Sends the pressing command only when either value differs from the one last sent;
    // remembers and saves the values only when the command went out.
    void changePressingPower(int needlePressing, int pressingPower);
    // Forgets the pressing values sent last, so that the next changePressingPower sends
    // them whatever they are: a newly identified instrument has not been told yet.
    void forgetPressingPower();
    // "O" and the 30 words of the contour instrument's parameter block, the first three
    // from the compression ratios and the rack perpendicularity.
    void uploadDeviceSettings();

    // The argument characters of "R" for a value, empty outside 0.01 to 99.99.
    static std::string mmPerRotationDigits(double value);

private:
    bool send(const std::string &command);

    DevicePort *m_port = nullptr;
    int m_lastPressingPower;
    int m_lastNeedlePressing;
    bool m_pressingKnown = true;
};
