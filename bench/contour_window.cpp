// The contour window on two traces of 10^6 points at 1600x900 with 20 listed tools: one
// wheel step in the x-only mode, one step of a middle-button pan and a recalculation of
// every measurement, each handled and replotted, against a replot of a bare plot with
// the same two curves drawn with the window's pen, shown whole and one wheel step in.
// The steps run from the whole view and from one step in, where part of each trace is
// out of view.

#include "AdaptiveCurve.h"
#include "ContourAnalysisWidget.h"
#include "ContourTrace.h"
#include "Measurement.h"
#include "MeasurementsManager.h"
#include "Plot.h"
#include "Settings.h"
#include "WindowBenchSupport.h"

#include <QAction>
#include <QMouseEvent>
#include <QPushButton>
#include <QWheelEvent>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <limits>

namespace {

constexpr int pointCount = 1000000;
constexpr int width = 1600;
constexpr int height = 900;
constexpr int toolCount = 20;

// 0.1 µm steps (100 mm): a part's outline with fine roughness.
TData makeContour(double offset)
{
    TData t(2);
    t[0].resize(pointCount);
    t[1].resize(pointCount);
    for (int i = 0; i < pointCount; ++i) {
        const double x = i * 0.1;
        t[0][i] = x;
        t[1][i] = offset + (x < 50000 ? x * 0.1 : 5000 - (x - 50000) * 0.05) + 0.8 * std::sin(x / 25);
    }
    return t;
}

// A listed tool that, like a height or mean-height tool, scans a range of 10^4 points of
// the first curve on every recalculation and moves its label.
class RangeScanTool : public Measurement
{
public:
    RangeScanTool(Plot *plot, int first)
        : Measurement(11, plot, 0)
        , mFirst(first)
        , mLabel(new QCPItemText(plot))
    {
        recalculate();
        finish();
    }
    ~RangeScanTool() override { plot()->removeItem(mLabel); }
    QString name() const override { return QStringLiteral("Средняя высота"); }
    QString valueText() const override { return QString::number(mValue, 'f', 4); }
    double value() const override { return mValue; }
    void recalculate() override
    {
        const auto data = plot()->curve(0)->data();
        double sum = 0;
        const int end = std::min(mFirst + 10000, data->size());
        for (int i = mFirst; i < end; ++i)
            sum += (data->constBegin() + i)->value;
        mValue = end > mFirst ? sum / (end - mFirst) : 0;
        mLabel->position->setCoords((data->constBegin() + mFirst)->key, mValue);
        mLabel->setText(valueText());
    }
    QString groupName() const override { return QString(); }
    void setLargeFont(bool) override {}
    void updateLabelText() override { mLabel->setText(valueText()); }
    void setHighlighted(bool on) override { mHighlighted = on; }

private:
    int mFirst;
    QCPItemText *mLabel;
    double mValue = 0;
};

struct LoadedWindow
{
    LoadedWindow()
        : window(nullptr, false, factory())
    {
        Settings::instance().axis_unit = 1;
        window.resize(width, height);
        window.show();
        QVector<AbstractTrace *> traces;
        for (double offset : {0.0, 2000.0}) {
            auto *trace = new ContourTrace(CONTOUR);
            trace->clearPostProcessors();
            trace->setRawData(makeContour(offset));
            trace->recalculate();
            traces << trace;
        }
        window.setTraces(traces);
        qDeleteAll(traces);
        plot = window.findChild<Plot *>(QStringLiteral("plot"));
        QCoreApplication::processEvents();
        for (int i = 0; i < toolCount; ++i) {
            nextFirst = i * (pointCount / toolCount);
            window.measurementsManager->setMeasurementType(E_MEASUREMENTS::MEAN_HEIGHT);
            const QPoint pos = plot->rect().center();
            QMouseEvent press(QEvent::MouseButtonPress, pos, plot->mapToGlobal(pos), Qt::LeftButton,
                              Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(plot, &press);
            QMouseEvent release(QEvent::MouseButtonRelease, pos, plot->mapToGlobal(pos), Qt::LeftButton,
                                Qt::NoButton, Qt::NoModifier);
            QCoreApplication::sendEvent(plot, &release);
        }
        window.measurementsManager->setMeasurementType(E_MEASUREMENTS::NONE);
        QCoreApplication::processEvents();
    }
    MeasurementFactory factory()
    {
        MeasurementFactory f;
        f.add(E_MEASUREMENTS::MEAN_HEIGHT,
              [this](const ToolArguments &a) { return new RangeScanTool(a.plot, nextFirst); });
        return f;
    }
    int nextFirst = 0;
    ContourAnalysisWidget window;
    Plot *plot = nullptr;
};

void sendWheel(Plot *plot, int delta)
{
    const QPoint pos = plot->rect().center();
    QWheelEvent event(QPointF(pos), QPointF(plot->mapToGlobal(pos)), QPoint(), QPoint(0, delta),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(plot, &event);
}

// The share of the traces' length in view (both traces span the same keys).
double shownShare(Plot *plot)
{
    const auto data = plot->curve(0)->data();
    const double length = (data->constEnd() - 1)->key - data->constBegin()->key;
    const QCPRange shown = plot->xAxis->range();
    const double from = std::max(shown.lower, data->constBegin()->key);
    const double to = std::min(shown.upper, (data->constEnd() - 1)->key);
    return std::max(0.0, to - from) / length;
}

// Steps in and out in turn, from the whole view (every other step shows the traces
// whole) or from one step in (every step leaves part of the traces out of view).
void WheelStepXOnly(benchmark::State &state, bool fromZoomed)
{
    LoadedWindow loaded;
    loaded.window.findChild<QAction *>(QStringLiteral("actionScale"))->trigger();
    loaded.window.findChild<QPushButton *>(QStringLiteral("pushButtonScaleX"))->click();
    Plot *plot = loaded.plot;
    if (fromZoomed)
        sendWheel(plot, 120);
    const double before = shownShare(plot);
    sendWheel(plot, 120);
    const double after = shownShare(plot);
    sendWheel(plot, -120);
    if (!(after < before && after < 1))
        state.SkipWithError("the wheel step does not zoom in");
    int i = 0;
    for (auto _ : state)
        sendWheel(plot, ++i % 2 ? 120 : -120);
    state.counters["shown_in"] = after;
    state.counters["shown_out"] = before;
    state.counters["tools"] = loaded.window.measurementsManager->measurements().size();
}

// From the whole view, or from one x-only wheel step in.
void MiddlePanStep(benchmark::State &state, bool zoomed)
{
    LoadedWindow loaded;
    Plot *plot = loaded.plot;
    if (zoomed) {
        loaded.window.findChild<QAction *>(QStringLiteral("actionScale"))->trigger();
        loaded.window.findChild<QPushButton *>(QStringLiteral("pushButtonScaleX"))->click();
        sendWheel(plot, 120);
    }
    const QCPRange start = plot->xAxis->range();
    const QPoint from = plot->rect().center();
    QMouseEvent press(QEvent::MouseButtonPress, from, plot->mapToGlobal(from), Qt::MiddleButton,
                      Qt::MiddleButton, Qt::NoModifier);
    QCoreApplication::sendEvent(plot, &press);
    int i = 0;
    for (auto _ : state) {
        const QPoint pos = from + QPoint(++i % 2 ? 8 : -8, 0);
        QMouseEvent move(QEvent::MouseMove, pos, plot->mapToGlobal(pos), Qt::NoButton,
                         Qt::MiddleButton, Qt::NoModifier);
        QCoreApplication::sendEvent(plot, &move);
    }
    if (plot->xAxis->range().lower == start.lower)
        state.SkipWithError("the middle drag does not pan");
    state.counters["shown"] = shownShare(plot);
}

void RecalcAll(benchmark::State &state)
{
    LoadedWindow loaded;
    for (auto _ : state)
        loaded.window.recalcAllMeasurements();
}

// The same two curves on a bare plot of the same size; zoomed: the x range of one
// wheel step in (both curves scale it once each).
void BareReplot(benchmark::State &state, bool zoomed)
{
    QCustomPlot plot;
    plot.resize(width, height);
    plot.setViewport(QRect(0, 0, width, height));
    for (double offset : {0.0, 2000.0}) {
        const TData t = makeContour(offset);
        auto *curve = new AdaptiveCurve(plot.xAxis, plot.yAxis);
        curve->setData(t[0], t[1]);
        // Drawn as the window draws them: a wide pen is stroked, a hairline is not.
        curve->setPen(ContourAnalysisWidget::curvePen());
    }
    plot.rescaleAxes();
    if (zoomed) {
        const double f = plot.axisRect()->rangeZoomFactor(Qt::Horizontal);
        plot.xAxis->scaleRange(f * f, plot.xAxis->range().center());
    }
    plot.replot();
    for (auto _ : state)
        plot.replot();
}

BENCHMARK_CAPTURE(BareReplot, whole, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BareReplot, zoomed, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(WheelStepXOnly, fromWhole, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(WheelStepXOnly, fromZoomed, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(MiddlePanStep, whole, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(MiddlePanStep, zoomed, true)->Unit(benchmark::kMillisecond);
BENCHMARK(RecalcAll)->Unit(benchmark::kMillisecond)->Iterations(5);

void printRatios(const BenchSupport::TimesReporter &reporter)
{
    const double bare = reporter.time("BareReplot/whole");
    const double bareZoomed = reporter.time("BareReplot/zoomed");
    if (bare > 0 && bareZoomed > 0)
        std::cout << "bare replot, one wheel step zoomed in / whole: " << bareZoomed / bare << "\n";
    for (const char *step : {"WheelStepXOnly/fromWhole", "WheelStepXOnly/fromZoomed",
                             "MiddlePanStep/whole", "MiddlePanStep/zoomed"}) {
        const double t = reporter.time(step);
        if (t > 0 && bare > 0 && bareZoomed > 0)
            std::cout << step << " / bare replot: " << t / bare << " (whole), " << t / bareZoomed
                      << " (zoomed in) (target at most 1.5; " << t << " ms, target under 50 ms)\n";
    }
    std::cout << "recalcAllMeasurements with " << toolCount << " tools: " << reporter.time("RecalcAll/iterations:5")
              << " ms\n";
}

} // namespace

int main(int argc, char **argv)
{
    return BenchSupport::runInApplication(argc, argv, {{}, printRatios, {}});
}
