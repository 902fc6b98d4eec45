#pragma once

#include <QByteArray>
#include <QString>

// Decides whether a Word template from outside the program can be used. The user may
// put any file into the "doctemplates" folder, so the package is checked before it is
// unpacked: its size, the number of entries, the inflated size of each entry and of the
// whole (what the entries really inflate to, not what their headers claim), the entry
// checksums, and every XML part (well-formed, no DTD and so no entity declarations, a
// bounded nesting depth). The archive is walked the way QZipReader walks it, so what
// passes here is exactly what the reader will unpack later.
class TemplateCheck
{
public:
    struct Limits
    {
        qint64 maxPackageBytes = 32 * 1024 * 1024;
        int maxEntries = 1000;
        qint64 maxEntryBytes = 32 * 1024 * 1024;
        qint64 maxTotalBytes = 64 * 1024 * 1024;
        int maxXmlDepth = 256;
    };

    // Empty text when the package can be used, otherwise why it cannot (for the log).
    static QString problem(const QByteArray &package, const Limits &limits);

    // Empty text for a well-formed XML part without DTD and within the depth limit.
    static QString xmlProblem(const QByteArray &xml, int maxDepth);
};
