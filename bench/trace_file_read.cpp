// Opening a trace file of a million points through FileDataProvider (worker, parsing,
// filling the trace, batch announcements; the trace's chain emptied so no post-processing
// runs) against a bare parse of the same file with std::from_chars into two vectors.
#include "BenchSupport.h"
#include "FileDataProvider.h"
#include "ProfileTrace.h"
#include "TraceSaver.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>

#include <benchmark/benchmark.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr int pointCount = 1000000;
QString filePath;

// A profile trace as the instrument records it: x in steps of 0.5 µm, heights of six
// significant digits.
void writeTraceFile(const QString &path)
{
    ProfileTrace trace;
    for (int i = 0; i < pointCount; ++i) {
        const double height = std::round(std::sin(i * 0.001) * 1e5) / 1e4;
        QVector<double> point{i * 0.5, height};
        trace.addPoint(point);
    }
    TraceSaver().save(LOCAL_FORMAT, path, &trace);
}

void BM_FileDataProvider(benchmark::State &state)
{
    for (auto _ : state) {
        ProfileTrace trace;
        trace.clearPostProcessors();
        FileDataProvider provider(filePath);
        QEventLoop loop;
        QObject::connect(&provider, &DataProvider::dataReadFinished, &loop, &QEventLoop::quit);
        provider.readData(&trace);
        loop.exec();
        if (trace.rawDataSnapshot()[0].size() != pointCount)
            state.SkipWithError("points missing");
    }
    state.SetItemsProcessed(state.iterations() * pointCount);
}
BENCHMARK(BM_FileDataProvider)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BareFromChars(benchmark::State &state)
{
    for (auto _ : state) {
        QFile file(filePath);
        file.open(QIODevice::ReadOnly);
        const QByteArray bytes = file.readAll();
        const char *p = bytes.constData();
        const char *end = p + bytes.size();
        // Skip the header up to and including the count line.
        p += bytes.indexOf('\n', bytes.indexOf("point_count:")) + 1;
        std::vector<double> x, z;
        while (p < end) {
            double a = 0, b = 0;
            p = std::from_chars(p, end, a).ptr + 1;
            p = std::from_chars(p, end, b).ptr + 2;
            x.push_back(a);
            z.push_back(b);
        }
        if (x.size() != size_t(pointCount))
            state.SkipWithError("points missing");
        benchmark::DoNotOptimize(z.data());
    }
    state.SetItemsProcessed(state.iterations() * pointCount);
}
BENCHMARK(BM_BareFromChars)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    // Traces read the settings; keep settings.ini out of the user's data folder.
    BenchSupport::ScratchHome dataHome;
    QCoreApplication app(argc, argv);
    // The per-read timer lines of the provider would clutter the table.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    filePath = dataHome.filePath(QStringLiteral("million.txt"));
    writeTraceFile(filePath);
    BenchSupport::TimesReporter reporter;
    const int result = BenchSupport::run(argc, argv, &reporter);
    const double provider = reporter.time("BM_FileDataProvider/real_time");
    const double bare = reporter.time("BM_BareFromChars/real_time");
    if (provider > 0 && bare > 0)
        std::printf("FileDataProvider / bare from_chars: %.2f\n", provider / bare);
    return result;
}
