#pragma once

#include <QByteArray>

class QIODevice;

// What a bounded read of a device found.
struct CappedRead
{
    // Everything the device held; empty when it held too much.
    QByteArray data;
    // The device held more than the limit: nothing of it is kept.
    bool tooLarge = false;
    // The device reported a read error; data holds what came before it.
    bool failed = false;
};

// Reads an open device from its position to its end, but never more than limit bytes.
// The buffer is as large as the device says it holds, not as large as the limit allows;
// a device that says nothing (a pipe, a device node) or a file that grows while it is read
// is read on in steps, and refused as soon as it passes the limit.
CappedRead readCapped(QIODevice &device, qint64 limit);
