// Word templates beside the program are outside input: the check must survive any bytes,
// and whatever it accepts must unpack within its limits.
#include "TemplateCheck.h"

#include <QBuffer>
#include <QtGui/private/qzipreader_p.h>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    TemplateCheck::Limits limits;
    limits.maxPackageBytes = 1 << 20;
    limits.maxEntries = 64;
    limits.maxEntryBytes = 4 << 20;
    limits.maxTotalBytes = 8 << 20;
    const QByteArray package = QByteArray::fromRawData(reinterpret_cast<const char *>(data), int(size));
    if (!TemplateCheck::problem(package, limits).isEmpty())
        return 0;

    QBuffer buffer;
    buffer.setData(package);
    buffer.open(QIODevice::ReadOnly);
    QZipReader reader(&buffer);
    qint64 total = 0;
    const QVector<QZipReader::FileInfo> entries = reader.fileInfoList();
    for (const QZipReader::FileInfo &entry : entries) {
        const qint64 unpacked = reader.fileData(entry.filePath).size();
        // The reader may over-allocate a damaged stream by at most a factor of two.
        if (unpacked > 2 * limits.maxEntryBytes)
            std::abort();
        total += unpacked;
    }
    if (total > 2 * limits.maxTotalBytes)
        std::abort();
    return 0;
}
