#pragma once

#include "DevicePort.h"
#include "InstrumentMessages.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QVector>

class Device;
class QSocketNotifier;
class QTimer;

// A stand-in for one of the instruments on a pseudo-terminal pair. The program side opens
// the slave like a USB serial port (offered through portLister()); the instrument answers
// on the master side from the event loop of the thread that created it.
//
// What it does by itself:
// - "CP" is answered with the identification text of its kind ("OK\r\n", "Kont_518_V3\r\n",
//   "DozaRode\r\n").
// - Once it has heard its first command it streams idle reports every idleInterval ms:
//   height reports "Z" for the profilometer, data packets of the idle sample for the
//   contour family. They fill the identification reply up to the 20 bytes the program
//   decides on.
// - Contour instrument: "CO" is answered with the handshake "AAA" and the parameter block.
// - "CS", "Cs", "CL" play the trace script set for the kind (profilometer: header,
//   preliminary points one by one, start marker, block and trailer; contour family: one
//   packet per interval, then a packet with the end alarm). "CC" ends a running script.
// - Profilometer: a command starting "Ka" plays the calibration text.
// - Contour family, with an X drive step set: "DX-" / "DX+" move the x of the idle reports.
// Idle reports pause while a script plays. setReply() replaces any built-in answer.
//
// Everything received is kept raw and split into commands by the instrument's command
// grammar, each with the time (ms since construction) of the read that completed it.
// That is when this instrument got round to reading, which on a busy machine can be long
// after the program sent: a gap the protocol asks for is measured on the program's side
// (recordSendsOf, sentCommands), on the same clock.
class SimulatedInstrument : public QObject
{
    Q_OBJECT
public:
    enum Kind {
        Profilometer,
        ContourInstrument,
        SmallProfilometer,
    };

    struct Command
    {
        QByteArray bytes;
        qint64 msecs = 0;
    };

    struct ProfileTraceScript
    {
        quint16 density = 1000;
        QVector<quint16> preliminary;
        quint32 scale = 100000;
        QVector<quint16> samples;
        int pointIntervalMs = 5;
    };

    struct ContourTraceScript
    {
        QVector<InstrumentMessages::ContourSample> samples;
        int intervalMs = 5;
        quint8 endAlarm = 1; // the instrument's stop report
        int packetsPerFrame = 1; // packets written together every intervalMs
    };

    explicit SimulatedInstrument(Kind kind, QObject *parent = nullptr);
    ~SimulatedInstrument() override;

    // Opens a new pseudo-terminal pair; false (with a warning) when the system has none.
    bool open();
    bool isOpen() const { return m_master >= 0; }
    // Path of the slave, the name the program opens; empty while closed.
    QString portName() const { return m_portName; }
    // Port list for DevicePort: the slave as an eligible USB port while open, nothing after
    // the link was dropped (an unplugged instrument vanishes from the system's list).
    DevicePort::PortLister portLister() const;
    // Closes the master at once: the program's port reports an error.
    void dropLink();

    static QByteArray identificationReply(Kind kind);
    void setIdentificationReply(const QByteArray &reply) { m_identification = reply; }
    void setReply(const QByteArray &command, const QByteArray &reply) { m_replies.insert(command, reply); }
    void setIdleInterval(int ms);
    void setIdleHeight(quint16 y) { m_idleHeight = y; }
    void setIdleSample(const InstrumentMessages::ContourSample &sample) { m_idleSample = sample; }
    // Idle packets with an x the parser rejects: no point between recordings.
    void setIdleWithoutPoints();
    // count packets whose words rise and fall steadily, one every intervalMs.
    static ContourTraceScript rampContourTrace(int count, int intervalMs);
    // How the probe level (word 2) moves along a long streamed recording.
    enum class LevelCourse {
        Wavering, // climbs for about 715 packets, drops back and climbs again
        Rising,   // climbs steadily for the whole recording
    };
    // Sample `index` of a long contour recording streamed at the line rate: x steps on,
    // the console height wavers, the probe level follows the course.
    static InstrumentMessages::ContourSample streamedSample(qint64 index, LevelCourse level);
    void setParameters(const QVector<quint32> &parameters) { m_parameters = parameters; }
    void setProfileTrace(const ProfileTraceScript &script) { m_profileTrace = script; }
    void setContourTrace(const ContourTraceScript &script) { m_contourTrace = script; }
    // Contour family: "DX-" / "DX+" drive the x (word 3) of the idle reports up / down by
    // this many units per report until "DX0"; 0 (the default) leaves the drive alone.
    void setXDriveStep(int unitsPerReport) { m_xDriveStep = unitsPerReport; }
    // Pieces of calibration text sent intervalMs apart; the default ends with "Stage 6".
    void setCalibrationText(const QList<QByteArray> &pieces, int intervalMs);

    // Sends bytes to the program now (after what is already queued).
    void write(const QByteArray &bytes);
    // Everything sent to the program so far.
    QByteArray writtenBytes() const { return m_written; }

    QByteArray receivedBytes() const { return m_received; }
    QList<Command> commands() const { return m_commands; }
    QList<QByteArray> commandTexts() const;
    // Clears the received and the sent commands.
    void clearReceived();
    // Keeps every command the device (or the port) hands to the serial port, with the
    // time it did so.
    void recordSendsOf(const Device *device);
    void recordSendsOf(const DevicePort *port);
    QList<Command> sentCommands() const { return m_sent; }
    // Time the device sent the first command equal to `command` at or after index from of
    // sentCommands(); -1 when it has not.
    qint64 sentAt(const QByteArray &command, int from = 0) const;
    qint64 elapsed() const { return m_clock.elapsed(); }
    // Runs the event loop until the command has been received (counting earlier ones).
    bool waitForCommand(const QByteArray &command, int timeoutMs = 5000);
    bool waitForReceivedBytes(int count, int timeoutMs = 5000);

signals:
    void commandReceived(const QByteArray &command);

private:
    struct Frame
    {
        int delayMs;
        QByteArray bytes;
    };

    void onReadable();
    void onWritable();
    void flush();
    void splitCommands(qint64 msecs);
    void handle(const QByteArray &command);
    void play(const QList<Frame> &frames);
    void playNext();
    void stopScript();
    void sendIdleReport();
    void updateIdleTimer();
    void closeFds();

    Kind m_kind;
    int m_master = -1;
    int m_slave = -1;
    QString m_portName;
    QSocketNotifier *m_readNotifier = nullptr;
    QSocketNotifier *m_writeNotifier = nullptr;
    QByteArray m_out;
    QByteArray m_written;
    QByteArray m_received;
    QByteArray m_pending; // received bytes not yet forming a whole command
    QList<Command> m_commands;
    QList<Command> m_sent;
    QElapsedTimer m_clock;

    QByteArray m_identification;
    QMap<QByteArray, QByteArray> m_replies;
    int m_idleInterval = 20;
    bool m_awake = false;
    quint16 m_idleHeight = 0x1234;
    InstrumentMessages::ContourSample m_idleSample;
    int m_xDriveStep = 0;
    int m_xDrive = 0; // -1, 0, +1
    QVector<quint32> m_parameters;
    ProfileTraceScript m_profileTrace;
    ContourTraceScript m_contourTrace;
    QList<QByteArray> m_calibrationPieces;
    int m_calibrationInterval = 20;

    QTimer *m_idleTimer = nullptr;
    QTimer *m_scriptTimer = nullptr;
    QList<Frame> m_frames;
};
