// What the form tools compute at each mouse move (`recalculate`), against the one library
// call that any such computation needs at least:
// - Ra on 4 mm and 40 mm ranges (1 µm steps) against one Gaussian filter of the mirrored
//   range; target at most (filter passes + 1) times;
// - roundness over 3 ranges of a 10^5-point contour against one circle fit of the three
//   ranges; target at most 10 times;
// - roundness about a given radius on 10^4 points against one circle fit of them (reported).
// Prints the ratios.

#include "AdaptiveCurve.h"
#include "AmplitudeParams.h"
#include "BenchSupport.h"
#include "CurveCircleFit.h"
#include "GaussFilter.h"
#include "Plot.h"
#include "ProfileTransforms.h"
#include "RAMeasurement.h"
#include "RDEMSpecified.h"
#include "RadiusDisplacementErrorMeasurementByTwoSegment.h"
#include "SegmentPoints.h"
#include "Settings.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QtMath>

#include <iostream>
#include <map>
#include <memory>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

// A plot in millimetres with one contour.
struct Scene
{
    Scene(const QVector<double> &x, const QVector<double> &z)
    {
        Settings::instance().axis_unit = 0;
        plot.resize(1600, 900);
        curve = new AdaptiveCurve(plot.xAxis, plot.yAxis);
        curve->setData(x, z);
        plot.rescaleAxes();
        plot.replot();
    }
    Plot plot;
    AdaptiveCurve *curve = nullptr;
};

// 6.3 µm of 200 µm and 5 µm of 1.5 mm, 1 µm steps, in millimetres: Ra proposes 2500 µm
// after the 800 µm pass and keeps it, so the tool filters twice.
Scene *roughScene(double lengthMm)
{
    const int n = qRound(lengthMm * 1000) + 1;
    QVector<double> x(n), z(n);
    for (int i = 0; i < n; ++i) {
        x[i] = i * 0.001;
        z[i] = 0.0063 * std::sin(2 * M_PI * x[i] / 0.2) + 0.005 * std::sin(2 * M_PI * x[i] / 1.5);
    }
    return new Scene(x, z);
}

// The range in micrometres, as the tool takes it.
TData rangeUm(const Scene &s)
{
    TData t(2);
    for (const auto &p : *s.curve->data()) {
        t[0] << p.key * 1000;
        t[1] << p.value * 1000;
    }
    return t;
}

// r = 5 mm + 2 µm·sin(20θ) over the lower half circle.
Scene *circleScene(int n)
{
    QVector<double> x(n), z(n);
    for (int i = 0; i < n; ++i) {
        const double a = M_PI + M_PI * i / (n - 1);
        const double r = 5 + 0.002 * std::sin(20 * a);
        x[i] = r * std::cos(a);
        z[i] = r * std::sin(a);
    }
    return new Scene(x, z);
}

// Filter passes of the last computation, by range length (mm).
std::map<int, int> raPasses;

void RaRecalculate(benchmark::State &state)
{
    std::unique_ptr<Scene> s(roughScene(double(state.range(0))));
    RAMeasurement tool(&s->plot, {});
    tool.setSegment(0, quint64(s->curve->dataCount()), s->curve);
    for (auto _ : state)
        tool.recalculate();
    raPasses[int(state.range(0))] = tool.passCount();
    if (!(tool.value() > 0))
        state.SkipWithError("no Ra");
}

void RaFilterBaseline(benchmark::State &state)
{
    std::unique_ptr<Scene> s(roughScene(double(state.range(0))));
    const TData range = rangeUm(*s);
    for (auto _ : state)
        benchmark::DoNotOptimize(
            Algos::gaussFilter(Algos::extendByMirroring(range, 1), 800, 800.0 / 300));
}

constexpr int circlePoints = 100000;

void ThreeRangeRoundness(benchmark::State &state)
{
    std::unique_ptr<Scene> s(circleScene(circlePoints));
    RadiusDisplacementErrorMeasurementByTwoSegment tool(&s->plot, 3);
    tool.setSegment(0, 30000, s->curve);
    tool.nextSegment();
    tool.setSegment(35000, 65000, s->curve);
    tool.nextSegment();
    tool.setSegment(70000, circlePoints, s->curve);
    for (auto _ : state)
        tool.recalculate();
    if (!tool.hasResult())
        state.SkipWithError("no roundness");
}

