/*
 * Owns the serial link. The worker thread's started signal makes onThreadStarted create the
 * QSerialPort and the rescan timer, then run scanPorts. scanPorts tries the eligible ports in
 * searchOrder, keeps the first one that opens and emits portOpened, or emits portLost. Received
 * bytes are appended to m_rxBuffer under m_rxMutex and announced by parseIncomingData; listeners
 * then drain them with the take readers. Commands are queued by send. writeNext writes the first
 * one, and each bytesWritten report writes the next. error and abandonPort close the port and
 * clear both queues. m_failedPorts and m_unidentified steer later searches.
 */
#include "DevicePort.h"

#include "ByteReaders.h"
#include "DeviceStatusLine.h"
#include "Logger.h"

#include <QDebug>
#include <QFile>
#include <QMutexLocker>
#include <QSerialPortInfo>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <sys/stat.h>
#include <unistd.h>

QList<DevicePort::PortCandidate> DevicePort::systemPorts()
{
    QList<PortCandidate> ports;
    const QList<QSerialPortInfo> infos = QSerialPortInfo::availablePorts();
    for (const QSerialPortInfo &info : infos) {
        // Entries that describe no port are skipped.
        if (info.isNull())
            continue;
        ports.append({info.portName(), info.hasVendorIdentifier(), info.hasProductIdentifier(),
                      info.vendorIdentifier(), info.productIdentifier(), info.serialNumber()});
    }
    return ports;
}

QSerialPort::SerialPortError DevicePort::openSystemPort(QSerialPort &port)
{
    if (port.open(QIODevice::ReadWrite))
        return QSerialPort::NoError;
    QSerialPort::SerialPortError error = port.error();
    // A port another program holds (by its lock file or in exclusive use) is reported as a
    // permission error too: a device file this user may read and write is held, not
    // forbidden.
    if (error == QSerialPort::PermissionError
        && ::access(QFile::encodeName(systemLocation(port.portName())).constData(), R_OK | W_OK) == 0)
        error = QSerialPort::OpenError;
    // A failed open is never returned as NoError, even when the port recorded no error.
    return error == QSerialPort::NoError ? QSerialPort::UnknownError : error;
}

QString DevicePort::systemLocation(const QString &portName)
{
    // An absolute name such as "/dev/ttyS1" is kept as it is.
    return portName.startsWith(QLatin1Char('/')) ? portName : QStringLiteral("/dev/") + portName;
}

QString DevicePort::portIdentity(const PortCandidate &port)
{
    // Hex fields are padded to four digits. Vendor 0x1a and product 0x2b3 on ttyUSB0 give
    // "ttyUSB0|001a:02b3|" followed by the serial number.
    QString identity = QStringLiteral("%1|%2:%3|%4")
                           .arg(port.name)
                           .arg(port.vendorIdentifier, 4, 16, QLatin1Char('0'))
                           .arg(port.productIdentifier, 4, 16, QLatin1Char('0'))
                           .arg(port.serialNumber);
    struct stat node;
    // When stat fails, the identity lacks the node part. A recreated device node changes the inode
    // or change time, so the identity differs.
    if (::stat(QFile::encodeName(systemLocation(port.name)).constData(), &node) == 0)
        identity += QStringLiteral("|%1:%2:%3.%4")
                        .arg(quint64(node.st_dev))
                        .arg(quint64(node.st_ino))
                        .arg(qint64(node.st_ctim.tv_sec))
                        .arg(qint64(node.st_ctim.tv_nsec));
    return identity;
}

DevicePort::DevicePort(PortLister portLister, PortOpener portOpener)
    : m_portLister(std::move(portLister))
    , m_portOpener(std::move(portOpener))
{
    // Registered so that the error type can pass through queued connections.
    qRegisterMetaType<QSerialPort::SerialPortError>("QSerialPort::SerialPortError");
    // Parented to this port object, so it is deleted with it unless the destructor hands it over
    // to itself.
    m_workerThread = new QThread(this);
    connect(m_workerThread, &QThread::started, this, &DevicePort::onThreadStarted);
    connect(m_workerThread, &QThread::finished, this, &DevicePort::onThreadFinished);
    // Starting the thread leads to onThreadStarted, which sets up the port and runs the first
    // search.
    m_workerThread->start(QThread::InheritPriority);
}

