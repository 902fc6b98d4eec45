// One mouse move of a range drag on a 10^6-point trace with 50 snap points of a
// finished tool on the plot, as the contour window handles it (segment selection,
// snap-point controller, selection marker, replot), against one plain replot of the
// same plot. Prints the ratio and those of the move's parts, and of the full scans
// the nearest-point search and the hit test answer as.

#include "AdaptiveCurve.h"
#include "NearestCurve.h"
#include "BenchApplication.h"
#include "Measurement.h"
#include "Plot.h"
#include "PlotSegmentSelection.h"
#include "ReperPoint.h"
#include "ReperPointController.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QMouseEvent>
#include <QtMath>

#include <iostream>
#include <memory>

namespace {

constexpr int pointCount = 1000000;
constexpr int snapPointCount = 50;

// A finished tool that only carries snap points.
class SnapPoints : public Measurement
{
public:
    SnapPoints(Plot *plot, int count)
        : Measurement(28, plot, count)
    {
    }
    QString name() const override { return QString(); }
    QString valueText() const override { return QString(); }
    double value() const override { return 0; }
    void recalculate() override {}
    QString groupName() const override { return QString(); }
    void setLargeFont(bool) override {}
    void updateLabelText() override {}
    void setHighlighted(bool) override {}
};

struct Scene
{
    Scene()
    {
        plot.resize(1600, 900);
        plot.setViewport(QRect(0, 0, 1600, 900));
        plot.setInteractions(QCP::iRangeZoom | Plot::iRangeSelection);
        auto *curve = new AdaptiveCurve(plot.xAxis, plot.yAxis);
        QVector<double> x(pointCount), z(pointCount);
        for (int i = 0; i < pointCount; ++i) {
            x[i] = i * 0.1;
            z[i] = 2000 * qSin(x[i] / 15000) + 2 * qSin(x[i] / 800) + 0.8 * qSin(x[i] / 25);
        }
        curve->setData(x, z);
        curve->setAntialiased(false);
        plot.rescaleAxes();
        plot.replot();

        selection = new PlotSegmentSelection(&plot);
        selection->setTraceCurveCount(1);
        selection->setEnabled(true, false);
        controller = std::make_unique<ReperPointController>(&plot);
        QObject::connect(&plot, &QCustomPlot::mouseMove, controller.get(),
                         &ReperPointController::mouseMove);
        points = std::make_unique<SnapPoints>(&plot, snapPointCount);
        QObject::connect(points.get(), &Measurement::reperPointChanged, controller.get(),
                         &ReperPointController::reperPointChanged);
        for (int i = 0; i < snapPointCount; ++i)
            points->moveReperPoint(i, QPointF(i * 2000.0, 2500));
        points->finish();
        plot.replot();
    }
    QPoint pixelOf(int index) const
    {
        const auto it = plot.curve(0)->data()->constBegin() + index;
        return QPoint(int(plot.xAxis->coordToPixel(it->key)), int(plot.yAxis->coordToPixel(it->value)));
    }
    void send(QEvent::Type type, const QPoint &pos, Qt::MouseButton button, Qt::MouseButtons buttons)
    {
        QMouseEvent event(type, pos, plot.mapToGlobal(pos), button, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(&plot, &event);
    }

    Plot plot;
    PlotSegmentSelection *selection = nullptr;
    std::unique_ptr<ReperPointController> controller;
    std::unique_ptr<SnapPoints> points;
};

Scene &scene()
{
    static Scene s;
    return s;
}

void PlainReplot(benchmark::State &state)
{
    Scene &s = scene();
    for (auto _ : state)
        s.plot.replot(QCustomPlot::rpRefreshHint);
}

void DragMove(benchmark::State &state)
{
    Scene &s = scene();
    const QPoint start = s.pixelOf(200000);
    s.send(QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
    const QPoint ends[2] = {s.pixelOf(500000), s.pixelOf(520000)};
    int k = 0;
    for (auto _ : state) {
        s.send(QEvent::MouseMove, ends[k], Qt::NoButton, Qt::LeftButton);
        k ^= 1;
    }
    s.send(QEvent::MouseButtonRelease, ends[k], Qt::LeftButton, Qt::NoButton);
    if (s.selection->currentRange().size() < 290000)
        state.SkipWithError("the drag selected no range");
}

// The parts of a move, to show where its time goes: a replot with a range drawn
// selected, the selection's nearest-point search and the hit test the selection
// marker runs on each selectable curve.
void SelectedRangeReplot(benchmark::State &state)
{
    Scene &s = scene();
    s.plot.curve(0)->setSelection(QCPDataSelection(QCPDataRange(200000, 500000)));
    for (auto _ : state)
        s.plot.replot(QCustomPlot::rpRefreshHint);
    s.plot.curve(0)->setSelection(QCPDataSelection());
}
void NearestPoint(benchmark::State &state)
{
    Scene &s = scene();
    for (auto _ : state)
        benchmark::DoNotOptimize(Algos::nearestPointIndex(s.plot.curve(0), QPoint(500, 300)));
}
// The curve's own hit test, or the library's scan of every point it answers as.
void hitTest(benchmark::State &state, bool zoomed, bool library)
{
    Scene &s = scene();
    const QCPRange keys = s.plot.xAxis->range();
    // Zoomed in on a tenth of the trace, the points out of view clip the line.
    if (zoomed)
        s.plot.xAxis->setRange(keys.center(), keys.size() / 10, Qt::AlignCenter);
    QCPCurve *curve = s.plot.curve(0);
    for (auto _ : state) {
        QVariant details;
        benchmark::DoNotOptimize(library ? curve->QCPCurve::selectTest(QPoint(500, 300), true, &details)
                                         : curve->selectTest(QPoint(500, 300), true, &details));
    }
    s.plot.xAxis->setRange(keys);
}
void MarkerHitTest(benchmark::State &state) { hitTest(state, false, false); }
void MarkerHitTestZoomed(benchmark::State &state) { hitTest(state, true, false); }
void LibraryHitTest(benchmark::State &state) { hitTest(state, false, true); }
void LibraryHitTestZoomed(benchmark::State &state) { hitTest(state, true, true); }
void NearestPointByScan(benchmark::State &state)
{
    Scene &s = scene();
    for (auto _ : state)
        benchmark::DoNotOptimize(Algos::nearestPointIndexByScan(s.plot.curve(0), QPoint(500, 300)));
}
BENCHMARK(SelectedRangeReplot)->Unit(benchmark::kMillisecond);
BENCHMARK(NearestPoint)->Unit(benchmark::kMillisecond);
BENCHMARK(MarkerHitTest)->Unit(benchmark::kMillisecond);
BENCHMARK(MarkerHitTestZoomed)->Unit(benchmark::kMillisecond);
BENCHMARK(NearestPointByScan)->Unit(benchmark::kMillisecond);
BENCHMARK(LibraryHitTest)->Unit(benchmark::kMillisecond);
BENCHMARK(LibraryHitTestZoomed)->Unit(benchmark::kMillisecond);
BENCHMARK(PlainReplot)->Unit(benchmark::kMillisecond);
BENCHMARK(DragMove)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    BenchSupport::Application app(argc, argv);
    scene();

    BenchSupport::TimesReporter reporter;
    const int result = BenchSupport::run(argc, argv, &reporter);
    const double plain = reporter.time("PlainReplot");
    const double move = reporter.time("DragMove");
    if (plain > 0 && move > 0) {
        std::cout << "drag move / plain replot time " << move / plain << " (target at most 2)\n";
        for (const char *part : {"SelectedRangeReplot", "NearestPoint", "MarkerHitTest", "MarkerHitTestZoomed"})
            std::cout << "  " << part << " / plain replot time " << reporter.time(part) / plain
                      << "\n";
        for (const char *part : {"NearestPointByScan", "LibraryHitTest", "LibraryHitTestZoomed"})
            std::cout << "  before, " << part << " / plain replot time "
                      << reporter.time(part) / plain << "\n";
    }
    return result;
}
