// Any bytes as a trace file: the reader must neither crash nor hang, must leave the trace's
// tables with columns of one length, and a file it reads without error must read back the
// same after it has been saved again.
#include "ContourTrace.h"
#include "FileDataProvider.h"
#include "ProfileMiniTrace.h"
#include "ProfileTrace.h"
#include "TraceFileFormat.h"
#include "TraceSaver.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

// Runs the reading steps of the worker on this thread, without the pool.
class Reader : public FileDataProvider
{
public:
    using FileDataProvider::FileDataProvider;
    bool run(AbstractTrace *trace)
    {
        setTrace(trace);
        prepare();
        return obtainData();
    }
};

void quiet(QtMsgType, const QMessageLogContext &, const QString &) {}

void setUp()
{
    static int argc = 1;
    static char name[] = "trace_file_reader";
    static char *argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    qInstallMessageHandler(quiet);
}

// The trace class the main window chooses from the first line.
std::unique_ptr<AbstractTrace> traceFor(const QByteArray &content)
{
    const int lineEnd = content.indexOf('\n');
    QByteArray first = lineEnd < 0 ? content : content.left(lineEnd);
    first.replace('\r', QByteArray()).replace("trace_type:", QByteArray());
    const int type = TraceFileFormat::typeFromWord(QString::fromUtf8(first));
    if (type == PROFILE || type == ADDITIONAL_TRACE) {
        auto trace = std::make_unique<ProfileTrace>();
        trace->setType(type);
        return trace;
    }
    if (type == PROFILE_MINI)
        return std::make_unique<ProfileMiniTrace>();
    return std::make_unique<ContourTrace>(type == CONTOURPROF ? CONTOURPROF : CONTOUR);
}

void checkColumns(const TData &table)
{
    for (const QVector<double> &column : table) {
        if (column.size() != table.first().size())
            std::abort();
    }
}

void checkSame(const TData &a, const TData &b)
{
    if (a.size() != b.size())
        std::abort();
    for (int c = 0; c < a.size(); ++c) {
        if (a[c].size() != b[c].size())
            std::abort();
        for (int i = 0; i < a[c].size(); ++i) {
            if (a[c][i] != b[c][i] && !(std::isnan(a[c][i]) && std::isnan(b[c][i])))
                std::abort();
        }
    }
}

QVector<ProfileTrace *> additionalOf(const AbstractTrace *trace)
{
    const auto *profile = dynamic_cast<const ProfileTrace *>(trace);
    return profile ? profile->additionalTraces : QVector<ProfileTrace *>();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool ready = (setUp(), true);
    Q_UNUSED(ready);
    const QByteArray content(reinterpret_cast<const char *>(data), int(size));
    const QString path = QDir::current().filePath(QStringLiteral("fuzz_input.txt"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(content) != content.size())
            return 0;
    }

    const std::unique_ptr<AbstractTrace> trace = traceFor(content);
    const bool read = Reader(path).run(trace.get());
    checkColumns(trace->rawDataSnapshot());
    checkColumns(trace->dataSnapshot());
    for (const ProfileTrace *additional : additionalOf(trace.get()))
        checkColumns(additional->rawDataSnapshot());
    if (!read)
        return 0;

    const QString again = QDir::current().filePath(QStringLiteral("fuzz_again.txt"));
    if (!TraceSaver().save(LOCAL_FORMAT, again, trace.get()))
        std::abort();
    QFile written(again);
    if (!written.open(QIODevice::ReadOnly))
        std::abort();
    const std::unique_ptr<AbstractTrace> back = traceFor(written.readAll());
    if (!Reader(again).run(back.get()))
        std::abort();
    checkSame(back->rawDataSnapshot(), trace->rawDataSnapshot());
    const QVector<ProfileTrace *> before = additionalOf(trace.get());
    const QVector<ProfileTrace *> after = additionalOf(back.get());
    if (before.size() != after.size())
        std::abort();
    for (int i = 0; i < before.size(); ++i)
        checkSame(after[i]->rawDataSnapshot(), before[i]->rawDataSnapshot());
    return 0;
}
