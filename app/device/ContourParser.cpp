/*
 * Turns the instrument's byte stream into signals through a state machine in m_state. State 0
 * waits for the "AAA" handshake, state 1 reads the parameter block and may save axis ratios, and
 * state 2 reads data packets from then on. parse walks the buffered bytes with one cursor, runs
 * steps while the current state has enough bytes, and then removes everything consumed at once.
 * Each data packet reports the console level and any alarm change, and it yields a ContourData
 * record when its sample is in range.
 */
#include "ContourParser.h"

#include "ByteCursor.h"
#include "Settings.h"
#include "Types.h"

#include <QDebug>

namespace {

// Failed handshake attempts tolerated before the parser goes straight to data packets. Each failed
// attempt consumes one to three bytes.
constexpr int maxHandshakeFailures = 200;
constexpr int parameterCount = 30;
constexpr quint32 parameterBlockEnd = 0xFFFFFFFF;
constexpr quint8 packetStart = 'B';
constexpr quint8 word4Present = 0x0A;
constexpr quint32 maxSampleValue = 2000000;

bool inRatioRange(double ratio)
{
    return ratio >= 0.95 && ratio <= 1.05;
}

} // namespace

ContourParser::ContourParser(int deviceType, QObject *parent)
    : DeviceParser(parent)
    , m_deviceType(deviceType)
{
    qRegisterMetaType<ContourData>("ContourData");
}

bool ContourParser::isValidSample(quint32 word1, quint32 word3)
{
    // word1 is compared as a signed value, so a word1 read as negative passes. word3, at most 24
    // bits, is rejected above 2,000,000.
    return static_cast<qint32>(word1) <= static_cast<qint32>(maxSampleValue) && word3 <= maxSampleValue;
}

void ContourParser::parse()
{
    ByteCursor cursor(m_buffer);
    // Stops when fewer bytes are left than the current state needs. Those bytes stay in the buffer
    // for the next parse.
    while (bytesNeeded(cursor))
        parseStep(cursor);
    m_buffer.remove(0, cursor.position());
}

bool ContourParser::bytesNeeded(const ByteCursor &cursor) const
{
    switch (m_state) {
    case 0:
        return cursor.remaining() >= 4;
    case 1:
        return cursor.remaining() >= 121;
    case 2:
        // A packet with the fourth word is 17 bytes, and the look-ahead byte after it makes 18.
        return cursor.remaining() >= 19;
    default:
        return false;
    }
}

void ContourParser::parseStep(ByteCursor &cursor)
{
    switch (m_state) {
    case 0:
        parseHandshake(cursor);
        break;
    case 1:
        parseParameters(cursor);
        break;
    case 2:
        parseDataPacket(cursor);
        break;
    default:
        break;
    }
}

void ContourParser::parseHandshake(ByteCursor &cursor)
{
    // A mismatch returns right after the byte that failed. For "xAAA", the first attempt eats the
    // x and the next one finds the handshake.
    for (int i = 0; i < 3; ++i) {
        if (cursor.takeUInt8() != 'A') {
            // An instrument that never says "AAA" still reaches its data packets.
            if (++m_handshakeFailures > maxHandshakeFailures)
                m_state = 2;
            return;
        }
    }
    m_state = 1;
}

void ContourParser::parseParameters(ByteCursor &cursor)
{
    quint32 parameters[parameterCount];
    for (int i = 0; i < parameterCount; ++i) {
        const quint32 value = cursor.takeUInt32LE();
        // An end marker that arrives before 30 values leaves the settings untouched.
        if (value == parameterBlockEnd) {
            m_state = 2;
            return;
        }
        qDebug().noquote() << QStringLiteral("Param_%1: %2").arg(i).arg(value);
        parameters[i] = value;
    }

    Settings &settings = Settings::instance();
    // The value is in signed millionths: 1020000 gives 1.02 and is kept, while 1060000 gives 1.06
    // and nothing is saved.
    const double x = static_cast<qint32>(parameters[0]) / 1000000.0;
    qDebug() << "x_axis_compression_ratio: " << x;
    if (inRatioRange(x)) {
        settings.x_axis_compression_ratio = x;
        const double y = static_cast<qint32>(parameters[1]) / 1000000.0;
        qDebug() << "y_axis_compression_ratio: " << y;
        if (inRatioRange(y)) {
            settings.y_axis_compression_ratio = y;
            // Saved only when both ratios pass. For example, 9000 gives 90.0.
            settings.rack_prpendicular = static_cast<qint32>(parameters[2]) / 100.0;
            settings.save();
        }
    }
    // A full block moves on without an end marker. A marker that still follows is eaten one byte
    // at a time by the data step, because 0xFF is not 'B'.
    m_state = 2;
}

