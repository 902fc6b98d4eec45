#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>
#include <string>

class DevicePort;
class QTimer;

// Builds the instrument's commands that take arguments or formatting and sends each
// through the port unchanged: no terminator, separator or checksum.
class DeviceProtocol : public QObject
{
    Q_OBJECT
public:
    // Reads the pressing values sent last from the settings.
    explicit DeviceProtocol(QObject *parent = nullptr);

    void setPort(DevicePort *port);

    // Runs next ms after every command sent so far has gone to the port (ms from now when
    // none waits), as long as context lives. A sequence spaced this way keeps its spacing
    // at the port: spaced from the sends, a write that a busy event loop holds up would
    // leave the next command right behind it.
    void afterSent(int ms, QObject *context, std::function<void()> next);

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
    // The port has written a command, or lost the link with what was queued.
    void releaseWaiting(bool all);

    struct Waiting
    {
        QPointer<QTimer> timer;
        int ms;
    };
    QList<Waiting> m_waiting;

    DevicePort *m_port = nullptr;
    int m_lastPressingPower;
    int m_lastNeedlePressing;
    bool m_pressingKnown = true;
};
