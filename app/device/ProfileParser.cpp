/*
 * Decodes the profile instrument's byte stream with a state machine. parse runs steps while the
 * current state has enough bytes, then drops the consumed bytes from m_buffer, so an incomplete
 * item waits for the next call. In Idle it reads 'Z' height reports. A trace runs from the "ST"
 * header through preliminary points, a marker, the block length, the scale and the block header,
 * to one block of samples and a trailer. Malformed headers send the parser back to Idle, and
 * calibration text is searched for its end marker.
 */
#include "ProfileParser.h"

#include "ByteCursor.h"

#include <QDebug>

#include <algorithm>

namespace {

constexpr quint8 heightReport = 'Z';
constexpr quint8 preliminaryPoint = 'B';
const QByteArray calibrationEnd = QByteArrayLiteral("Stage 6");

} // namespace

ProfileParser::ProfileParser(QObject *parent)
    : DeviceParser(parent)
{
    // Registered so these types can travel through queued signal connections.
    qRegisterMetaType<ProfilePoint>("ProfilePoint");
    qRegisterMetaType<QVector<ProfilePoint>>("QVector<ProfilePoint>");
    qDebug() << "ProfileParser was created";
}

void ProfileParser::parse()
{
    ByteCursor cursor(m_buffer);
    while (bytesNeeded(cursor))
        parseStep(cursor);
    m_buffer.remove(0, cursor.position());
}

// Number of sample bytes in a block of m_blockLength. Example: 8256 gives 2 * 1032 - 1026 = 1038
// bytes, that is 519 samples.
int ProfileParser::sampleBytes() const
{
    return 2 * (m_blockLength / 8) - 1026;
}

int ProfileParser::blockSamples() const
{
    // At least one sample, even when the formula gives zero or less.
    return std::max(sampleBytes() / 2, 1);
}

bool ProfileParser::bytesNeeded(const ByteCursor &cursor) const
{
    const int available = cursor.remaining();
    switch (m_state) {
    case Idle:
    case BlockLength:
    case Trailer:
        return available >= 4;
    case Preliminary:
    case TraceStart:
    case BlockHeader:
        return available >= 5;
    case Scale:
        return available >= 7;
    case TraceBlock:
        // The whole block at once: two leading bytes and every sample.
        return available >= 2 + 2 * blockSamples();
    case Calibration:
        // Bytes held from the previous call count too, so the end marker can be found when it
        // spans two reads.
        return available > 0 && m_calibrationTail.size() + available >= 2;
    default:
        return false;
    }
}

void ProfileParser::parseStep(ByteCursor &cursor)
{
    // The saved calibration bytes belong only to an unbroken calibration run.
    if (m_state != Calibration)
        m_calibrationTail.clear();

    switch (m_state) {
    case Idle:
        parseIdle(cursor);
        break;
    case Preliminary:
        parsePreliminary(cursor);
        break;
    case TraceStart:
        parseTraceStart(cursor);
        break;
    case BlockLength:
        parseBlockLength(cursor);
        break;
    case Scale:
        parseScale(cursor);
        break;
    case BlockHeader:
        parseBlockHeader(cursor);
        break;
    case TraceBlock:
        parseTraceBlock(cursor);
        break;
    case Trailer:
        parseTrailer(cursor);
        break;
    case Calibration:
        parseCalibration(cursor);
        break;
    default:
        break;
    }
}

void ProfileParser::parseIdle(ByteCursor &cursor)
{
    // Any other byte is dropped by itself, so the parser finds the next report one byte at a time.
    if (cursor.takeUInt8() != heightReport)
        return;
    emit extendWorkTimeScreen();
    emit yValueRead(cursor.takeUInt16BE());
}

void ProfileParser::parseTraceStart(ByteCursor &cursor)
{
    // A mismatch drops the bytes read so far and keeps looking for the header.
    if (cursor.takeUInt8() != 'S')
        return;
    if (cursor.takeUInt8() != 'T')
        return;
    m_sampleCounter = 0;
    const int density = cursor.takeUInt16LE();
    if (density == 0) {
        dropMalformedBlock("sample density 0 in the trace header");
        return;
    }
    m_sampleDensity = density;
    m_state = Preliminary;
}

