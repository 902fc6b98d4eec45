/*
 * Splits a device's bytes into lines through one reusable buffer. Bytes m_begin..m_end have been
 * read but not yet handed out, and m_bufferStart is the device offset of the buffer's first byte,
 * so pos() and seek() work in device offsets. readLine searches the unread bytes for an LF and
 * calls fill to compact the buffer and append more when it finds none.
 */
#include "LineReader.h"

#include <QIODevice>

#include <cstring>

namespace {

// Bytes per device read. The buffer holds this plus maxLineLength, so a partial line shorter than
// maxLineLength, once moved to the front, always leaves room for a full chunk.
constexpr int chunkSize = 1 << 18;

std::string_view withoutLineEnd(const char *begin, const char *end)
{
    // Only a CR right before the end is dropped: "a\r\r\n" gives "a\r".
    if (end > begin && end[-1] == '\r')
        --end;
    return std::string_view(begin, size_t(end - begin));
}

} // namespace

LineReader::LineReader(QIODevice *device)
    : m_device(device)
    , m_bufferStart(device ? device->pos() : 0)
{
    m_buffer.resize(chunkSize + LineReader::maxLineLength);
}

bool LineReader::fill()
{
    if (!m_device)
        return false;
    const int unread = m_end - m_begin;
    if (m_begin > 0) {
        std::memmove(m_buffer.data(), m_buffer.constData() + m_begin, size_t(unread));
        // Dropping the front bytes moves the buffer's device offset by the same amount, so pos()
        // keeps its value.
        m_bufferStart += m_begin;
        m_begin = 0;
        m_end = unread;
    }
    const int room = m_buffer.size() - m_end;
    if (room <= 0)
        return false;
    const qint64 read = m_device->read(m_buffer.data() + m_end, qMin<qint64>(room, chunkSize));
    if (read <= 0)
        return false;
    m_end += int(read);
    return true;
}

bool LineReader::atEnd()
{
    return m_begin == m_end && !fill();
}

std::string_view LineReader::readLine()
{
    // Where the LF search resumes, so bytes already searched are not searched again after a fill.
    int scanned = m_begin;
    for (;;) {
        const char *start = m_buffer.constData() + m_begin;
        const void *lf = std::memchr(m_buffer.constData() + scanned, '\n', size_t(m_end - scanned));
        if (lf) {
            const char *lineEnd = static_cast<const char *>(lf);
            m_begin = int(lineEnd - m_buffer.constData()) + 1;
            m_lineEnded = true;
            return withoutLineEnd(start, lineEnd);
        }
        if (m_end - m_begin >= maxLineLength) {
            // Keep the first maxLineLength bytes, drop the rest of the line.
            m_cutLine = QByteArray(start, maxLineLength);
            m_begin += maxLineLength;
            m_lineEnded = false;
            for (;;) {
                const void *next = std::memchr(m_buffer.constData() + m_begin, '\n', size_t(m_end - m_begin));
                if (next) {
                    m_begin = int(static_cast<const char *>(next) - m_buffer.constData()) + 1;
                    m_lineEnded = true;
                    break;
                }
                m_begin = m_end;
                if (!fill())
                    break;
            }
            return withoutLineEnd(m_cutLine.constData(), m_cutLine.constData() + m_cutLine.size());
        }
        // Example: with m_begin 1000 and m_end 5000, 4000 bytes were searched. fill moves them to
        // 0..4000, so the search resumes at 4000.
        const int scannedFromBegin = m_end - m_begin;
        if (!fill()) {
            // The last line has no LF.
            const char *lineEnd = m_buffer.constData() + m_end;
            const char *lineStart = m_buffer.constData() + m_begin;
            m_begin = m_end;
            m_lineEnded = false;
            return withoutLineEnd(lineStart, lineEnd);
        }
        scanned = m_begin + scannedFromBegin;
    }
}

bool LineReader::lineEnded() const
{
    return m_lineEnded;
}

qint64 LineReader::pos() const
{
    return m_bufferStart + m_begin;
}

bool LineReader::seek(qint64 pos)
{
    // A target inside the buffered bytes only moves m_begin. Any other target seeks the device and
    // empties the buffer.
    if (pos >= m_bufferStart && pos <= m_bufferStart + m_end) {
        m_begin = int(pos - m_bufferStart);
        return true;
    }
    if (!m_device || !m_device->seek(pos))
        return false;
    m_bufferStart = pos;
    m_begin = 0;
    m_end = 0;
    return true;
}
