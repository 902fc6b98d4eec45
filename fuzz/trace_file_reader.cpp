// Any bytes as a trace file: the reader must neither crash nor hang, must leave the trace's
// tables with columns of one length, and a file it reads without error must read back the
// same after it has been saved again.
#include "FileReaderFuzzing.h"
#include "ProfileTrace.h"
#include "TraceFileFixtures.h"
#include "TraceSaver.h"

#include <cstdint>
#include <memory>

using FileReaderFuzzing::Reader;
using FileReaderFuzzing::requireEvenColumns;
using FuzzEnvironment::require;
using TraceFileFixtures::traceForFirstLine;

namespace {

void requireSame(const TData &a, const TData &b)
{
    require(a.size() == b.size());
    for (int c = 0; c < a.size(); ++c)
        require(TraceFileFixtures::sameValues(a[c], b[c]));
}

// Returns a profile trace's additional traces; for any other kind of trace it returns an empty
// list, so the loops below do nothing.
QVector<ProfileTrace *> additionalOf(const AbstractTrace *trace)
{
    const auto *profile = dynamic_cast<const ProfileTrace *>(trace);
    return profile ? profile->additionalTraces : QVector<ProfileTrace *>();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool ready = (FileReaderFuzzing::init("trace_file_reader"), true);
    Q_UNUSED(ready);
    const QByteArray content(reinterpret_cast<const char *>(data), int(size));
    const QString path = FileReaderFuzzing::writeInput(QStringLiteral("fuzz_input.txt"), content);
    if (path.isEmpty())
        return 0;

    const std::unique_ptr<AbstractTrace> trace = traceForFirstLine(content);
    const bool read = Reader(path).run(trace.get());
    // These checks run before the read result is looked at, so a read that fails partway must
    // still leave no table with ragged columns.
    requireEvenColumns(trace->rawDataSnapshot());
    requireEvenColumns(trace->dataSnapshot());
    for (const ProfileTrace *additional : additionalOf(trace.get()))
        requireEvenColumns(additional->rawDataSnapshot());
    // Only a read without error is saved and read back.
    if (!read)
        return 0;

    const QString again = FuzzEnvironment::scratchPath(QStringLiteral("fuzz_again.txt"));
    // Anything the reader accepted must save in LOCAL_FORMAT and read again without error.
    require(TraceSaver().save(LOCAL_FORMAT, again, trace.get()));
    QFile written(again);
    require(written.open(QIODevice::ReadOnly));
    const std::unique_ptr<AbstractTrace> back = traceForFirstLine(written.readAll());
    require(Reader(again).run(back.get()));
    // Only the raw tables are compared: first the main trace's, then those of each additional
    // trace, whose number must match.
    requireSame(back->rawDataSnapshot(), trace->rawDataSnapshot());
    const QVector<ProfileTrace *> before = additionalOf(trace.get());
    const QVector<ProfileTrace *> after = additionalOf(back.get());
    require(before.size() == after.size());
    for (int i = 0; i < before.size(); ++i)
        requireSame(after[i]->rawDataSnapshot(), before[i]->rawDataSnapshot());
    return 0;
}
