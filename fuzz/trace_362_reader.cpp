// Any bytes as a ".362" file: the reader must neither crash nor allocate beyond the file,
// and what it reads must be exactly the samples the file holds.
#include "ContourTrace.h"
#include "FileReaderFuzzing.h"
#include "TraceFileFormat.h"

#include <QtEndian>

#include <cstdint>

using FileReaderFuzzing::Reader;
using FuzzEnvironment::require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool ready = (FileReaderFuzzing::init("trace_362_reader"), true);
    Q_UNUSED(ready);
    const QByteArray content(reinterpret_cast<const char *>(data), int(size));
    const QString path = FileReaderFuzzing::writeInput(QStringLiteral("fuzz_input.362"), content);
    if (path.isEmpty())
        return 0;
    ContourTrace trace(CONTOUR);
    const bool read = Reader(path).run(&trace);
    const TData raw = trace.rawDataSnapshot();
    FileReaderFuzzing::requireEvenColumns(raw);
    // A first line naming a trace type sends the file to the trace file reader instead.
    if (!read || TraceFileFormat::typeOfFirstLine(content) >= 0)
        return 0;
    const qint64 points = raw[0].size();
    if (points > 0) {
        const qint32 count = qFromLittleEndian<qint32>(content.constData() + 440);
        require(count == points && size >= size_t(700 + 2 * points + 8));
    }
    return 0;
}
