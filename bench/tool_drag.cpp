// One drag step of a measurement tool on a 10^5-point contour with a 5·10^4-point range
// selected (the mouse move handled by the manager, the selection and the tool, and the
// replot), for the mean-height, angle and greatest-height tools, against the same step
// with a tool that computes nothing. Prints the ratios.

#include "AdaptiveCurve.h"
#include "MeasurementDoubles.h"
#include "MeasurementFactory.h"
#include "MeasurementsManager.h"
#include "Plot.h"
#include "WindowBenchSupport.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QMouseEvent>
#include <QtMath>

#include <iostream>
#include <map>
#include <memory>

namespace {

constexpr int pointCount = 100000;
constexpr int rangeStart = 10000;
// The dragged range spans points 10000 to 60000; on the 1600-pixel plot about 62 points share a
// pixel, so step accepts 49000 or more rather than exactly 50000.
constexpr int rangeEnd = rangeStart + 50000;

struct Scene
{
    Scene(E_MEASUREMENTS code, MeasurementFactory factory)
    {
        plot.resize(1600, 900);
        plot.setViewport(QRect(0, 0, 1600, 900));
        plot.setInteractions(QCP::iRangeZoom | Plot::iRangeSelection);
        auto *curve = new AdaptiveCurve(plot.xAxis, plot.yAxis);
        QVector<double> x(pointCount), z(pointCount);
        for (int i = 0; i < pointCount; ++i) {
            x[i] = i * 0.0001;
            // A gentle slope with a small ripple and a step of 0.5 past x = 7, at index 70000, so
            // the mean-height tool's two ranges lie at different heights.
            z[i] = 0.3 * x[i] + 0.002 * qSin(x[i] * 40) + (x[i] > 7 ? 0.5 : 0);
        }
        curve->setData(x, z);
        plot.rescaleAxes();
        plot.replot();
        manager = std::make_unique<MeasurementsManager>(&plot, nullptr, std::move(factory));
        // The manager gets one trace slot, whose pointer is value-initialized to null.
        manager->setTraces(QVector<AbstractTrace *>(1));
        manager->setMeasurementType(code);
        // The mean-height tool takes two ranges: the first is dragged and released over points
        // 70000 to 90000, so the timed drag fills the second one.
        if (code == E_MEASUREMENTS::MEAN_HEIGHT)
            drag(70000, 90000);
        // Hover, press and move but no release, so the drag stays held and each move in step
        // continues it.
        send(QEvent::MouseMove, pixelOf(rangeStart), Qt::NoButton, Qt::NoButton);
        send(QEvent::MouseButtonPress, pixelOf(rangeStart), Qt::LeftButton, Qt::LeftButton);
        send(QEvent::MouseMove, pixelOf(rangeEnd), Qt::NoButton, Qt::LeftButton);
    }
    void drag(int from, int to)
    {
        send(QEvent::MouseMove, pixelOf(from), Qt::NoButton, Qt::NoButton);
        send(QEvent::MouseButtonPress, pixelOf(from), Qt::LeftButton, Qt::LeftButton);
        send(QEvent::MouseMove, pixelOf(to), Qt::NoButton, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, pixelOf(to), Qt::LeftButton, Qt::NoButton);
    }
    QPoint pixelOf(int index) const
    {
        // The index must be below pointCount; rangeEnd + 30 = 60030 is. The pixel coordinates are
        // truncated to int.
        const auto it = plot.curve(0)->data()->constBegin() + index;
        return QPoint(int(plot.xAxis->coordToPixel(it->key)), int(plot.yAxis->coordToPixel(it->value)));
    }
    void send(QEvent::Type type, const QPoint &pos, Qt::MouseButton button, Qt::MouseButtons buttons)
    {
        QMouseEvent event(type, pos, plot.mapToGlobal(pos), button, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(&plot, &event);
    }
    void step(benchmark::State &state)
    {
        // Two nearby ends, so every move changes the range by a few points.
        const QPoint ends[2] = {pixelOf(rangeEnd), pixelOf(rangeEnd + 30)};
        // k alternates 0, 1, 0, … so consecutive moves land on different ends.
        int k = 0;
        for (auto _ : state) {
            send(QEvent::MouseMove, ends[k], Qt::NoButton, Qt::LeftButton);
            k ^= 1;
        }
        // The last segment is the one still being dragged, the second for mean height; a null
        // curve means no range was picked up.
        const Segment &s = manager->current()->segments().last();
        if (!s.curve || s.end - s.begin < 49000)
            state.SkipWithError("the drag selected no range");
    }

    Plot plot;
    std::unique_ptr<MeasurementsManager> manager;
};

MeasurementFactory doubleFactory(E_MEASUREMENTS code, int ranges)
{
    MeasurementFactory f;
    // Only the benchmarked code is registered, with the same range count the real tool needs, so
    // the double goes through the same selection and replot work.
    f.add(code, [code, ranges](const ToolArguments &a) { return new RangeToolDouble(int(code), a.plot, ranges); });
    return f;
}

void run(benchmark::State &state, E_MEASUREMENTS code, bool real)
{
    // Two ranges for mean height match the extra drag the Scene makes for it; the other tools take
    // one.
    const int ranges = code == E_MEASUREMENTS::MEAN_HEIGHT ? 2 : 1;
    Scene s(code, real ? MeasurementFactory::standard() : doubleFactory(code, ranges));
    s.step(state);
}

void MeanHeight(benchmark::State &st) { run(st, E_MEASUREMENTS::MEAN_HEIGHT, true); }
void MeanHeightDouble(benchmark::State &st) { run(st, E_MEASUREMENTS::MEAN_HEIGHT, false); }
void Angle(benchmark::State &st) { run(st, E_MEASUREMENTS::HORIZONTAL_ANGLE, true); }
void AngleDouble(benchmark::State &st) { run(st, E_MEASUREMENTS::HORIZONTAL_ANGLE, false); }
void GreatestHeight(benchmark::State &st) { run(st, E_MEASUREMENTS::MAX_MIN_DISTANCE, true); }
void GreatestHeightDouble(benchmark::State &st) { run(st, E_MEASUREMENTS::MAX_MIN_DISTANCE, false); }

BENCHMARK(MeanHeightDouble)->Unit(benchmark::kMillisecond);
BENCHMARK(MeanHeight)->Unit(benchmark::kMillisecond);
BENCHMARK(AngleDouble)->Unit(benchmark::kMillisecond);
BENCHMARK(Angle)->Unit(benchmark::kMillisecond);
BENCHMARK(GreatestHeightDouble)->Unit(benchmark::kMillisecond);
BENCHMARK(GreatestHeight)->Unit(benchmark::kMillisecond);

} // namespace

void printRatios(const BenchSupport::TimesReporter &reporter)
{
    // Each real tool is compared with its double, whose benchmark name is the tool's name followed
    // by Double.
    for (const char *tool : {"MeanHeight", "Angle", "GreatestHeight"}) {
        const double real = reporter.time(tool);
        const double baseline = reporter.time(std::string(tool) + "Double");
        // Nothing is printed for a tool unless both times are positive.
        if (real > 0 && baseline > 0)
            std::cout << tool << " step / range-tool double step " << real / baseline
                      << " (target at most 1.2)\n";
    }
}

int main(int argc, char **argv)
{
    // No setup or teardown step is given; printRatios receives the reporter once the benchmarks
    // have run.
    return BenchSupport::runInApplication(argc, argv, {{}, printRatios, {}});
}
