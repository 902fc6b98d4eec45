// All 56 parameters of a profile trace of 10^5 and 10^6 points, against one Gaussian filter
// run of the same profile. "Cold" starts every run from empty profile caches (roughness,
// waviness and primary profiles are built again, as after a change of cut-off); "Cached"
// keeps them and times the parameter functions alone. Compare with BM_GaussFilter of the
// same size; BM_EliminateTipRadius shows the share of the stylus-tip step in a cold run.
//
// Run it from a scratch folder: the program's logger writes logs/ into the working
// directory. Settings stay in a temporary home folder.
#include "BenchSupport.h"
#include "FilterRoughnessProfileProcessor.h"
#include "GaussFilter.h"
#include "ProfileTrace.h"
#include "Settings.h"
#include "TipRadius.h"
#include "TraceParamsCalculator.h"

#include <QCoreApplication>
#include <QtGlobal>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr double cutoff = 800;

std::unique_ptr<ProfileTrace> makeTrace(int n)
{
    auto trace = std::make_unique<ProfileTrace>();
    trace->filter = cutoff;
    trace->setRawData(BenchSupport::roughnessProfile(n));
    return trace;
}

void enableAllParams()
{
    Settings::Preferences &p = Settings::instance().preferences;
    p.enabled_params = parameterNames;
    p.enabled_params_count = parameterNames.size();
}

void BM_GaussFilter(benchmark::State &state)
{
    const TData profile = BenchSupport::roughnessProfile(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(
            Algos::gaussFilter(profile, cutoff, FilterRoughnessProfileProcessor::shortCutoffFor(cutoff)));
}
BENCHMARK(BM_GaussFilter)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// Part of every filtered profile: three runs (one per kind) go into a cold calculation.
void BM_EliminateTipRadius(benchmark::State &state)
{
    const TData profile = BenchSupport::roughnessProfile(int(state.range(0)));
    const double radius = makeTrace(2)->tool_head_radius;
    for (auto _ : state) {
        TData t = profile;
        Algos::eliminateTipRadius(t, radius, 1);
        benchmark::DoNotOptimize(t);
    }
}
BENCHMARK(BM_EliminateTipRadius)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_CalculateAllParamsCold(benchmark::State &state)
{
    enableAllParams();
    auto trace = makeTrace(int(state.range(0)));
    TraceParamsCalculator calculator;
    for (auto _ : state) {
        trace->clearProfileCache();
        calculator.calculateAllParams(trace.get());
    }
    if (trace->paramValues.size() != parameterNames.size())
        state.SkipWithError("not every parameter was computed");
}
BENCHMARK(BM_CalculateAllParamsCold)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_CalculateAllParamsCached(benchmark::State &state)
{
    enableAllParams();
    auto trace = makeTrace(int(state.range(0)));
    TraceParamsCalculator calculator;
    calculator.calculateAllParams(trace.get());
    for (auto _ : state)
        calculator.calculateAllParams(trace.get());
}
BENCHMARK(BM_CalculateAllParamsCached)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// The calculator reports every parameter and timer on the debug output.
void dropDebugOutput(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type != QtDebugMsg)
        fprintf(stderr, "%s\n", qPrintable(message));
}

} // namespace

int main(int argc, char **argv)
{
    BenchSupport::ScratchHome home;
    qInstallMessageHandler(dropDebugOutput);
    // A trace takes its default file folder from the program's folder.
    QCoreApplication app(argc, argv);
    BenchSupport::TimesReporter reporter;
    const int result = BenchSupport::run(argc, argv, &reporter);
    for (const char *size : {"100000", "1000000"}) {
        const double filter = reporter.time(std::string("BM_GaussFilter/") + size);
        const double cold = reporter.time(std::string("BM_CalculateAllParamsCold/") + size);
        const double cached = reporter.time(std::string("BM_CalculateAllParamsCached/") + size);
        if (filter > 0 && cold > 0)
            std::printf("all 56 parameters / one gaussFilter at %s points: %.2f cold, %.2f cached\n",
                        size, cold / filter, cached / filter);
    }
    return result;
}
