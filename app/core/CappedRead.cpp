#include "CappedRead.h"

#include <QIODevice>

#include <limits>

namespace {

// Where a device that tells no size starts, and what one read takes at most once the
// expected content is in: a small read tells the end without growing the buffer.
constexpr qint64 chunk = 64 * 1024;

} // namespace

CappedRead readCapped(QIODevice &device, qint64 limit)
{
    CappedRead result;
    // A QByteArray holds less than 2 GiB.
    limit = qBound<qint64>(0, limit, std::numeric_limits<int>::max() - chunk);
    const qint64 expected = device.isSequential() ? device.bytesAvailable() : device.size() - device.pos();
    if (expected > limit) {
        result.tooLarge = true;
        return result;
    }
    QByteArray &data = result.data;
    if (expected > 0)
        data.reserve(int(expected));
    char probe[4096];
    for (;;) {
        const qint64 room = data.capacity() - data.size();
        qint64 got = 0;
        if (room > 0) {
            // Within the reserved room: no reallocation.
            const int old = data.size();
            data.resize(old + int(room));
            got = device.read(data.data() + old, room);
            data.resize(old + int(qMax<qint64>(got, 0)));
        } else {
            got = device.read(probe, qint64(sizeof probe));
            if (got > 0) {
                const qint64 needed = data.size() + got;
                if (needed > limit) {
                    result.tooLarge = true;
                    break;
                }
                // More than expected: grow by doubling, never past the limit.
                data.reserve(int(qMin(limit, qMax(needed, qMax<qint64>(2 * data.size(), chunk)))));
                data.append(probe, int(got));
            }
        }
        if (got < 0)
            result.failed = true;
        if (got <= 0)
            break;
    }
    if (result.tooLarge)
        data = QByteArray();
    return result;
}
