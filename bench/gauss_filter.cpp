// Algos::gaussFilter on 10^5 and 10^6 points. When FFTW is available the same filter (the
// library's own resampling, line removal, wavelengths, weights, interpolation back and
// trimming) is timed with FFTW's real-input transform in place of the library's radix-2
// transform; compare the times of one size.
#include "BenchSupport.h"
#include "GaussFilter.h"
#include "ProfileTransforms.h"

#include <benchmark/benchmark.h>

#include <cfloat>
#include <cmath>
#include <memory>

#ifdef ARDENTIX_BENCH_FFTW
#include <fftw3.h>
#endif
#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

constexpr double cutoff = 800;
constexpr double shortCutoff = 2.5;

void BM_GaussFilter(benchmark::State &state)
{
    const TData profile = BenchSupport::roughnessProfile(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(Algos::gaussFilter(profile, cutoff, shortCutoff));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_GaussFilter)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

#ifdef ARDENTIX_BENCH_FFTW

// The filter around FFTW's in-place r2c/c2r transforms (n + 2 doubles, bins 0 .. n/2), in
// three set-ups, from the one that compares with a stateless function to the strictest:
enum class Setup {
    PlanPerCall,   // every call allocates its buffer and plans with FFTW_ESTIMATE
    CachedPlan,    // plans made once (FFTW_MEASURE), a new buffer every call
    ReusedBuffer,  // plans and their buffer made once and reused
};

struct FftwPlan
{
    int n = 0;
    double *buffer = nullptr;
    fftw_plan forward = nullptr;
    fftw_plan backward = nullptr;

    FftwPlan(int size, unsigned flags)
        : n(size)
    {
        buffer = fftw_alloc_real(n + 2);
        auto *bins = reinterpret_cast<fftw_complex *>(buffer);
        forward = fftw_plan_dft_r2c_1d(n, buffer, bins, flags);
        backward = fftw_plan_dft_c2r_1d(n, bins, buffer, flags);
    }
    ~FftwPlan()
    {
        fftw_destroy_plan(forward);
        fftw_destroy_plan(backward);
        fftw_free(buffer);
    }
};

TData fftwGaussFilter(const TData &profile, double longCutoff, double shortCut, Setup setup,
                      FftwPlan *made)
{
    if (profile.size() != 2 || !Algos::isValidProfile(profile))
        return {};
    const Algos::PowerOfTwoGrid grid = Algos::powerOfTwoGrid(profile);
    const int n = grid.count;

    std::unique_ptr<FftwPlan> own;
    std::unique_ptr<double, decltype(&fftw_free)> fresh(nullptr, &fftw_free);
    double *c = nullptr;
    switch (setup) {
    case Setup::PlanPerCall:
        own.reset(new FftwPlan(n, FFTW_ESTIMATE));
        made = own.get();
        c = made->buffer;
        break;
    case Setup::CachedPlan:
        fresh.reset(fftw_alloc_real(n + 2));
        c = fresh.get();
        break;
    case Setup::ReusedBuffer:
        c = made->buffer;
        break;
    }
    auto *bins = reinterpret_cast<fftw_complex *>(c);
    Algos::resampleOnto(profile, grid, c);
    Algos::GridLine line = Algos::removeLine(c, n);

    fftw_execute_dft_r2c(made->forward, c, bins);
    // The same weights as our filter's, so that only the transform differs.
    const std::vector<double> weights = Algos::binWeights(n / 2 + 1, n, grid.step, longCutoff, shortCut);
    for (int k = 0; k <= n / 2; ++k) {
        c[2 * k] *= weights[k];
        c[2 * k + 1] *= weights[k];
    }
    fftw_execute_dft_c2r(made->backward, bins, c);

    const double gain = Algos::lineGain(longCutoff, shortCut);
    line = {line.offset * gain, line.slope * gain};
    return Algos::backToProfileX(profile, grid, c, 1.0 / n, line,
                                 Algos::effectiveCutoff(longCutoff, shortCut));
}

// Both filters must give the same table, or the times compare different things.
bool sameResult(const TData &a, const TData &b)
{
    if (a.size() != 2 || b.size() != 2 || a[0] != b[0] || a[1].size() != b[1].size())
        return false;
    for (int i = 0; i < a[1].size(); ++i)
        if (std::fabs(a[1][i] - b[1][i]) > 1e-9)
            return false;
    return true;
}

void fftwFilterBenchmark(benchmark::State &state, Setup setup)
{
    const TData profile = BenchSupport::roughnessProfile(int(state.range(0)));
    std::unique_ptr<FftwPlan> made;
    if (setup != Setup::PlanPerCall)
        made.reset(new FftwPlan(Algos::powerOfTwoGrid(profile).count, FFTW_MEASURE));
    if (!sameResult(fftwGaussFilter(profile, cutoff, shortCutoff, setup, made.get()),
                    Algos::gaussFilter(profile, cutoff, shortCutoff))) {
        state.SkipWithError("the FFTW filter differs from Algos::gaussFilter");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(
            fftwGaussFilter(profile, cutoff, shortCutoff, setup, made.get()));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_FftwFilterPlanPerCall(benchmark::State &state)
{
    fftwFilterBenchmark(state, Setup::PlanPerCall);
}
void BM_FftwFilterCachedPlan(benchmark::State &state)
{
    fftwFilterBenchmark(state, Setup::CachedPlan);
}
void BM_FftwFilterReusedBuffer(benchmark::State &state)
{
    fftwFilterBenchmark(state, Setup::ReusedBuffer);
}
BENCHMARK(BM_FftwFilterPlanPerCall)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FftwFilterCachedPlan)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FftwFilterReusedBuffer)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

#endif

} // namespace

int main(int argc, char **argv)
{
#ifdef __GLIBC__
    // glibc returns freed heap memory to the system beyond thresholds that it raises as
    // large blocks come and go (FFTW's planner raises them for everything timed after it);
    // then every call pays page faults for its tables. Fixed thresholds keep that out of
    // the comparison, for every variant alike.
    mallopt(M_MMAP_THRESHOLD, 256 << 20);
    mallopt(M_TRIM_THRESHOLD, 512 << 20);
#endif
    BenchSupport::TimesReporter reporter;
    const int result = BenchSupport::run(argc, argv, &reporter);
    for (const char *size : {"100000", "1000000"}) {
        const double ours = reporter.time(std::string("BM_GaussFilter/") + size);
        for (const char *variant : {"BM_FftwFilterCachedPlan", "BM_FftwFilterReusedBuffer",
                                    "BM_FftwFilterPlanPerCall"}) {
            const double fftw = reporter.time(std::string(variant) + "/" + size);
            if (ours > 0 && fftw > 0)
                std::printf("gaussFilter / %s at %s points: %.2f\n", variant + 3, size, ours / fftw);
        }
    }
    return result;
}
