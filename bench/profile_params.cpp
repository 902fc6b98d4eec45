// The amplitude, spacing, slope and length parameters on a profile of a million points,
// beside the memory-bound floor: one pass summing |z| over the same data.

#include "AmplitudeParams.h"
#include "SamplingLengths.h"
#include "SpacingParams.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>

namespace {

const int pointCount = 1000000;
// 80 mm at 0.08 µm: ten cut-offs of 8 mm, so five sampling lengths with gaps between.
const double step = 0.08;
const double samplingLength = 8000;

// Built once on first call and shared by every benchmark here; each benchmark calls profile()
// before its timing loop, so generating the data is never part of a timed iteration.
const TData &profile()
{
    static const TData data = [] {
        // Fixed seed, so every run measures the same heights.
        std::mt19937 random(42);
        std::normal_distribution<double> noise(0, 0.2);
        TData p(2);
        p[0].resize(pointCount);
        p[1].resize(pointCount);
        for (int i = 0; i < pointCount; ++i) {
            const double x = i * step;
            p[0][i] = x;
            // Two sines, noise of σ 0.2 and a slight tilt: at the last point, x ≈ 80000, the 1e-5
            // term adds about 0.8.
            p[1][i] = 1.5 * std::sin(x / 40) + 0.4 * std::sin(x / 7) + noise(random) + 1e-5 * x;
        }
        return p;
    }();
    return data;
}

// The floor: one sequential pass over the heights alone, with no x values read and no splitting.
void SumOfAbsoluteHeights(benchmark::State &state)
{
    const QVector<double> &z = profile()[1];
    for (auto _ : state) {
        double sum = 0;
        for (double v : z)
            sum += std::abs(v);
        // Keeps the sum observable so the loop is not optimised away.
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(SumOfAbsoluteHeights)->Unit(benchmark::kMillisecond);

// For parameters that take a length: each call gets the whole profile and the 8000 sampling
// length.
void WithSamplingLength(benchmark::State &state, double (*f)(const TData &, double))
{
    const TData &p = profile();
    for (auto _ : state)
        benchmark::DoNotOptimize(f(p, samplingLength));
}

// For level functions: the second argument is fixed at 0.5 for every call.
void WithLevel(benchmark::State &state, double (*f)(const TData &, double))
{
    const TData &p = profile();
    for (auto _ : state)
        benchmark::DoNotOptimize(f(p, 0.5));
}

void WholeProfile(benchmark::State &state, double (*f)(const TData &))
{
    const TData &p = profile();
    for (auto _ : state)
        benchmark::DoNotOptimize(f(p));
}

void Split(benchmark::State &state)
{
    const TData &p = profile();
    for (auto _ : state)
        benchmark::DoNotOptimize(Algos::splitIntoSamplingLengths(p, samplingLength));
}
BENCHMARK(Split)->Unit(benchmark::kMillisecond);

// PARAMETER(calcRa), for example, registers "WithSamplingLength/calcRa", which times
// Algos::calcRa(profile, 8000).
#define PARAMETER(name) BENCHMARK_CAPTURE(WithSamplingLength, name, Algos::name)->Unit(benchmark::kMillisecond)
PARAMETER(calcRa);
PARAMETER(calcRq);
PARAMETER(calcRsk);
PARAMETER(calcRku);
PARAMETER(calcRz);
PARAMETER(calcRm);
PARAMETER(calcRmax);
PARAMETER(calcRp);
PARAMETER(calcRv);
PARAMETER(calcR3z);
PARAMETER(calcRz10);
PARAMETER(calcRSm);
PARAMETER(calcRc);
PARAMETER(calcD);
PARAMETER(calcRDeltaQ);
PARAMETER(calcRDeltaA);
PARAMETER(calcLambdaQ);
PARAMETER(calcLambdaA);
PARAMETER(calcL0Big);
PARAMETER(calcL0Small);
// These three take the whole profile, with no sampling length.
BENCHMARK_CAPTURE(WholeProfile, calcRt, Algos::calcRt)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(WholeProfile, calcS, Algos::calcS)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(WholeProfile, developedLength, Algos::developedLength)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(WithLevel, levelCrossingDensity, Algos::levelCrossingDensity)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(WithLevel, fractionAboveLevel, Algos::fractionAboveLevel)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
