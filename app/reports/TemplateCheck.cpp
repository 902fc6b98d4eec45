/*
 * Checks a Word package in two stages: archiveProblem walks the raw zip bytes (end record, central
 * directory, local headers) and inflates each entry's real data under size limits to compare it
 * with its declared size and CRC. Only when that passes does problem open the same bytes with
 * QZipReader and run xmlProblem on every .xml and .rels part. The package must also contain
 * word/document.xml. The first problem found is returned as log text, and an empty string means
 * the package can be used.
 */
#include "TemplateCheck.h"

#include <QBuffer>
#include <QXmlStreamReader>
#include <QtGui/private/qzipreader_p.h>

#include <zlib.h>

#include <algorithm>

namespace {

// Zip record signatures and sizes.
constexpr quint32 endOfDirectorySignature = 0x06054b50;
constexpr quint32 centralHeaderSignature = 0x02014b50;
constexpr quint32 localHeaderSignature = 0x04034b50;
constexpr int endOfDirectorySize = 22;
constexpr int centralHeaderSize = 46;
constexpr int localHeaderSize = 30;
// The highest format version QZipReader unpacks; it returns nothing for later ones.
constexpr int readerZipVersion = 20;
constexpr int methodStored = 0;
constexpr int methodDeflated = 8;

// Zip fields are little-endian, so the bytes 50 4b read as 0x4b50. The caller must keep pos and
// pos + 1 inside b.
quint16 u16(const QByteArray &b, qint64 pos)
{
    return quint16(uchar(b[int(pos)]) | uchar(b[int(pos) + 1]) << 8);
}

quint32 u32(const QByteArray &b, qint64 pos)
{
    // Two halves are joined low first, so the bytes 50 4b 05 06 give 0x06054b50.
    return quint32(u16(b, pos)) | quint32(u16(b, pos + 2)) << 16;
}

bool isXmlPart(const QString &name)
{
    // These are the parts that get parsed; the match ignores case, so DOCUMENT.XML counts.
    return name.endsWith(QLatin1String(".xml"), Qt::CaseInsensitive)
        || name.endsWith(QLatin1String(".rels"), Qt::CaseInsensitive);
}

// Names that QZipReader lists differently from how it looks them up cannot be read back.
bool isPlainEntryName(const QByteArray &name)
{
    // Empty names, names starting with '/' or '.', and names with a backslash are refused; after
    // that, only printable ASCII 0x20–0x7e is accepted.
    if (name.isEmpty() || name.startsWith('/') || name.startsWith('.') || name.contains('\\'))
        return false;
    return std::all_of(name.begin(), name.end(), [](char c) { return c >= 0x20 && c < 0x7f; });
}

struct Inflated
{
    // The size counts every byte produced, including the chunk that went past the limit, and the
    // crc covers those bytes.
    bool ok = false;     // a complete stream within the limit
    bool tooLarge = false;
    qint64 size = 0;
    quint32 crc = 0;
};

// Inflates a raw deflate stream chunk by chunk without keeping the output, stopping as
// soon as it exceeds limit.
Inflated inflateBounded(const char *data, qint64 length, qint64 limit)
{
    Inflated result;
    z_stream stream{};
    // A negative window size selects raw deflate without a zlib header, which is how zip entries
    // store their data.
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK)
        return result;
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data));
    stream.avail_in = uInt(length);
    uLong crc = crc32(0L, Z_NULL, 0);
    // The single 64 KiB buffer is reused for every chunk; the output is only counted and
    // checksummed.
    Bytef chunk[64 * 1024];
    int status = Z_OK;
    while (status == Z_OK) {
        stream.next_out = chunk;
        stream.avail_out = sizeof chunk;
        status = inflate(&stream, Z_NO_FLUSH);
        const uInt produced = uInt(sizeof chunk) - stream.avail_out;
        result.size += produced;
        crc = crc32(crc, chunk, produced);
        // The limit is tested after each chunk, so at most one chunk beyond it is inflated. With a
        // limit of 100 KiB, the walk stops after the second chunk, at 128 KiB.
        if (result.size > limit) {
            result.tooLarge = true;
            break;
        }
        if (status == Z_BUF_ERROR && produced == 0)
            break; // input ended before the stream did
    }
    inflateEnd(&stream);
    result.crc = quint32(crc);
    // Only a stream that reached its end marker within the limit counts as complete; a truncated
    // or corrupt stream fails.
    result.ok = !result.tooLarge && status == Z_STREAM_END;
    return result;
}

