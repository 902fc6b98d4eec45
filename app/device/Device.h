#pragma once

#include "ContourData.h"
#include "DevicePort.h"
#include "DeviceProtocol.h"
#include "DeviceStatusLine.h"
#include "MacroCommand.h"
#include "MacroEditorCommand.h"
#include "ProfilePoint.h"
#include "Types.h"

#include <QElapsedTimer>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QVector>

#include <atomic>
#include <functional>

class DeviceDetector;
class DeviceParser;
class MacrosProcessor;
class QTimer;

// Texts of the traverse speeds by the index Device::setSpeed sends.
extern const QMap<int, QString> speedNames;

// The one object through which the program talks to the instrument. It owns the serial
// link, the command builder, the identification, the parser of the identified instrument
// and, for the contour family, the macro runner, and turns what they report into signals
// of its own.
//
// Everything runs on the GUI thread except the reads of isTracing(), recordingNumber()
// and portName() by a data provider's worker.
class Device : public QObject
{
    Q_OBJECT
public:
    // A port whose device has not named itself as an instrument within this time is
    // closed and the other ports are tried: another USB serial device may be listed
    // before the instrument. It is not opened again until it is plugged in again.
    static constexpr int identificationTimeLimit = 2000; // ms
    // An identification reply that names no instrument is answered with "CP" again, but
    // not sooner than this after the last one: a device that answers anything at once
    // would otherwise be flooded.
    static constexpr int identificationRepeatInterval = 100; // ms

    // The port search lists the machine's serial ports and opens them; a test hands in a
    // lister that names a simulated instrument, or an opener that refuses (see DevicePort).
    explicit Device(DevicePort::PortLister portLister = &DevicePort::systemPorts,
                    DevicePort::PortOpener portOpener = &DevicePort::openSystemPort);
    ~Device() override;

    // Thread-safe.
    bool isTracing() const { return tracing; }
    // Counts the recordings started, so that a provider can tell its own from the next one.
    int recordingNumber() const { return m_recordingNumber; }
    // Name of the port opened last (empty before the first); thread-safe.
    QString portName() const;

    bool isPortOpen() const;
    // True while pushButtonStartTrace is being emitted for the record step of the running
    // macro rather than for the instrument's start key: such a start must not restart the
    // macro.
    bool isMacroStartRequest() const { return m_macroStartRequest; }
    // The parser of the identified instrument; null before the first identification.
    DeviceParser *currentParser() const { return parser; }
    // The instrument on the open port is identified and its parser reads data packets:
    // the contour family's parser has read the reply to the set-up ("AAA" and the
    // parameter block) or given up waiting for it, and then a first data packet with the
    // instrument's status. Until then the bytes of a trace would go to the identification
    // or be taken for that reply, so a recording loses its beginning or all of it; or the
    // first status report would end the recording on the panel.
    bool isSetUp() const { return m_setUp && isPortOpen(); }
    // The stop sequence of a recording is still going out. A command sent now would fall
    // between its "CC"s, and those still to come would stop a recording started now.
    bool isStopping() const { return m_stopSequences > 0; }

    // Operations.
    void moveX(int speed);
    void moveTable(int speed);
    void moveConsole(int speed);
    void autoMaxCalib();
    void startTrace();
    void stopTrace();
    void calibration();
    void startContourCalibration();
    void changePressingPower(int needlePressing, int pressingPower);
    void pressingPowerApplied();
    void setMmPerRotation(double value);
    void setFilterLengthIndex(int index);
    void setTraceLength(int length);
    void setDeviceType(int type);
    void stopAndResetAlarm();
    void setSpeed(int speedIndex);
    void sendRawCommand(const QString &text);
    void uploadDeviceSettings();
    // Hand the list to the macro runner and start it; nothing happens before a
    // contour-family instrument has been identified. The first step waits for the first
    // packet that tells where the instrument stands.
    void runMacros(const QList<MacroEditorCommand> &commands);
    void runMacros(const QVector<MacroCommand> &commands);
    // Runs next ms after every command sent so far has gone to the port, while context
    // lives: the spacing of a command sequence (DeviceProtocol::afterSent).
    void afterSent(int ms, QObject *context, std::function<void()> next);

    void onCalibrationStatus(uint status);
    void onFindMinMaxStatus(uint status);

public slots:
    void openDevice();
    void onDataFromComPort();
    E_ANALYSIS_TYPE type();

signals:
    void profiloDataReceived(ProfilePoint point, int kBatchNotificationSize);
    void contourDataReceived(ContourData data);
    void dataReset();
    // No instrument: the port was lost or none found, or the one opened has not named
    // itself yet.
    void deviceLost();
    // The device on the port address has named itself as an instrument (newDeviceType
    // follows with its type).
    void deviceOpened(QString address);
    void pushButtonStartTrace();
    void needCalibration();
    void pushButtonStopTrace();
    void prepareTrace();
    void openLoader(QString name);
    void setStatusProgressBar(int status, QString statusName);
    void findingMinMaxFinished();
    void crashDevice();
    void normalStatus();
    void setBarValue(int level);
    void newDeviceType(int type);
    // The bytes received, one character per byte; emitted only while something listens.
    void rowDataFromDevice(QString data);
    void setStatusBarText(QString text);
    void moveXFinished();
    void moveTableFinished();
    void moveConsoleFinished();
    void lowerUntilTouchesFinished();
    void macrosFinished();
    // isSetUp() changed: true once the set-up is complete, false when the port is lost.
    void setUpChanged(bool setUp);
    // Relayed from the macro runner: the macro ended at a step of an unknown code.
    void macroStepUnknown(int number, int code);
    // A command has been handed to the serial port: the moment it is sent, which is where
    // the spacing of a command sequence is made.
    void commandSent(const QByteArray &command);
    // The stop sequence has sent its last command.
    void stopSequenceEnded();

private:
    void detectDevice();
    void requestIdentification();
    void onIdentificationUnanswered();
    void onIdentificationTimeout();
    void onTypeDetected(E_ANALYSIS_TYPE detectedType);
    void onPortLost();
    void setupDevice();
    void applySettings();
    void createParser();
    void createContourParser();
    void createProfileParser();
    void createMacrosProcessor();
    void sendStopStep(int step);
    // Marks the set-up complete once the parser takes data packets.
    void checkSetUp();
    void setSetUp(bool setUp);
    bool send(const std::string &command);

    void emitContourStatus(const ContourData &data);
    void emitProfileStatus(int y);

    DeviceProtocol protocol;
    int deviceType;
    std::atomic<bool> tracing{false};
    DevicePort *port = nullptr;
    DeviceParser *parser = nullptr;
    DeviceDetector *detector = nullptr;
    MacrosProcessor *macrosProcessor = nullptr;

    std::atomic<int> m_recordingNumber{0};
    // Stop sequences still sending.
    int m_stopSequences = 0;
    mutable QMutex m_nameMutex;
    QString m_portName;
    DeviceStatusLine m_statusLine;
    bool m_macroStartRequest = false;
    bool m_setUp = false;
    QTimer *m_identificationTimer = nullptr;
    QTimer *m_identificationRepeatTimer = nullptr;
    QElapsedTimer m_lastIdentificationRequest;
};
