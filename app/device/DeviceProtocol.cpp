/*
 * Builds the instrument's commands, mostly short ASCII strings with one binary upload, and sends
 * them through the DevicePort set by setPort. send is false without a port or when the port
 * refuses the command. afterSent runs a follow-up a given time after the port has written
 * everything queued. It relies on the commandWritten and portLost connections made in setPort,
 * which restart the waiting timers. The last pressing command that was sent is cached and saved to
 * Settings.
 */
#include "DeviceProtocol.h"

#include "DevicePort.h"
#include "Logger.h"
#include "Settings.h"
#include "Types.h"

#include <QByteArray>
#include <QDebug>
#include <QString>
#include <QTimer>
#include <QtEndian>

#include <cmath>

namespace {

// A write the port fails is never reported: what waits for it goes on after this long.
constexpr int unreportedWriteMs = 1000;

std::string decimal(qint64 n)
{
    return std::to_string(n);
}

// The signed direction commands: sign picks the letter, 0 stops the drive.
std::string direction(const char *word, int speed, char positive, char negative)
{
    std::string command(word);
    // direction("DX", 5, '-', '+') gives "DX-", a speed of -3 gives "DX+", and 0 gives "DX0".
    command += speed == 0 ? '0' : (speed > 0 ? positive : negative);
    return command;
}

// The instrument keeps what it is sent as whole units: the nearest one, not the one
// below (0.29 * 100 lies just under 29 in double arithmetic).
qint32 scaled(double value, double factor)
{
    // llround takes halves away from zero, so -2.5 becomes -3.
    return static_cast<qint32>(std::llround(value * factor));
}

} // namespace

DeviceProtocol::DeviceProtocol(QObject *parent)
    : QObject(parent)
    , m_lastPressingPower(Settings::instance().power_pressing)
    , m_lastNeedlePressing(Settings::instance().needle_pressing)
{
}

bool DeviceProtocol::send(const std::string &command)
{
    return m_port && m_port->send(command);
}

void DeviceProtocol::setPort(DevicePort *port)
{
    // Connections to the previous port are dropped before switching.
    if (m_port)
        disconnect(m_port, nullptr, this, nullptr);
    m_port = port;
    if (!m_port)
        return;
    // A written command releases the waiting timers only once the queue is empty.
    connect(m_port, &DevicePort::commandWritten, this, [this] { releaseWaiting(false); });
    // The queue went with the link: nothing more will be written.
    connect(m_port, &DevicePort::portLost, this, [this] { releaseWaiting(true); });
}

void DeviceProtocol::afterSent(int ms, QObject *context, std::function<void()> next)
{
    // The timer is parented to context, so destroying context cancels the follow-up.
    auto *timer = new QTimer(context);
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    connect(timer, &QTimer::timeout, context, [timer, next = std::move(next)] {
        // Once only: a report of the port may still restart the timer before it goes.
        timer->disconnect();
        timer->deleteLater();
        next();
    });
    if (!m_port || m_port->queuedCommands() == 0) {
        timer->start(ms);
        return;
    }
    // With commands still queued, the timer first runs for the fallback 1000 ms. For
    // afterSent(200) with two commands queued, it restarts at 200 ms once the last one is written.
    timer->start(unreportedWriteMs);
    m_waiting.append({timer, ms});
}

void DeviceProtocol::releaseWaiting(bool all)
{
    if (m_waiting.isEmpty() || (!all && m_port && m_port->queuedCommands() > 0))
        return;
    const QList<Waiting> waiting = m_waiting;
    m_waiting.clear();
    for (const Waiting &w : waiting) {
        if (w.timer)
            w.timer->start(w.ms);
    }
}

void DeviceProtocol::moveX(int speed)
{
    // The X drive runs the other way round.
    send(direction("DX", speed, '-', '+'));
}

void DeviceProtocol::moveTable(int speed)
{
    send(direction("DY", speed, '+', '-'));
}

void DeviceProtocol::moveConsole(int speed)
{
    send(direction("DZ", speed, '+', '-'));
}

void DeviceProtocol::autoMaxCalib()
{
    logger.log(INFO, "autoMaxCalib");
    send("CV");
}