void ThreeRangePrattBaseline(benchmark::State &state)
{
    std::unique_ptr<Scene> s(circleScene(circlePoints));
    const auto data = s->curve->data();
    const QVector<CurveDataIterator> begins{data->constBegin(), data->constBegin() + 35000,
                                            data->constBegin() + 70000};
    const QVector<CurveDataIterator> ends{data->constBegin() + 30000, data->constBegin() + 65000,
                                          data->constEnd()};
    QPointF centre;
    double radius = 0;
    for (auto _ : state) {
        Algos::fitCircleByPratt(begins, ends, &centre, &radius);
        benchmark::DoNotOptimize(radius);
    }
}

constexpr int givenRadiusPoints = 10000;

void GivenRadiusRoundness(benchmark::State &state)
{
    std::unique_ptr<Scene> s(circleScene(givenRadiusPoints));
    RDEMSpecified tool(&s->plot, 5);
    tool.setSegment(0, givenRadiusPoints, s->curve);
    for (auto _ : state)
        tool.recalculate();
    if (!tool.hasResult())
        state.SkipWithError("no roundness");
}

void GivenRadiusFitBaseline(benchmark::State &state)
{
    std::unique_ptr<Scene> s(circleScene(givenRadiusPoints));
    const auto data = s->curve->data();
    QPointF centre;
    double radius = 0;
    for (auto _ : state) {
        Algos::fitCircle(data->constBegin(), data->constEnd(), &centre, &radius);
        benchmark::DoNotOptimize(radius);
    }
}

BENCHMARK(RaFilterBaseline)->Arg(4)->Unit(benchmark::kMillisecond);
BENCHMARK(RaRecalculate)->Arg(4)->Unit(benchmark::kMillisecond);
BENCHMARK(RaFilterBaseline)->Arg(40)->Unit(benchmark::kMillisecond);
BENCHMARK(RaRecalculate)->Arg(40)->Unit(benchmark::kMillisecond);
BENCHMARK(ThreeRangePrattBaseline)->Unit(benchmark::kMillisecond);
BENCHMARK(ThreeRangeRoundness)->Unit(benchmark::kMillisecond);
BENCHMARK(GivenRadiusFitBaseline)->Unit(benchmark::kMillisecond);
BENCHMARK(GivenRadiusRoundness)->Unit(benchmark::kMillisecond);

void printRatio(const BenchSupport::TimesReporter &r, const std::string &tool,
                const std::string &baseline, const std::string &target)
{
    const double t = r.time(tool);
    const double b = r.time(baseline);
    if (t > 0 && b > 0)
        std::cout << tool << " / " << baseline << " " << t / b << " (" << t << " ms against "
                  << b << " ms; target " << target << ")\n";
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    BenchSupport::ScratchHome home;
    QApplication app(argc, argv);
#ifdef __GLIBC__
    // Without fixed thresholds glibc returns the filter's large blocks to the system after
    // some calls and not after others, and those calls pay page faults for their tables.
    mallopt(M_MMAP_THRESHOLD, 256 << 20);
    mallopt(M_TRIM_THRESHOLD, 512 << 20);
#endif

    BenchSupport::TimesReporter reporter;
    const int result = BenchSupport::run(argc, argv, &reporter);
    for (const auto &p : raPasses) {
        const std::string mm = std::to_string(p.first);
        printRatio(reporter, "RaRecalculate/" + mm, "RaFilterBaseline/" + mm,
                   "at most " + std::to_string(p.second + 1) + ", " + std::to_string(p.second)
                       + " filter passes");
    }
    printRatio(reporter, "ThreeRangeRoundness", "ThreeRangePrattBaseline", "at most 10");
    printRatio(reporter, "GivenRadiusRoundness", "GivenRadiusFitBaseline", "reported");
    return result;
}
