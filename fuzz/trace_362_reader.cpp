// Any bytes as a ".362" file: the reader must neither crash nor allocate beyond the file,
// and what it reads must be exactly the samples the file holds.
#include "ContourTrace.h"
#include "FileDataProvider.h"
#include "TraceFileFormat.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QtEndian>

#include <cstdint>
#include <cstdlib>

namespace {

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
    static char name[] = "trace_362_reader";
    static char *argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    qInstallMessageHandler(quiet);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool ready = (setUp(), true);
    Q_UNUSED(ready);
    const QByteArray content(reinterpret_cast<const char *>(data), int(size));
    const QString path = QDir::current().filePath(QStringLiteral("fuzz_input.362"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(content) != content.size())
            return 0;
    }
    ContourTrace trace(CONTOUR);
    const bool read = Reader(path).run(&trace);
    const TData raw = trace.rawDataSnapshot();
    for (const QVector<double> &column : raw) {
        if (column.size() != raw[0].size())
            std::abort();
    }
    // A first line naming a trace type sends the file to the trace file reader instead.
    const int lineEnd = content.indexOf('\n');
    QByteArray first = lineEnd < 0 ? content : content.left(lineEnd);
    first.replace('\r', QByteArray()).replace("trace_type:", QByteArray());
    if (!read || TraceFileFormat::typeFromWord(QString::fromUtf8(first)) >= 0)
        return 0;
    const qint64 points = raw[0].size();
    if (points > 0) {
        const qint32 count = qFromLittleEndian<qint32>(content.constData() + 440);
        if (count != points || size < size_t(700 + 2 * points + 8))
            std::abort();
    }
    return 0;
}
