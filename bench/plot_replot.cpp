// Replot of a 10^6-point trace on an offscreen 1600x900 plot: drawn as
// AdaptiveCurve, as a plain QCPCurve and as a QCPGraph with the library's
// adaptive sampling. Prints the ratios against the graph and the plain curve.
//
// Two traces: a contour (a part's outline in millimetres with micrometre
// roughness, which moves less than a pixel between neighbouring points) and a
// roughness profile whose height fills the plot (noise of tens of pixels between
// neighbouring points, where thinning by one-pixel moves keeps nearly every point).

#include "AdaptiveCurve.h"
#include "Plot.h"
#include "WindowBenchSupport.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QtMath>

#include <iostream>
#include <random>

namespace {

constexpr int pointCount = 1000000;
constexpr int width = 1600;
constexpr int height = 900;

struct Trace
{
    QVector<double> x;
    QVector<double> z;
};

// x in µm at 0.1 µm steps (100 mm), heights in µm.
Trace makeTrace(bool contour)
{
    Trace t;
    t.x.resize(pointCount);
    t.z.resize(pointCount);
    std::mt19937 random(42);
    std::normal_distribution<double> noise(0, contour ? 0.02 : 0.3);
    for (int i = 0; i < pointCount; ++i) {
        const double x = i * 0.1;
        double shape = 0;
        if (contour) {
            // Flat, a 30 degree flank, an arc of radius 20 mm, a 2 mm step, flat.
            if (x < 20000)
                shape = 0;
            else if (x < 40000)
                shape = (x - 20000) * 0.577;
            else if (x < 70000)
                shape = 11540 + qSqrt(qMax(0.0, 20000.0 * 20000 - qPow(x - 55000, 2))) - 13229;
            else if (x < 85000)
                shape = 8000;
            else
                shape = 6000;
        }
        t.x[i] = x;
        t.z[i] = shape + 2 * qSin(x / 800) + 0.8 * qSin(x / 25) + noise(random);
    }
    return t;
}

const Trace &contourTrace()
{
    static const Trace t = makeTrace(true);
    return t;
}

const Trace &roughnessTrace()
{
    static const Trace t = makeTrace(false);
    return t;
}

const QPen tracePen(QColor(0x00, 0x48, 0xba), 1);

template<class Setup>
void replot(benchmark::State &state, const Trace &trace, Setup setup)
{
    Plot plot;
    plot.resize(width, height);
    plot.setViewport(QRect(0, 0, width, height));
    QCPAbstractPlottable *plottable = setup(plot, trace);
    plottable->setPen(tracePen);
    plottable->setAntialiased(false);
    plot.rescaleAxes();
    plot.replot();
    for (auto _ : state)
        plot.replot(QCustomPlot::rpQueuedRefresh);
    state.SetItemsProcessed(state.iterations() * int64_t(pointCount));
}

void AdaptiveCurveReplot(benchmark::State &state, const Trace &(*trace)())
{
    replot(state, trace(), [](Plot &plot, const Trace &t) {
        auto *curve = new AdaptiveCurve(plot.xAxis, plot.yAxis);
        curve->setData(t.x, t.z);
        return curve;
    });
}

void PlainCurveReplot(benchmark::State &state, const Trace &(*trace)())
{
    replot(state, trace(), [](Plot &plot, const Trace &t) {
        auto *curve = new QCPCurve(plot.xAxis, plot.yAxis);
        curve->setData(t.x, t.z);
        return curve;
    });
}

void GraphReplot(benchmark::State &state, const Trace &(*trace)())
{
    replot(state, trace(), [](Plot &plot, const Trace &t) {
        QCPGraph *graph = plot.addGraph();
        graph->setAdaptiveSampling(true);
        graph->setData(t.x, t.z, true);
        return graph;
    });
}

BENCHMARK_CAPTURE(GraphReplot, contour, contourTrace)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(AdaptiveCurveReplot, contour, contourTrace)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(PlainCurveReplot, contour, contourTrace)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(GraphReplot, roughness, roughnessTrace)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(AdaptiveCurveReplot, roughness, roughnessTrace)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(PlainCurveReplot, roughness, roughnessTrace)->Unit(benchmark::kMillisecond);

// The comparison of the three, after the table.
void printRatios(const BenchSupport::TimesReporter &reporter)
{
    for (const std::string trace : {"contour", "roughness"}) {
        const double graph = reporter.time("GraphReplot/" + trace);
        const double adaptive = reporter.time("AdaptiveCurveReplot/" + trace);
        const double plain = reporter.time("PlainCurveReplot/" + trace);
        if (graph <= 0 || adaptive <= 0 || plain <= 0)
            continue;
        std::cout << trace << ": AdaptiveCurve / QCPGraph time " << adaptive / graph
                  << " (target at most 2), QCPCurve / AdaptiveCurve time "
                  << plain / adaptive << " (target at least 10)\n";
    }
}

} // namespace

int main(int argc, char **argv)
{
    return BenchSupport::runInApplication(argc, argv, {[] {
                                                           contourTrace();
                                                           roughnessTrace();
                                                       },
                                                       printRatios, {}});
}