DevicePort::~DevicePort()
{
    if (m_checkTimer)
        m_checkTimer->stop();
    // The pending commands are written before the close, then the thread is stopped and the
    // objects freed.
    if (m_serialPort && m_serialPort->isOpen()) {
        // Commands already accepted still go out, such as the stop of a drive that nothing
        // will watch once the owner is gone; flush does not block.
        while (!m_txQueue.isEmpty())
            m_serialPort->write(m_txQueue.takeFirst());
        m_serialPort->flush();
        m_serialPort->close();
    }
    if (m_workerThread->isRunning()) {
        m_workerThread->quit();
        // The thread gets 2000 ms to stop.
        if (!m_workerThread->wait(2000)) {
            qWarning() << "DevicePort: рабочий поток не завершился, освобождаем ресурсы принудительно";
            // The thread object must outlive its thread: hand it over to itself.
            m_workerThread->setParent(nullptr);
            connect(m_workerThread, &QThread::finished, m_workerThread, &QObject::deleteLater);
        }
    }
    // A finished signal that comes later must not reach this object while it is being destroyed.
    disconnect(m_workerThread, nullptr, this, nullptr);
    // onThreadFinished may already have deleted these and set them to null, so deleting again does
    // nothing.
    delete m_serialPort;
    m_serialPort = nullptr;
    delete m_checkTimer;
    m_checkTimer = nullptr;
}

void DevicePort::onThreadStarted()
{
    // Guards against setting up a second port and timer.
    if (m_serialPort)
        return;
    m_serialPort = new QSerialPort;
    m_checkTimer = new QTimer;
    connect(m_serialPort, &QSerialPort::readyRead, this, &DevicePort::readyRead);
    connect(m_serialPort, &QSerialPort::errorOccurred, this, &DevicePort::error);
    connect(m_serialPort, &QSerialPort::bytesWritten, this, &DevicePort::onBytesWritten);
    connect(m_checkTimer, &QTimer::timeout, this, &DevicePort::checkDevice);
    // The timer drives checkDevice every rescanInterval ms. The search below runs at once instead
    // of after the first interval.
    m_checkTimer->start(rescanInterval);
    scanPorts();
}

void DevicePort::onThreadFinished()
{
    delete m_serialPort;
    m_serialPort = nullptr;
    delete m_checkTimer;
    m_checkTimer = nullptr;
}

bool DevicePort::isOpen() const
{
    return m_serialPort && m_serialPort->isOpen();
}

QList<DevicePort::ListedPort> DevicePort::searchOrder() const
{
    // Without a lister, no port is eligible.
    const QList<PortCandidate> ports = m_portLister ? m_portLister() : QList<PortCandidate>();
    QList<ListedPort> order;
    QList<ListedPort> failed;
    for (const PortCandidate &port : ports) {
        if (!port.hasVendorIdentifier || !port.hasProductIdentifier)
            continue;
        (m_failedPorts.contains(port.name) ? failed : order).append({port, portIdentity(port)});
    }
    // The failed ports are ordered by their place in m_failedPorts. With m_failedPorts [B, A] and
    // a listing of A, B, C, the order becomes C, B, A.
    std::stable_sort(failed.begin(), failed.end(), [this](const ListedPort &a, const ListedPort &b) {
        return m_failedPorts.indexOf(a.port.name) < m_failedPorts.indexOf(b.port.name);
    });
    return order + failed;
}

