/*
 * Builds the byte sequences a simulated instrument sends: a handshake, a fixed-size parameter
 * block, data packets, height reports and a whole profile trace. The trace is assembled as header,
 * preliminary points, start marker, trace block and trailer. Fields mix little-endian and
 * big-endian order, written by two helpers.
 */
#include "InstrumentMessages.h"

namespace InstrumentMessages {

const QByteArray profilometerToken = QByteArrayLiteral("OK");
const QByteArray contourToken = QByteArrayLiteral("Kont_518_V3");
const QByteArray smallProfilometerToken = QByteArrayLiteral("DozaRode");

namespace {

// Writes the low width bytes, least significant first: 0x010203 with width 3 gives 03 02 01.
void appendLE(QByteArray &out, quint32 value, int width)
{
    for (int i = 0; i < width; ++i)
        out.append(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// Same bytes, most significant first: 0x010203 with width 3 gives 01 02 03.
void appendBE(QByteArray &out, quint32 value, int width)
{
    for (int i = width - 1; i >= 0; --i)
        out.append(static_cast<char>((value >> (8 * i)) & 0xFF));
}

} // namespace

QByteArray handshake()
{
    return QByteArrayLiteral("AAA");
}

QByteArray parameterBlock(const QVector<quint32> &parameters)
{
    QByteArray out;
    // Always 120 bytes: 30 four-byte fields, with missing parameters written as 0 and any past the
    // 30th dropped.
    for (int i = 0; i < 30; ++i)
        appendLE(out, i < parameters.size() ? parameters.at(i) : 0, 4);
    return out;
}

QByteArray dataPacket(const ContourSample &sample)
{
    QByteArray out("B");
    appendLE(out, sample.word1, 4);
    appendLE(out, sample.word2, 4);
    appendLE(out, sample.word3, 3);
    // Without word4 a packet is 14 bytes; with it, 3 more bytes plus the closing 0x0A make 18.
    if (sample.hasWord4)
        appendLE(out, sample.word4, 3);
    out.append(static_cast<char>(sample.status));
    out.append(static_cast<char>(sample.alarm));
    if (sample.hasWord4)
        out.append('\x0A');
    return out;
}

QByteArray heightReport(quint16 y)
{
    QByteArray out("Z");
    appendBE(out, y, 2);
    return out;
}

QByteArray traceHeader(quint16 density)
{
    QByteArray out("ST");
    appendLE(out, density, 2);
    return out;
}

QByteArray preliminaryPoint(quint16 y)
{
    QByteArray out("B");
    appendBE(out, y, 2);
    return out;
}

QByteArray blockStartMarker()
{
    return QByteArray("\x00\x00\x00\x01", 4);
}

quint32 blockLengthFor(int samples)
{
    // T = 2 * (L / 8) - 1026 bytes of samples.
    return 8 * (static_cast<quint32>(samples) + 513);
}

QByteArray traceBlockWithLength(quint32 blockLength, quint32 scale, quint16 density,
                                const QVector<quint16> &samples)
{
    // A 15-byte head precedes the samples: big-endian length, 3 zero bytes, little-endian scale
    // and density, then 4 zero bytes. The length is written as given, so it may disagree with the
    // samples.
    QByteArray out;
    appendBE(out, blockLength, 3);
    out.append(3, '\0');
    appendLE(out, scale, 3);
    appendLE(out, density, 2);
    out.append(2, '\0');
    out.append(2, '\0');
    for (quint16 sample : samples)
        appendBE(out, sample, 2);
    return out;
}

QByteArray traceBlock(quint32 scale, quint16 density, const QVector<quint16> &samples)
{
    return traceBlockWithLength(blockLengthFor(samples.size()), scale, density, samples);
}

QByteArray trailer()
{
    return QByteArray("V\x00\x01", 3);
}

QByteArray profileTrace(quint16 density, const QVector<quint16> &preliminary, quint32 scale,
                        const QVector<quint16> &samples)
{
    QByteArray out = traceHeader(density);
    for (quint16 y : preliminary)
        out += preliminaryPoint(y);
    out += blockStartMarker();
    out += traceBlock(scale, density, samples);
    out += trailer();
    return out;
}

} // namespace InstrumentMessages
