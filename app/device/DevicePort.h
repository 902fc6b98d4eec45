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
    // vendor and a USB product identifier (of any value) is opened.
    struct PortCandidate
    {
        QString name;
        bool hasVendorIdentifier = false;
        bool hasProductIdentifier = false;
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

    static constexpr int rescanInterval = 2000; // ms
    static constexpr qint32 baudRate = 460800;

    explicit DevicePort(PortLister portLister = &DevicePort::systemPorts,
                        PortOpener portOpener = &DevicePort::openSystemPort);
    ~DevicePort() override;

    bool isOpen() const;
    // Why the ports of the last search refused to open, one text per port ("; " between
    // them); empty when none refused or once a port has opened.
    QString refusals() const { return m_refusals.join(QStringLiteral("; ")); }
    // The open port holds no instrument: it is closed (queued commands and unread bytes
    // dropped, portLost emitted) and the other ports are searched at once. It is tried
    // again at a later search, after the others.
    void abandonPort(const QString &reason);
    // The open port holds the instrument: it goes back among the ports tried first, and
    // its next failure is logged again.
    void confirmPort();
    // Queues the bytes unchanged for writing. Without an open port the command is
    // dropped, portLost is emitted and false returned.
    bool send(const std::string &command);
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
    // skipped: a port not to be tried in this search.
    void scanPorts(const QString &skipped = QString());
    // Ports in the order to try them: those that have not failed in the system's order,
    // then those that have, the longest ago first.
    QList<PortCandidate> searchOrder() const;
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
    QStringList m_refusals;
    QHash<QString, QSet<QString>> m_loggedFailures; // by port: the reasons already logged
    // A failed open reports itself through the search; its error signal is not a lost link.
    bool m_opening = false;
    bool m_handlingError = false;
};
