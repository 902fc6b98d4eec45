// Opening a trace file of a million points through FileDataProvider (worker, parsing,
// filling the trace, batch announcements; the trace's chain emptied so no post-processing
// runs) against a bare parse of the same file with std::from_chars into two vectors.
#include "FileDataProvider.h"
#include "ProfileTrace.h"
#include "TraceSaver.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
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

// Prints the usual table, then the ratio of the two.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        // The median when repetitions are asked for, else the single run.
        for (const Run &run : runs) {
            const std::string &name = run.run_name.function_name;
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
                medians[name] = run.GetAdjustedRealTime();
            else if (run.run_type == Run::RT_Iteration)
                times[name] = run.GetAdjustedRealTime();
        }
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        for (const auto &[name, time] : medians)
            times[name] = time;
        if (times.count("BM_FileDataProvider") && times.count("BM_BareFromChars"))
            std::printf("FileDataProvider / bare from_chars: %.2f\n",
                        times["BM_FileDataProvider"] / times["BM_BareFromChars"]);
    }

private:
    std::map<std::string, double> times;
    std::map<std::string, double> medians;
};

} // namespace

int main(int argc, char **argv)
{
    // Traces read the settings; keep settings.ini out of the user's data folder.
    QTemporaryDir dataHome;
    qputenv("XDG_DATA_HOME", dataHome.path().toUtf8());
    QCoreApplication app(argc, argv);
    // The per-read timer lines of the provider would clutter the table.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    filePath = dataHome.filePath(QStringLiteral("million.txt"));
    writeTraceFile(filePath);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    return 0;
}
