/*
 * Single-field readers on a buffer. Each one builds a ByteCursor on the buffer, reads one field
 * and removes the bytes that field took, so every call shifts the remaining bytes to the front.
 */
#include "ByteReaders.h"

#include "ByteCursor.h"

namespace {

// Runs one cursor read on the buffer and removes what it consumed.
template <typename Read>
auto consume(QByteArray &buffer, Read read)
{
    ByteCursor cursor(buffer);
    auto value = read(cursor);
    // Removes exactly what was consumed: takeUInt32LE on a 3-byte buffer removes 3 bytes and
    // leaves the buffer empty.
    buffer.remove(0, cursor.position());
    return value;
}

} // namespace

std::string takeString(QByteArray &buffer, int n)
{
    // The string is shorter than n when the buffer holds fewer bytes.
    return consume(buffer, [n](ByteCursor &c) { return c.takeString(n); });
}

QByteArray takeBytes(QByteArray &buffer, int n)
{
    return consume(buffer, [n](ByteCursor &c) { return c.takeBytes(n); });
}

QByteArray takeAll(QByteArray &buffer)
{
    QByteArray all;
    // Swapping hands over the whole buffer without a copy and leaves it empty.
    all.swap(buffer);
    return all;
}

char takeChar(QByteArray &buffer)
{
    return consume(buffer, [](ByteCursor &c) { return c.takeChar(); });
}

quint8 takeUInt8(QByteArray &buffer)
{
    return consume(buffer, [](ByteCursor &c) { return c.takeUInt8(); });
}

quint16 takeUInt16BE(QByteArray &buffer)
{
    return consume(buffer, [](ByteCursor &c) { return c.takeUInt16BE(); });
}

quint32 takeUInt24BE(QByteArray &buffer)
{
    return consume(buffer, [](ByteCursor &c) { return c.takeUInt24BE(); });
}

quint32 takeUInt32BE(QByteArray &buffer)
{
    return consume(buffer, [](ByteCursor &c) { return c.takeUInt32BE(); });
}

quint16 takeUInt16LE(QByteArray &buffer)
{
    return consume(buffer, [](ByteCursor &c) { return c.takeUInt16LE(); });
}

quint32 takeUInt24LE(QByteArray &buffer)
{
    return consume(buffer, [](ByteCursor &c) { return c.takeUInt24LE(); });
}

quint32 takeUInt32LE(QByteArray &buffer)
{
    return consume(buffer, [](ByteCursor &c) { return c.takeUInt32LE(); });
}
