// Cost of filling a trace point by point through AbstractTrace::addPoint, which locks the
// trace's tables for readers on other threads, against appending the same converted
// points to three bare tables.
#include "BenchSupport.h"
#include "ContourConversionPointProcessor.h"
#include "ContourTrace.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

namespace {

constexpr int pointCount = 100000;

void BM_BareTables(benchmark::State &state)
{
    ContourConversionPointProcessor conversion;
    for (auto _ : state) {
        TData raw(3), converted(3), data(3);
        for (int i = 0; i < pointCount; ++i) {
            QVector<double> point{double(i), 1, 500};
            for (int c = 0; c < 3; ++c)
                raw[c].append(point[c]);
            conversion.process(point);
            for (int c = 0; c < 3; ++c) {
                converted[c].append(point[c]);
                data[c].append(point[c]);
            }
        }
        benchmark::DoNotOptimize(data);
    }
    state.SetItemsProcessed(state.iterations() * pointCount);
}
BENCHMARK(BM_BareTables)->Unit(benchmark::kMillisecond);

void BM_TraceAddPoint(benchmark::State &state)
{
    for (auto _ : state) {
        ContourTrace trace(CONTOUR);
        for (int i = 0; i < pointCount; ++i) {
            QVector<double> point{double(i), 1, 500};
            trace.addPoint(point);
        }
        benchmark::DoNotOptimize(trace.data);
    }
    state.SetItemsProcessed(state.iterations() * pointCount);
}
BENCHMARK(BM_TraceAddPoint)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // Traces read the settings; keep settings.ini out of the user's data folder.
    BenchSupport::ScratchHome home;
    QCoreApplication app(argc, argv);
    return BenchSupport::run(argc, argv);
}
