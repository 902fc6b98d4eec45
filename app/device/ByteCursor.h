#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <string>

// Reads the instrument's binary fields from a byte array without removing them: the
// parsers walk a whole arrival with one cursor and drop what they consumed once, instead
// of shifting the buffer after every field. A fixed-width read past the end counts each
// missing byte as 0 and leaves the cursor at the end.
class ByteCursor
{
public:
    explicit ByteCursor(const QByteArray &bytes, int position = 0);

    int position() const { return m_position; }
    int remaining() const { return m_bytes.size() - m_position; }
    // The byte at offset from the cursor, 0 when there is none.
    quint8 peek(int offset) const;
    void skip(int n);

    char takeChar();
    quint8 takeUInt8();
    quint16 takeUInt16BE();
    quint32 takeUInt24BE();
    quint32 takeUInt32BE();
    quint16 takeUInt16LE();
    quint32 takeUInt24LE();
    quint32 takeUInt32LE();
    QByteArray takeBytes(int n);
    std::string takeString(int n);
    QByteArray takeAll();

private:
    quint32 takeBigEndian(int width);
    quint32 takeLittleEndian(int width);

    const QByteArray &m_bytes;
    int m_position;
};
