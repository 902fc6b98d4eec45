#pragma once

#include <QString>

// Where a save may put its file. Saves write through a temporary file renamed over the
// target, or write the target directly: over a device node, a FIFO or a folder either
// would replace it, block, or reach the device, and then report success.
namespace SaveTarget {

// True when nothing exists at path or it is a regular file (a link counts as what it
// points to); false for anything else, which a save then refuses and leaves untouched.
bool accepts(const QString &path);

} // namespace SaveTarget
