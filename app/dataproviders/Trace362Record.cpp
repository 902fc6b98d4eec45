#include "Trace362Record.h"

#include <QIODevice>
#include <QtEndian>

#include <limits>

namespace {

// Reads exactly size bytes, or fails.
bool readExactly(QIODevice &device, char *out, qint64 size)
{
    while (size > 0) {
        const qint64 read = device.read(out, size);
        if (read <= 0)
            return false;
        out += read;
        size -= read;
    }
    return true;
}

double doubleAt(const char *bytes)
{
    return qFromLittleEndian<double>(bytes);
}

} // namespace

bool Trace362Record::read(QIODevice &device)
{
    samples.clear();
    step = 0;
    scale = 0;

    char header[samplesOffset];
    if (!readExactly(device, header, samplesOffset))
        return false;
    const qint32 count = qFromLittleEndian<qint32>(header + countOffset);
    const double stepValue = doubleAt(header + stepOffset);

    const qint64 sampleBytes = count > 0 ? 2 * qint64(count) : 0;
    // Beyond what one table can hold: no real record is that long.
    if (sampleBytes > std::numeric_limits<int>::max() / 2)
        return false;
    // A file on disk tells its size: a count beyond it is refused before anything is
    // allocated. A stream is read in pieces, so it can only fill what it really sends.
    if (!device.isSequential() && device.size() - device.pos() < sampleBytes + qint64(sizeof(double)))
        return false;

    QVector<qint16> values;
    constexpr int piece = 1 << 19;
    for (int done = 0; done < sampleBytes / 2;) {
        const int size = qMin<int>(piece, int(sampleBytes / 2) - done);
        values.resize(done + size);
        if (!readExactly(device, reinterpret_cast<char *>(values.data() + done), 2 * qint64(size)))
            return false;
        done += size;
    }
    char scaleBytes[sizeof(double)];
    if (!readExactly(device, scaleBytes, sizeof scaleBytes))
        return false;

    for (qint16 &value : values)
        value = qFromLittleEndian(value);
    samples = values;
    step = stepValue;
    scale = doubleAt(scaleBytes);
    return true;
}