QString entryText(const QByteArray &name)
{
    return QString::fromLatin1(name);
}

// The raw walk over the archive: directory, local headers and every entry's data.
QString archiveProblem(const QByteArray &zip, const TemplateCheck::Limits &limits)
{
    const qint64 size = zip.size();
    // The whole package size is checked before any byte is read.
    if (size > limits.maxPackageBytes)
        return QStringLiteral("the file is larger than %1 bytes").arg(limits.maxPackageBytes);

    // The end record is searched backwards over a possible comment, as the reader does.
    qint64 end = -1;
    // The record may be followed by a comment of up to 65535 bytes, so the search starts at size −
    // 22 and moves back one byte at a time. The first match, the one nearest the end, wins.
    for (qint64 i = 0; i <= 65535; ++i) {
        const qint64 pos = size - endOfDirectorySize - i;
        if (pos < 0)
            break;
        if (u32(zip, pos) == endOfDirectorySignature) {
            end = pos;
            break;
        }
    }
    if (end < 0)
        return QStringLiteral("not a zip archive");

    // Offset 10 of the end record holds the total number of entries, and offset 16 holds where the
    // central directory starts.
    const int entries = u16(zip, end + 10);
    if (entries == 0)
        return QStringLiteral("the archive is empty");
    if (entries > limits.maxEntries)
        return QStringLiteral("more than %1 entries").arg(limits.maxEntries);

    qint64 pos = u32(zip, end + 16);
    qint64 declaredTotal = 0;
    qint64 total = 0;
    for (int i = 0; i < entries; ++i) {
        // Each record must fit in the package and begin with the central signature before any of
        // its fields are read.
        if (pos + centralHeaderSize > size || u32(zip, pos) != centralHeaderSignature)
            return QStringLiteral("damaged central directory");
        const int versionNeeded = u16(zip, pos + 6);
        const int flags = u16(zip, pos + 8);
        const quint32 crc = u32(zip, pos + 16);
        const qint64 compressedSize = u32(zip, pos + 20);
        const qint64 declaredSize = u32(zip, pos + 24);
        const int nameLength = u16(zip, pos + 28);
        // A record is its 46 fixed bytes plus the name, extra and comment lengths found at offsets
        // 28, 30 and 32.
        const qint64 recordSize =
            centralHeaderSize + nameLength + u16(zip, pos + 30) + u16(zip, pos + 32);
        const qint64 localOffset = u32(zip, pos + 42);
        if (pos + recordSize > size)
            return QStringLiteral("damaged central directory");
        const QByteArray name = zip.mid(int(pos + centralHeaderSize), nameLength);
        pos += recordSize;

        if (!isPlainEntryName(name))
            return QStringLiteral("unusable entry name \"%1\"").arg(entryText(name));
        // Declared sizes are limited before any data is inflated, so a header that claims too much
        // fails at once.
        if (declaredSize > limits.maxEntryBytes)
            return QStringLiteral("entry %1 is larger than %2 bytes")
                .arg(entryText(name)).arg(limits.maxEntryBytes);
        declaredTotal += declaredSize;
        if (declaredTotal > limits.maxTotalBytes)
            return QStringLiteral("the entries are larger than %1 bytes in all")
                .arg(limits.maxTotalBytes);
        // Entries that need a newer format or are encrypted (flag bit 0) are skipped without
        // reading their data. Their declared sizes still count toward the total.
        if (versionNeeded > readerZipVersion || (flags & 1) != 0)
            continue; // the reader unpacks nothing from such an entry

        if (localOffset + localHeaderSize > size || u32(zip, localOffset) != localHeaderSignature)
            return QStringLiteral("entry %1 has a damaged header").arg(entryText(name));
        const int method = u16(zip, localOffset + 8);
        // The data starts after the local header's own name and extra lengths, which may differ
        // from those in the central record.
        const qint64 dataStart =
            localOffset + localHeaderSize + u16(zip, localOffset + 26) + u16(zip, localOffset + 28);
        // The declared compressed data must lie wholly inside the package.
        if (compressedSize > size || dataStart + compressedSize > size)
            return QStringLiteral("entry %1 is cut short").arg(entryText(name));
        const char *data = zip.constData() + dataStart;

        qint64 produced = 0;
        quint32 actualCrc = 0;
        if (method == methodStored) {
            // For a stored entry, the bytes taken are the smaller of the two sizes. If the
            // compressed size is 10 and the declared size is 12, produced is 10, and the check
            // below reports damage.
            produced = std::min(compressedSize, declaredSize);
            actualCrc = quint32(crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef *>(data),
                                      uInt(produced)));
        } else if (method == methodDeflated) {
            // The inflate limit is whichever is smaller: the per-entry limit or what remains of
            // the total. With 60 MiB already inflated and a 64 MiB total, it is 4 MiB.
            const qint64 limit = std::min(limits.maxEntryBytes, limits.maxTotalBytes - total);
            const Inflated inflated = inflateBounded(data, compressedSize, limit);
            if (inflated.tooLarge)
                return QStringLiteral("entry %1 inflates beyond the limits").arg(entryText(name));
            if (!inflated.ok)
                return QStringLiteral("entry %1 is damaged").arg(entryText(name));
            produced = inflated.size;
            actualCrc = inflated.crc;
        } else {
            return QStringLiteral("entry %1 uses an unsupported compression").arg(entryText(name));
        }
        // The real size and CRC must equal the central record's, so every entry that passes really
        // unpacks to what its header declares.
        if (produced != declaredSize || actualCrc != crc)
            return QStringLiteral("entry %1 is damaged").arg(entryText(name));
        total += produced;
        if (total > limits.maxTotalBytes)
            return QStringLiteral("the entries are larger than %1 bytes in all")
                .arg(limits.maxTotalBytes);
    }
    return {};
}

} // namespace

