// The contour window on two traces of 10^6 points at 1600x900 with 20 listed tools: one
// wheel step in the x-only mode, one step of a middle-button pan and a recalculation of
// every measurement, each handled and replotted, against a replot of a bare plot with
// the same two curves.

#include "AdaptiveCurve.h"
#include "BenchApplication.h"
#include "ContourAnalysisWidget.h"
#include "ContourTrace.h"
#include "Measurement.h"
#include "MeasurementsManager.h"
#include "Plot.h"
#include "Settings.h"

#include <QAction>
#include <QApplication>
#include <QMouseEvent>
#include <QPushButton>
#include <QWheelEvent>

#include <benchmark/benchmark.h>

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

void WheelStepXOnly(benchmark::State &state)
{
    LoadedWindow loaded;
    loaded.window.findChild<QAction *>(QStringLiteral("actionScale"))->trigger();
    loaded.window.findChild<QPushButton *>(QStringLiteral("pushButtonScaleX"))->click();
    Plot *plot = loaded.plot;
    const QPoint pos = plot->rect().center();
    int i = 0;
    for (auto _ : state) {
        QWheelEvent event(QPointF(pos), QPointF(plot->mapToGlobal(pos)), QPoint(),
                          QPoint(0, ++i % 2 ? 120 : -120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(plot, &event);
    }
    state.counters["tools"] = loaded.window.measurementsManager->measurements().size();
}

void MiddlePanStep(benchmark::State &state)
{
    LoadedWindow loaded;
    Plot *plot = loaded.plot;
    const QPoint start = plot->rect().center();
    QMouseEvent press(QEvent::MouseButtonPress, start, plot->mapToGlobal(start), Qt::MiddleButton,
                      Qt::MiddleButton, Qt::NoModifier);
    QCoreApplication::sendEvent(plot, &press);
    int i = 0;
    for (auto _ : state) {
        const QPoint pos = start + QPoint(++i % 2 ? 8 : -8, 0);
        QMouseEvent move(QEvent::MouseMove, pos, plot->mapToGlobal(pos), Qt::NoButton,
                         Qt::MiddleButton, Qt::NoModifier);
        QCoreApplication::sendEvent(plot, &move);
    }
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
BENCHMARK(WheelStepXOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(MiddlePanStep)->Unit(benchmark::kMillisecond);
BENCHMARK(RecalcAll)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("BENCH_DEBUG"))
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    BenchSupport::Application app(argc, argv);
    if (!app.isValid())
        return 1;
    BenchSupport::TimesReporter reporter;
    const int result = BenchSupport::run(argc, argv, &reporter);
    const double bare = reporter.time("BareReplot/whole");
    const double bareZoomed = reporter.time("BareReplot/zoomed");
    if (bare > 0 && bareZoomed > 0)
        std::cout << "bare replot, one wheel step zoomed in / whole: " << bareZoomed / bare << "\n";
    for (const char *step : {"WheelStepXOnly", "MiddlePanStep"}) {
        const double t = reporter.time(step);
        if (t > 0 && bare > 0)
            std::cout << step << " / bare replot: " << t / bare << " (target at most 1.5; "
                      << t << " ms, target under 50 ms)\n";
    }
    std::cout << "recalcAllMeasurements with " << toolCount << " tools: " << reporter.time("RecalcAll/iterations:5")
              << " ms\n";
    return result;
}