void DevicePort::scanPorts()
{
    // Cleared so that whyNoneOpened describes this search only.
    m_notOpened.clear();
    const QList<ListedPort> order = searchOrder();
    // A port that is no longer listed as it was has been unplugged: when it comes back
    // it is a new port.
    QSet<QString> listed;
    for (const ListedPort &listedPort : order)
        listed.insert(listedPort.identity);
    // Identities that are no longer listed are forgotten, so a replugged device with a new node is
    // tried again.
    m_unidentified.intersect(listed);

    for (const ListedPort &listedPort : order) {
        const PortCandidate &port = listedPort.port;
        // Listing the ports opens none: the device behind this one is left alone.
        if (m_unidentified.contains(listedPort.identity)) {
            m_notOpened.append(DeviceStatusLine::noInstrument(systemLocation(port.name)));
            continue;
        }
        m_serialPort->setPortName(port.name);
        m_serialPort->setBaudRate(baudRate, QSerialPort::AllDirections);
        m_serialPort->setDataBits(QSerialPort::Data8);
        m_serialPort->setParity(QSerialPort::NoParity);
        m_serialPort->setStopBits(QSerialPort::OneStop);
        m_serialPort->setFlowControl(QSerialPort::NoFlowControl);
        // m_opening makes error() ignore what the open attempt reports.
        m_opening = true;
        QSerialPort::SerialPortError refusal = m_portOpener ? m_portOpener(*m_serialPort) : QSerialPort::UnknownError;
        m_opening = false;
        // Success needs both a NoError result and a port that is really open.
        if (refusal == QSerialPort::NoError && m_serialPort->isOpen()) {
            m_notOpened.clear();
            m_portName = port.name.toUtf8().toStdString();
            m_openIdentity = listedPort.identity;
            // A fresh port starts unconfirmed, so send refuses commands while confirmation is
            // required.
            m_confirmed = false;
            emit portOpened();
            return;
        }
        if (refusal == QSerialPort::NoError)
            refusal = QSerialPort::UnknownError;
        const QString reason = DeviceStatusLine::portRefused(systemLocation(port.name), refusal);
        m_notOpened.append(reason);
        noteFailure(port.name, reason);
        // Each refused port emits portLost. A search that opens nothing emits it once more at the
        // end, even when no port is listed.
        emit portLost();
    }
    emit portLost();
}

void DevicePort::noteFailure(const QString &name, const QString &reason)
{
    // Removing the name and appending it again moves the port to the end, so the most recent
    // failure is tried last.
    m_failedPorts.removeAll(name);
    m_failedPorts.append(name);
    // Once, not at every search: the search repeats every 2 s.
    QSet<QString> &logged = m_loggedFailures[name];
    if (logged.contains(reason))
        return;
    logged.insert(reason);
    logger.log(WARNING, (QStringLiteral("Serial port: ") + reason).toUtf8().toStdString());
}

void DevicePort::abandonPort(const QString &reason)
{
    if (!isOpen())
        return;
    const QString name = QString::fromUtf8(m_portName.c_str());
    // Errors raised by this close are ignored by error().
    m_handlingError = true;
    m_serialPort->close();
    m_handlingError = false;
    {
        // The locks are taken transmit then receive, the same order as in error().
        QMutexLocker txLock(&m_txMutex);
        QMutexLocker rxLock(&m_rxMutex);
        m_txQueue.clear();
        m_rxBuffer.clear();
        m_writing = false;
    }
    noteFailure(name, reason);
    // scanPorts skips this identity for as long as the port stays listed unchanged.
    m_unidentified.insert(m_openIdentity);
    // Said with the loss, so that it stands while the other ports are tried.
    m_notOpened = QStringList{DeviceStatusLine::noInstrument(systemLocation(name))};
    emit portLost();
    // The other ports at once.
    scanPorts();
}

void DevicePort::confirmPort()
{
    m_confirmed = true;
    const QString name = QString::fromUtf8(m_portName.c_str());
    m_failedPorts.removeAll(name);
    // A later failure of this port is news again.
    m_loggedFailures.remove(name);
}

void DevicePort::checkDevice()
{
    // Searches only while no port is open.
    if (isOpen())
        return;
    scanPorts();
}

void DevicePort::readyRead()
{
    if (!isOpen())
        return;
    // The lock is held across the emit below, so a listener reads the buffer without another
    // append in between.
    QMutexLocker lock(&m_rxMutex);
    const QByteArray bytes = m_serialPort->readAll();
    if (bytes.isEmpty())
        return;
    m_rxBuffer.append(bytes);
    emit parseIncomingData();
}