void DeviceProtocol::sendCalibrationRaValue()
{
    // A value of 0.4 becomes 400 and is padded to "Ka00400". Values with more than five digits are
    // sent unpadded.
    const qint64 value = std::llround(Settings::instance().calibration_Ra_value * 1000);
    std::string digits = decimal(value);
    if (digits.size() < 5)
        digits.insert(0, 5 - digits.size(), '0');
    send("Ka" + digits);
}

void DeviceProtocol::calibrateContour()
{
    send("CK");
}

void DeviceProtocol::setProfileSpeed(int n)
{
    send("PS" + decimal(n));
}

void DeviceProtocol::setContourSpeed(int n)
{
    send("SX" + decimal(n));
}

void DeviceProtocol::pressingPowerApplied()
{
}

std::string DeviceProtocol::mmPerRotationDigits(double value)
{
    // The negated test also rejects NaN.
    if (!(value >= 0.01 && value <= 99.99))
        return {};
    // A value of 2.5 becomes 250 and then "0250", so the command is "R0250"; 99.99 gives "9999".
    std::string digits = decimal(std::llround(value * 100));
    digits.insert(0, 4 - digits.size(), '0');
    return digits;
}

void DeviceProtocol::setMmPerRotation(double value)
{
    const std::string digits = mmPerRotationDigits(value);
    if (digits.empty()) {
        logger.log(WARNING, QStringLiteral("setMmPerRotation: value %1 outside 0.01 to 99.99, not sent")
                                .arg(value)
                                .toUtf8()
                                .toStdString());
        return;
    }
    send("R" + digits);
}

void DeviceProtocol::setFilterLengthIndex(int index)
{
    // The device counts from 1: index 0 sends "PF1".
    send("PF" + decimal(qint64(index) + 1));
}

void DeviceProtocol::profileModeOn()
{
    send("PR1");
}

void DeviceProtocol::profileModeOff()
{
    send("PR0");
}

void DeviceProtocol::setTraceLength(int length)
{
    std::string command("PL");
    // A length of 3 sends "PL3"; the character code is 0x30 plus the length.
    command += static_cast<char>(static_cast<unsigned char>(0x30 + length));
    send(command);
}

void DeviceProtocol::stopAndResetAlarm()
{
    send("CC");
    // Both commands are queued and written in this order.
    send("CA");
}

void DeviceProtocol::startContourCalibration()
{
    send("Ke00000");
    // "Cr" goes 200 ms after "Ke00000" has been written, or after the 1000 ms fallback.
    afterSent(200, this, [this] { send("Cr"); });
}

void DeviceProtocol::changePressingPower(int needlePressing, int pressingPower)
{
    // A repeated pair is skipped only after a successful send has cached it, or until
    // forgetPressingPower clears m_pressingKnown.
    if (m_pressingKnown && needlePressing == m_lastNeedlePressing && pressingPower == m_lastPressingPower)
        return;

    // DOWN with power 30 gives "Pd30"; any other needle value gives 'u'.
    const std::string command = std::string("P") + (needlePressing == DOWN ? "d" : "u") + decimal(pressingPower);
    logger.log(INFO, "changePressingPower to value: " + command);
    // A dropped command changes nothing, so the same values are offered again next time.
    if (!send(command))
        return;

    m_pressingKnown = true;
    m_lastNeedlePressing = needlePressing;
    m_lastPressingPower = pressingPower;
    Settings &settings = Settings::instance();
    settings.power_pressing = pressingPower;
    settings.needle_pressing = needlePressing;
    settings.save();
}

void DeviceProtocol::forgetPressingPower()
{
    m_pressingKnown = false;
}

void DeviceProtocol::uploadDeviceSettings()
{
    qDebug() << "UPLOAD DATA TO CONTOUROGRAPH";
    const Settings &settings = Settings::instance();
    const qint32 words[3] = {scaled(settings.x_axis_compression_ratio, 1000000),
                             scaled(settings.y_axis_compression_ratio, 1000000),
                             scaled(settings.rack_prpendicular, 100)};
    // The upload is 121 bytes: 'O', then three little-endian 32-bit words at offsets 1, 5 and 9,
    // then zeros. An x ratio of 1.5 becomes 1500000.
    QByteArray upload(1 + 30 * 4, '\0');
    upload[0] = 'O';
    for (int i = 0; i < 3; ++i)
        qToLittleEndian<qint32>(words[i], upload.data() + 1 + 4 * i);
    // toStdString keeps the embedded zero bytes, and enqueue copies the string by its size.
    send(upload.toStdString());
}
