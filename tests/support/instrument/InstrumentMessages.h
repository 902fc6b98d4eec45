#pragma once

#include <QByteArray>
#include <QVector>
#include <QtGlobal>

// The instruments' messages byte for byte, built independently of the program's parsers
// so that tests and fuzz seeds check the parsers against the wire layout itself.
namespace InstrumentMessages {

// One data packet of the contour family. The words are raw: which one is the console
// height, the probe height or x depends on the instrument type.
struct ContourSample
{
    quint32 word1 = 0;
    quint32 word2 = 0;
    quint32 word3 = 0;
    bool hasWord4 = false;
    quint32 word4 = 0;
    quint8 status = 0;
    quint8 alarm = 0;
};

// Identification texts the instruments put in their reply to "CP".
extern const QByteArray profilometerToken;      // "OK"
extern const QByteArray contourToken;           // "Kont_518_V3"
extern const QByteArray smallProfilometerToken; // "DozaRode"

// Contour family.
QByteArray handshake(); // "AAA"
// 30 little-endian 32-bit parameters; missing ones are 0.
QByteArray parameterBlock(const QVector<quint32> &parameters);
// "B", word 1 and 2 (LE32), word 3 (LE24), [word 4 (LE24)], status, alarm; a packet
// with word 4 is followed by 0x0A, the byte that announces it.
QByteArray dataPacket(const ContourSample &sample);

// Profilometer.
QByteArray heightReport(quint16 y);      // "Z", y BE16
QByteArray traceHeader(quint16 density); // "ST", N LE16
QByteArray preliminaryPoint(quint16 y);  // "B", y BE16
QByteArray blockStartMarker();           // 00 00 00 01
// Block length L whose trace block holds exactly this many samples.
quint32 blockLengthFor(int samples);
// Block length (BE24), scale (3 unused bytes, S LE24), block header (N LE16, 2 unused),
// trace block (2 unused bytes, samples BE16) for the given samples.
QByteArray traceBlock(quint32 scale, quint16 density, const QVector<quint16> &samples);
// The same with an explicit block length, for malformed blocks.
QByteArray traceBlockWithLength(quint32 blockLength, quint32 scale, quint16 density,
                                const QVector<quint16> &samples);
QByteArray trailer(); // "V", 00, 01
// Header, preliminary points, start marker, block and trailer: a whole trace. The last
// preliminary point is never reported as a point (no "B" follows it), and a zero byte
// in it would merge with the start marker, as on the instrument.
QByteArray profileTrace(quint16 density, const QVector<quint16> &preliminary, quint32 scale,
                        const QVector<quint16> &samples);

} // namespace InstrumentMessages