bool DevicePort::send(const std::string &command)
{
    // An unopened port is not refused here: enqueue reports it by emitting portLost.
    if (isOpen() && m_confirmationRequired && !m_confirmed)
        return false;
    return enqueue(command);
}

bool DevicePort::sendProbe(const std::string &command)
{
    return enqueue(command);
}

bool DevicePort::enqueue(const std::string &command)
{
    if (!isOpen()) {
        // Closing a port that is not open would only report another error.
        emit portLost();
        return false;
    }
    QMutexLocker lock(&m_txMutex);
    m_txQueue.append(QByteArray(command.data(), static_cast<int>(command.size())));
    // While a write is in flight, onBytesWritten sends the next command. Otherwise a write is
    // scheduled through the event loop instead of being made inside this call.
    if (!m_writing)
        QMetaObject::invokeMethod(this, [this] { writeNext(); }, Qt::QueuedConnection);
    return true;
}

void DevicePort::writeNext()
{
    if (m_txQueue.isEmpty() || !isOpen())
        return;
    const QByteArray written = writeFirstQueued();
    if (!written.isEmpty())
        emit commandWritten(written);
}

QByteArray DevicePort::writeFirstQueued()
{
    // m_writing stays true until onBytesWritten finds the queue empty or a write fails.
    m_writing = true;
    const QByteArray command = m_txQueue.takeFirst();
    // On failure, the command has already left the queue and is dropped.
    if (m_serialPort->write(command) == -1) {
        qDebug().noquote() << QStringLiteral("Ошибка записи: ") + m_serialPort->errorString();
        m_writing = false;
        return {};
    }
    return command;
}

void DevicePort::onBytesWritten(qint64)
{
    QByteArray written;
    {
        QMutexLocker lock(&m_txMutex);
        // Each completed write starts the next one, so commands go out one write call at a time
        // and in order.
        if (m_txQueue.isEmpty())
            m_writing = false;
        else if (isOpen())
            written = writeFirstQueued();
        else
            m_writing = false;
    }
    // Outside the lock: a listener may send the next command.
    if (!written.isEmpty())
        emit commandWritten(written);
}

void DevicePort::error(QSerialPort::SerialPortError error)
{
    // Timeouts are not treated as a lost link.
    if (!m_serialPort || error == QSerialPort::NoError || error == QSerialPort::TimeoutError)
        return;
    // Stops re-entry, since closing the port can raise further errors.
    if (m_opening || m_handlingError)
        return;
    m_handlingError = true;
    if (m_serialPort->isOpen())
        m_serialPort->close();
    {
        QMutexLocker txLock(&m_txMutex);
        QMutexLocker rxLock(&m_rxMutex);
        m_txQueue.clear();
        m_rxBuffer.clear();
        m_writing = false;
        emit portLost();
    }
    m_handlingError = false;
}

QByteArray DevicePort::takeAll() { return ::takeAll(m_rxBuffer); }
std::string DevicePort::takeString(int n) { return ::takeString(m_rxBuffer, n); }
QByteArray DevicePort::takeBytes(int n) { return ::takeBytes(m_rxBuffer, n); }
char DevicePort::takeChar() { return ::takeChar(m_rxBuffer); }
quint8 DevicePort::takeUInt8() { return ::takeUInt8(m_rxBuffer); }
quint16 DevicePort::takeUInt16BE() { return ::takeUInt16BE(m_rxBuffer); }
quint32 DevicePort::takeUInt24BE() { return ::takeUInt24BE(m_rxBuffer); }
quint32 DevicePort::takeUInt32BE() { return ::takeUInt32BE(m_rxBuffer); }
quint16 DevicePort::takeUInt16LE() { return ::takeUInt16LE(m_rxBuffer); }
quint32 DevicePort::takeUInt24LE() { return ::takeUInt24LE(m_rxBuffer); }
quint32 DevicePort::takeUInt32LE() { return ::takeUInt32LE(m_rxBuffer); }

char DevicePort::byteAt(int index) const
{
    // With three buffered bytes, index 3 or -1 gives 0.
    return index >= 0 && index < m_rxBuffer.size() ? m_rxBuffer.at(index) : char(0);
}