void ProfileParser::parsePreliminary(ByteCursor &cursor)
{
    // Two 'B' three bytes apart mark a point. Only three bytes are consumed, so the second 'B'
    // starts the next point.
    if (cursor.peek(0) == preliminaryPoint && cursor.peek(3) == preliminaryPoint) {
        parsePreliminaryPoint(cursor);
        return;
    }
    static const quint8 marker[] = {0x00, 0x00, 0x00, 0x01};
    // Bytes up to the first mismatch are dropped. After that, matching starts again.
    for (quint8 expected : marker) {
        if (cursor.takeUInt8() != expected)
            return;
    }
    m_state = BlockLength;
    emit dataReset();
}

void ProfileParser::parsePreliminaryPoint(ByteCursor &cursor)
{
    cursor.skip(1);
    const int y = cursor.takeUInt16BE();
    emit yValueRead(y);
    ProfilePoint point;
    // Example: point 1 at density 40 gives x = 1 * 500 / 12.5 / 40 * 1000 = 1000.
    point.x = static_cast<double>(m_sampleCounter) * 500 / 12.5 / m_sampleDensity * 1000;
    point.y = y;
    emit preliminaryProfilePointReceived(point);
    ++m_sampleCounter;
}

void ProfileParser::parseBlockLength(ByteCursor &cursor)
{
    m_blockLength = static_cast<int>(cursor.takeUInt24BE());
    // A length this short could not hold the block header and samples that follow.
    if (m_blockLength < minBlockLength) {
        dropMalformedBlock("block length below the smallest block");
        return;
    }
    m_state = Scale;
}

void ProfileParser::parseScale(ByteCursor &cursor)
{
    cursor.skip(3);
    m_heightScale = static_cast<int>(cursor.takeUInt24LE());
    m_state = BlockHeader;
}

void ProfileParser::parseBlockHeader(ByteCursor &cursor)
{
    const int density = cursor.takeUInt16LE();
    cursor.skip(2);
    if (density == 0) {
        dropMalformedBlock("sample density 0 in the block header");
        return;
    }
    m_sampleDensity = density;
    m_state = TraceBlock;
    m_blockPosition = 0;
    m_sampleCounter = 0;
}

void ProfileParser::parseTraceBlock(ByteCursor &cursor)
{
    cursor.skip(2);
    const int samples = blockSamples();
    for (int i = 0; i < samples; ++i) {
        const quint16 raw = cursor.takeUInt16BE();
        ProfilePoint point;
        // Example: sample 3 at density 1000 gives x = 3. A scale of 1000000 and a raw value of 500
        // give y = 5.
        point.x = static_cast<double>(m_sampleCounter) / m_sampleDensity * 1000;
        point.y = static_cast<double>(m_heightScale) * raw * 0.00000001;
        m_batch.append(point);
        if (m_batch.size() == pointsPerBatch) {
            emit mainProfilePointReceived(m_batch);
            m_batch.clear();
        }
        ++m_sampleCounter;
        m_blockPosition += 2;
    }
    // Sends the last partial batch, so every point of the block is out before tracedReceived.
    if (!m_batch.isEmpty()) {
        emit mainProfilePointReceived(m_batch);
        m_batch.clear();
    }
    m_state = Trailer;
    emit tracedReceived();
}

void ProfileParser::parseTrailer(ByteCursor &cursor)
{
    const QByteArray trailer = cursor.takeBytes(3);
    // The three bytes may be in any order. Anything else asks for writeCV, and the parser keeps
    // waiting for the trailer.
    if (trailer.contains('V') && trailer.contains('\x00') && trailer.contains('\x01')) {
        m_state = Idle;
        return;
    }
    emit writeCV();
}

void ProfileParser::parseCalibration(ByteCursor &cursor)
{
    const QByteArray text = m_calibrationTail + cursor.takeAll();
    if (text.contains(calibrationEnd)) {
        m_calibrationTail.clear();
        m_state = Idle;
        emit calibrationFinished();
        return;
    }
    // Keeps one byte less than the marker, enough to complete a marker split across calls without
    // matching it twice.
    m_calibrationTail = text.right(calibrationEnd.size() - 1);
}

void ProfileParser::dropMalformedBlock(const char *why)
{
    qDebug() << "ProfileParser: trace dropped," << why;
    // Remaining bytes are then read as Idle input until the next 'Z'.
    m_state = Idle;
}
