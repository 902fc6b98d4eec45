/*
 * Reads fields from a byte array by moving a position that never leaves 0..size, and reads past
 * the end yield zeros instead of failing. The array is held by reference, so it must outlive the
 * cursor.
 */
#include "ByteCursor.h"

#include <algorithm>

ByteCursor::ByteCursor(const QByteArray &bytes, int position)
    : m_bytes(bytes)
    , m_position(std::clamp(position, 0, bytes.size()))
{
}

quint8 ByteCursor::peek(int offset) const
{
    const int index = m_position + offset;
    // A negative offset also reads as 0.
    if (offset < 0 || index >= m_bytes.size())
        return 0;
    return static_cast<quint8>(m_bytes.at(index));
}

void ByteCursor::skip(int n)
{
    // A negative n does nothing, and a larger one stops at the end.
    m_position += std::clamp(n, 0, remaining());
}

char ByteCursor::takeChar()
{
    return static_cast<char>(takeUInt8());
}

quint8 ByteCursor::takeUInt8()
{
    const quint8 value = peek(0);
    skip(1);
    return value;
}

quint32 ByteCursor::takeBigEndian(int width)
{
    quint32 value = 0;
    // The first byte is most significant: 01 02 gives 0x0102, and a lone 01 gives 0x0100.
    for (int i = 0; i < width; ++i)
        value = (value << 8) | peek(i);
    skip(width);
    return value;
}

quint32 ByteCursor::takeLittleEndian(int width)
{
    quint32 value = 0;
    // The first byte is least significant: 01 02 gives 0x0201, and a lone 01 gives 0x0001.
    for (int i = 0; i < width; ++i)
        value |= quint32(peek(i)) << (8 * i);
    skip(width);
    return value;
}

quint16 ByteCursor::takeUInt16BE() { return static_cast<quint16>(takeBigEndian(2)); }
quint32 ByteCursor::takeUInt24BE() { return takeBigEndian(3); }
quint32 ByteCursor::takeUInt32BE() { return takeBigEndian(4); }
quint16 ByteCursor::takeUInt16LE() { return static_cast<quint16>(takeLittleEndian(2)); }
quint32 ByteCursor::takeUInt24LE() { return takeLittleEndian(3); }
quint32 ByteCursor::takeUInt32LE() { return takeLittleEndian(4); }

QByteArray ByteCursor::takeBytes(int n)
{
    // Gives fewer bytes than n when fewer remain, and none for a negative n.
    const int count = std::clamp(n, 0, remaining());
    const QByteArray bytes = m_bytes.mid(m_position, count);
    m_position += count;
    return bytes;
}

std::string ByteCursor::takeString(int n)
{
    const QByteArray bytes = takeBytes(n);
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

QByteArray ByteCursor::takeAll()
{
    return takeBytes(remaining());
}
