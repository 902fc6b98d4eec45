#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <string_view>

class QIODevice;

// Reads a device line by line as raw bytes, through a large buffer, without decoding.
// A line is handed out without its LF (and without a CR before it) and stays valid until
// the next call. Lines longer than maxLineLength are cut there; the rest of such a line
// is skipped, so a file without line ends never makes one giant allocation.
class LineReader
{
public:
    static constexpr int maxLineLength = 1 << 20;

    explicit LineReader(QIODevice *device);

    // True when every byte has been handed out.
    bool atEnd();
    std::string_view readLine();
    // Whether the line readLine() last handed out ended with an LF: false only for a last
    // line that the device's end cut off.
    bool lineEnded() const;
    // Byte offset of the next line from the device's start, for seek().
    qint64 pos() const;
    // Returns to an offset that pos() gave; false when the device cannot go there.
    bool seek(qint64 pos);

private:
    // Moves the unread bytes to the front and appends more; false at the device's end.
    bool fill();

    QIODevice *m_device;
    QByteArray m_buffer;
    QByteArray m_cutLine;
    int m_begin = 0;
    int m_end = 0;
    qint64 m_bufferStart = 0;
    bool m_lineEnded = true;
};
