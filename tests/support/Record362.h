#pragma once

// A ".362" trace record as the old profilometer program wrote it: a 700-byte header (the
// point count at 440, the x step at 520), the samples, then an 80-byte block that starts
// with the z scale. The fills are what the bytes the reader skips hold.

#include <QByteArray>
#include <QVector>
#include <QtEndian>

#include <cstring>

inline QByteArray record362(qint32 count, double step, const QVector<qint16> &samples, double scale,
                            char headerFill = 0, char scaleFill = 0)
{
    char header[700];
    std::memset(header, headerFill, sizeof header);
    qToLittleEndian(count, header + 440);
    qToLittleEndian(step, header + 520);
    QByteArray bytes(header, sizeof header);
    for (qint16 sample : samples) {
        char two[2];
        qToLittleEndian(sample, two);
        bytes.append(two, 2);
    }
    char scaleBlock[80];
    std::memset(scaleBlock, scaleFill, sizeof scaleBlock);
    qToLittleEndian(scale, scaleBlock);
    bytes.append(scaleBlock, sizeof scaleBlock);
    return bytes;
}