void ContourParser::parseDataPacket(ByteCursor &cursor)
{
    // A byte other than 'B' is dropped, so the parser resynchronises on the next byte.
    if (cursor.takeUInt8() != packetStart)
        return;

    // The optional fourth word shows itself by the byte after the packet (offset 17).
    const bool hasWord4 = cursor.peek(16) == word4Present;
    const quint32 word1 = cursor.takeUInt32LE();
    const quint32 word2 = cursor.takeUInt32LE();
    const quint32 word3 = cursor.takeUInt24LE();
    m_word1 = static_cast<int>(word1);
    m_word2 = static_cast<int>(word2);
    m_word3 = static_cast<int>(word3);
    // Without a fourth word, m_word4 keeps its previous value, and record() still puts that value
    // in y.
    if (hasWord4)
        m_word4 = static_cast<int>(cursor.takeUInt24LE());
    const unsigned status = cursor.takeUInt8();
    const unsigned alarm = cursor.takeUInt8();

    // The end of a calibration is acknowledged on every such packet, changed or not.
    if (status == 109 && (alarm == 10 || alarm == 110))
        emit makeAlarmByteZero();

    // Signals go out only when the alarm or status byte differs from the previous packet's.
    if (static_cast<int>(alarm) != m_lastAlarm || static_cast<int>(status) != m_lastStatus) {
        m_lastAlarm = static_cast<int>(alarm);
        m_lastStatus = static_cast<int>(status);
        dispatchAlarm(alarm, status);
    }

    emit consoleLevelRead(m_word2);
    if (!isValidSample(word1, word3))
        return;

    ContourData data = record();
    data.hasY = hasWord4;
    emit dataReceived(data);
}

ContourData ContourParser::record() const
{
    ContourData data;
    data.x = m_word3;
    data.y = m_word4;
    switch (m_deviceType) {
    case CONTOURPROF:
        data.consoleHeight = 0;
        data.probeHeight = m_word2;
        data.batchNotificationSize = 8;
        break;
    case PROFILE_MINI:
        data.consoleHeight = m_word2;
        data.probeHeight = m_word1;
        data.batchNotificationSize = 20;
        break;
    default:
        data.consoleHeight = m_word1;
        data.probeHeight = m_word2;
        data.batchNotificationSize = 8;
        break;
    }
    return data;
}

void ContourParser::dispatchAlarm(unsigned alarm, unsigned status)
{
    qDebug() << "ALARM BYTE: " << alarm << " Status: " << status;
    switch (alarm) {
    case 0:
        emit normalStatus();
        break;
    case 1:
    case 101:
        emit makeAlarmByteZero();
        emit pushButtonStopTrace();
        break;
    case 2:
    case 102:
        emit pushButtonStartTrace();
        break;
    case 3:
    case 103:
        emit needCalibration();
        break;
    case 4:
        emit makeAlarmByteZero();
        emit crashDevice();
        break;
    case 5:
    case 6:
    case 7:
    case 9:
    case 100:
    case 105:
    case 106:
    case 107:
    case 108:
    case 109:
        emit prepareTrace();
        break;
    case 8:
        emit newLoaderStatusFindMinMax(status);
        emit prepareTrace();
        break;
    case 10:
        emit newLoaderStatusCalibration(status);
        emit prepareTrace();
        break;
    case 110:
        emit prepareTrace();
        if (status == 109)
            emit makeAlarmByteZero();
        break;
    // Unknown codes emit nothing, but they are still remembered as the last alarm, so they are not
    // dispatched again until a byte changes.
    default:
        break;
    }
}
