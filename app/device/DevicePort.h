#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QSerialPort>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <string>

class QThread;
class QTimer;

// The one serial link to the instrument: finds an eligible port, opens it at 460800 baud
// 8N1, collects received bytes and writes queued commands one write call at a time.
// Drops the link on a port error and searches again every 2000 ms while none is open.
class DevicePort : public QObject
{
    Q_OBJECT
public:
    // One serial port as the port search sees it. Only a port that reports both a USB
    // vendor and a USB product identifier (of any value) is opened. The identifiers and
    // the serial number also tell a device plugged in again apart from the one before.
    struct PortCandidate
    {
        QString name;
        bool hasVendorIdentifier = false;
        bool hasProductIdentifier = false;
        quint16 vendorIdentifier = 0;
        quint16 productIdentifier = 0;
        QString serialNumber = QString();
    };

    // The port search asks this function for the machine's serial ports, in the order to
    // try them, each time it runs. The program keeps the default, which lists
    // QSerialPortInfo::availablePorts(); a test hands in a function that names a
    // pseudo-terminal instead, so the link can be driven without the instrument.
    using PortLister = std::function<QList<PortCandidate>()>;
    static QList<PortCandidate> systemPorts();

    // Opens the port (name and line settings already applied) for reading and writing and
    // returns NoError, or why the port refused. The program keeps openSystemPort; a test
    // hands in a refusal the machine would not give it, such as a missing permission.
    using PortOpener = std::function<QSerialPort::SerialPortError(QSerialPort &port)>;
    static QSerialPort::SerialPortError openSystemPort(QSerialPort &port);
    // The device file of a port name: "ttyUSB0" is "/dev/ttyUSB0".
    static QString systemLocation(const QString &portName);
    // What tells this port from one listed under the same name before an unplug: its
    // name, USB identifiers and serial number and, where the system gives them, the
    // device node's inode and change time (plugging in makes a new node).
    static QString portIdentity(const PortCandidate &port);

    static constexpr int rescanInterval = 2000; // ms
    static constexpr qint32 baudRate = 460800;

    explicit DevicePort(PortLister portLister = &DevicePort::systemPorts,
                        PortOpener portOpener = &DevicePort::openSystemPort);
    ~DevicePort() override;

    bool isOpen() const;
    // Why the last search opened no port, one text per port ("; " between them): the
    // ports that refused, and those passed over as holding no instrument. Empty when
    // there was nothing to say or once a port has opened.
    QString whyNoneOpened() const { return m_notOpened.join(QStringLiteral("; ")); }
    // The open port holds no instrument: it is closed (queued commands and unread bytes
    // dropped, portLost emitted) and the other ports are searched at once. It is not
    // opened again while it stays listed as it is: a device unplugged and plugged in
    // again, on this name or another, is a new port.
    void abandonPort(const QString &reason);
    // With confirmation required, a port that opens takes no command but sendProbe's
    // until confirmPort: whatever else is plugged in is asked what it is and sent nothing
    // more.
    void setConfirmationRequired(bool required) { m_confirmationRequired = required; }
    // The open port holds the instrument: it takes every command, goes back among the
    // ports tried first, and its next failure is logged again.
    void confirmPort();
    // Queues the bytes unchanged for writing. Without an open port the command is
    // dropped, portLost is emitted and false returned. A port that still waits for its
    // confirmation drops the command and returns false.
    bool send(const std::string &command);
    // As send, also to a port not yet confirmed: the request to name itself.
    bool sendProbe(const std::string &command);
    // Commands accepted by send and not yet handed to the serial port.
    int queuedCommands() const { return m_txQueue.size(); }
    // UTF-8 name of the port opened last; empty until the first open.
    std::string portName() const { return m_portName; }

    // Readers of the receive buffer; none takes the receive lock.
    QByteArray takeAll();
    std::string takeString(int n);
    QByteArray takeBytes(int n);
    char takeChar();
    // The byte at index without removing it; 0 outside the buffer.
    char byteAt(int index) const;
    quint8 takeUInt8();
    quint16 takeUInt16BE();
    quint32 takeUInt24BE();
    quint32 takeUInt32BE();
    quint16 takeUInt16LE();
    quint32 takeUInt24LE();
    quint32 takeUInt32LE();

signals:
    // Emitted with the receive lock held: a listener takes the bytes at once.
    void parseIncomingData();
    void portLost();
    void portOpened();
    // A queued command has just been handed to the serial port, in the order of sending.
    void commandWritten(const QByteArray &command);

private slots:
    void onBytesWritten(qint64 bytes);
    void readyRead();
    void error(QSerialPort::SerialPortError error);
    void checkDevice();

private:
    void scanPorts();
    struct ListedPort
    {
        PortCandidate port;
        QString identity;
    };
    // Eligible ports in the order to try them: those that have not failed in the
    // system's order, then those that have, the longest ago first.
    QList<ListedPort> searchOrder() const;
    bool enqueue(const std::string &command);
    // Puts the port at the end of the order and logs the reason once per port and reason.
    void noteFailure(const QString &name, const QString &reason);
    void writeNext();
    // Writes the first queued command; returns it, or nothing when the write failed.
    QByteArray writeFirstQueued();
    void onThreadStarted();
    void onThreadFinished();

    QSerialPort *m_serialPort = nullptr;
    QThread *m_workerThread = nullptr;
    QTimer *m_checkTimer = nullptr;
    QByteArray m_rxBuffer;
    QMutex m_rxMutex;
    QMutex m_txMutex;
    bool m_writing = false;
    QList<QByteArray> m_txQueue;
    std::string m_portName;

    PortLister m_portLister;
    PortOpener m_portOpener;
    QStringList m_failedPorts; // the longest-failed first
    QStringList m_notOpened;
    // Identities of the listed ports whose device did not name itself as the instrument.
    QSet<QString> m_unidentified;
    QString m_openIdentity;
    bool m_confirmationRequired = false;
    bool m_confirmed = false;
    QHash<QString, QSet<QString>> m_loggedFailures; // by port: the reasons already logged
    // A failed open reports itself through the search; its error signal is not a lost link.
    bool m_opening = false;
    bool m_handlingError = false;
};
