#include "SaveTarget.h"

#include <QFileInfo>

namespace SaveTarget {

bool accepts(const QString &path)
{
    const QFileInfo target(path);
    // A dangling link does not exist: the save makes the file it points to.
    return !target.exists() || target.isFile();
}

} // namespace SaveTarget