QString TemplateCheck::xmlProblem(const QByteArray &xml, int maxDepth)
{
    // Tokens are streamed without building a tree; a parse error ends the loop, and the reader
    // then reports its line.
    QXmlStreamReader reader(xml);
    int depth = 0;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::DTD:
            // A DTD is refused wherever it appears, before any declaration in it could take
            // effect.
            return QStringLiteral("has a DTD");
        case QXmlStreamReader::StartElement:
            // The depth counts open elements, so with a maxDepth of 256, the 257th nested start
            // element fails.
            if (++depth > maxDepth)
                return QStringLiteral("nested deeper than %1 elements").arg(maxDepth);
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            break;
        default:
            break;
        }
    }
    if (reader.hasError())
        return QStringLiteral("not well-formed at line %1: %2")
            .arg(reader.lineNumber())
            .arg(reader.errorString());
    return {};
}

QString TemplateCheck::problem(const QByteArray &package, const Limits &limits)
{
    // The raw walk runs first, so QZipReader only ever sees packages whose sizes and checksums are
    // known to be good.
    const QString archive = archiveProblem(package, limits);
    if (!archive.isEmpty())
        return archive;

    // The archive is sound; now its parts, read through the reader that will use them.
    QBuffer buffer;
    // The reader works on an in-memory copy of the bytes that were just checked.
    buffer.setData(package);
    buffer.open(QIODevice::ReadOnly);
    QZipReader reader(&buffer);
    if (reader.status() != QZipReader::NoError)
        return QStringLiteral("not a readable zip archive");
    bool hasDocument = false;
    const QVector<QZipReader::FileInfo> entries = reader.fileInfoList();
    for (const QZipReader::FileInfo &entry : entries) {
        // Any entry that the reader lists but cannot classify fails the whole package.
        if (!entry.isValid())
            return QStringLiteral("an entry of an unsupported kind");
        // Directories, symlinks and non-XML parts such as images are skipped here.
        if (!entry.isFile || !isXmlPart(entry.filePath))
            continue;
        const QByteArray xml = reader.fileData(entry.filePath);
        const QString xmlIssue = xmlProblem(xml, limits.maxXmlDepth);
        if (!xmlIssue.isEmpty())
            return QStringLiteral("%1 %2").arg(entry.filePath, xmlIssue);
        // The name must match exactly, case included.
        if (entry.filePath == QLatin1String("word/document.xml"))
            hasDocument = true;
    }
    if (!hasDocument)
        return QStringLiteral("no word/document.xml");
    return {};
}
