#pragma once

#include <QVector>
#include <QtGlobal>

class QIODevice;

// The fixed-record ".362" trace file, little-endian: a point count at byte 440, the x step
// (double) at 520, the count's 16-bit samples from 700, then the z scale (double) in the
// block that follows them. Everything else in the record is unused.
class Trace362Record
{
public:
    static constexpr qint64 countOffset = 440;
    static constexpr qint64 stepOffset = 520;
    static constexpr qint64 samplesOffset = 700;

    // Reads the record from the device's current position. False, with nothing kept, when
    // the device ends before the scale that follows the samples its count announces: a
    // truncated or damaged file. Never reserves room for more samples than the device holds.
    bool read(QIODevice &device);

    // Point i is {i * step, sample i * scale, 0}; a count of 0 or less gives no samples.
    QVector<qint16> samples;
    double step = 0;
    double scale = 0;
};
