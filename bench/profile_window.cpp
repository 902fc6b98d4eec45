// The profile window with long traces.
//
// Pan: one 10^6-point profile in the window; a pan step (replot of the profile plot,
// which recomputes the histogram and material ratio and replots both of their plots)
// against a plain replot of the profile plot with the same curve, in the same run.
// Target: at most 2 times. Printed for a contour-shaped and a noise-like profile.
//
// Recording: a 60 s contour recording at the full line rate (460800 baud, 14-byte
// packets) from the simulated instrument, streaming from a thread of its own, into the
// window, as the instrument panel starts one. Counters: packets_sent, points_received,
// points_lost, longest_block_ms (the longest time the GUI thread's event loop went
// without serving a 1 ms timer while recording; target under 50 ms) and
// longest_block_to_end_ms (the same up to the window's unlock, so with the end of the
// recording: saving, post-processing, curve). With BENCH_DEBUG the longest blocks are
// printed with their time and the points recorded by then.
//
// It writes settings, logs and the recorded trace under the working directory and a
// temporary home: run it from a scratch folder.
#include "AdaptiveCurve.h"
#include "Device.h"
#include "DeviceDataProvider.h"
#include "LineRateRecording.h"
#include "Plot.h"
#include "ProfileAnalysisWidget.h"
#include "ProfileTrace.h"
#include "Settings.h"
#include "TraceGraphsHolder.h"
#include "WindowBenchSupport.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <memory>
#include <random>

namespace {

constexpr int pointCount = 1000000;
constexpr int width = 1600;
constexpr int height = 900;

// 0.1 µm steps (100 mm); a part's outline with fine roughness, or roughness alone.
TData makeProfile(bool contour)
{
    TData t(2);
    t[0].resize(pointCount);
    t[1].resize(pointCount);
    std::mt19937 random(42);
    std::normal_distribution<double> noise(0, contour ? 0.02 : 0.3);
    for (int i = 0; i < pointCount; ++i) {
        const double x = i * 0.1;
        double shape = 0;
        if (contour)
            shape = x < 50000 ? x * 0.1 : 5000 - (x - 50000) * 0.05;
        t[0][i] = x;
        t[1][i] = shape + 2 * std::sin(x / 800) + 0.8 * std::sin(x / 25) + noise(random);
    }
    return t;
}

struct LoadedWindow
{
    explicit LoadedWindow(bool contour)
    {
        Settings::instance().axis_unit = 1;
        Settings::instance().preferences.enabled_params_count = 1;
        Settings::instance().preferences.enabled_params = {{0, "Ra"}};
        window.resize(width, height);
        window.show();
        auto *trace = new ProfileTrace;
        trace->clearPostProcessors();
        trace->setRawData(makeProfile(contour));
        trace->recalculate();
        window.addTrace(trace);
        plot = window.findChild<QCustomPlot *>("plotMain");
        QCoreApplication::processEvents();
    }
    ProfileAnalysisWidget window{nullptr, nullptr, [] { return QList<DevicePort::PortCandidate>(); }};
    QCustomPlot *plot = nullptr;
};

void WindowPan(benchmark::State &state, bool contour)
{
    LoadedWindow loaded(contour);
    QCustomPlot *plot = loaded.plot;
    const QCPRange start = plot->xAxis->range();
    const double step = start.size() / 200;
    // A long curve's histogram and material ratio are counted on a worker: the GUI
    // thread's share is timed, and the results it drew are counted.
    int results = 0;
    for (TraceGraphsHolder *holder : qAsConst(loaded.window.graphHolders))
        QObject::connect(holder, &TraceGraphsHolder::paramPlotsReady, [&results] { ++results; });
    int i = 0;
    for (auto _ : state) {
        // A drag moves the range and replots; the parameter plots follow.
        plot->xAxis->moveRange(++i % 2 ? step : -step);
        plot->replot(QCustomPlot::rpQueuedRefresh);
        // What the step queued: the parameter plots' results and replots.
        QCoreApplication::processEvents();
    }
    state.counters["param_plot_results"] = results;
}

// The same curve on a plain plot of the same size.
void PlainReplot(benchmark::State &state, bool contour)
{
    Plot plot;
    plot.resize(width, height);
    plot.setViewport(QRect(0, 0, width, height));
    const TData t = makeProfile(contour);
    auto *curve = new AdaptiveCurve(plot.xAxis, plot.yAxis);
    curve->setData(t[0], t[1]);
    plot.rescaleAxes();
    plot.replot();
    for (auto _ : state) {
        plot.replot(QCustomPlot::rpQueuedRefresh);
        QCoreApplication::processEvents();
    }
}

BENCHMARK_CAPTURE(PlainReplot, contour, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(WindowPan, contour, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(PlainReplot, noisy, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(WindowPan, noisy, false)->Unit(benchmark::kMillisecond);

using namespace LineRateRecording;

void serveEventsFor(int ms)
{
    QElapsedTimer wall;
    wall.start();
    serveEventsUntil([&] { return wall.elapsed() >= ms; }, ms + 1000);
}

// Where the event loop was held up: the longest gap between 1 ms ticks until stopped (the
// tick after the window's last block comes before the wait for its unlock ends), and the
// longest few with the time since the start and the points the window's trace held.
class BlockLog
{
public:
    explicit BlockLog(ProfileAnalysisWidget *window)
        : window(window)
    {
        timer.setTimerType(Qt::PreciseTimer);
        timer.setInterval(1);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            const qint64 gap = tick.restart();
            longest = std::max(longest, gap);
            if (gap >= 20) {
                AbstractTrace *trace = this->window->traces().value(0);
                const int points = trace ? trace->rawDataSnapshot().value(0).size() : 0;
                gaps.append({gap, since.elapsed(), points});
            }
        });
        tick.start();
        since.start();
        timer.start();
    }
    qint64 longestMs() const { return longest; }
    void report() const
    {
        QVector<Gap> sorted = gaps;
        std::sort(sorted.begin(), sorted.end(), [](const Gap &a, const Gap &b) { return a.ms > b.ms; });
        for (int i = 0; i < std::min(8, sorted.size()); ++i)
            qDebug().nospace() << "[BLOCK] " << sorted[i].ms << " ms at " << sorted[i].at << " ms, points "
                               << sorted[i].points;
    }

private:
    struct Gap
    {
        qint64 ms;
        qint64 at;
        int points;
    };
    ProfileAnalysisWidget *window;
    QTimer timer;
    QElapsedTimer tick;
    QElapsedTimer since;
    QVector<Gap> gaps;
    qint64 longest = 0;
};

void WindowContourRecording(benchmark::State &state)
{
    const int seconds = int(state.range(0));
    recordEachIteration(state, seconds, [&](Device &device, InstrumentThread &instrument, qint64 /*packets*/) {
        ProfileAnalysisWidget window(nullptr, nullptr, [] { return QList<DevicePort::PortCandidate>(); });
        window.resize(width, height);
        window.show();
        // A user's window is on the screen before a recording starts: its first layout
        // and paint are not the recording's.
        serveEventsFor(200);
        QSignalSpy unlocked(&window, &ProfileAnalysisWidget::unlockButtons);
        device.startTrace();
        window.onNewTrace(new DeviceDataProvider(&device), CONTOUR);

        EventLoopProbe probe([&] { return device.isTracing(); });
        // The same measure up to the window's unlock, the end of the recording included;
        // the longest few blocks are told with when they came (BENCH_DEBUG).
        BlockLog blocks(&window);
        QElapsedTimer wall;
        wall.start();
        const bool ended = serveEventsUntil([&] { return !unlocked.isEmpty(); }, (seconds + 60) * 1000);
        probe.stop();
        blocks.report();
        state.SetIterationTime(wall.elapsed() / 1000.0);
        if (!ended)
            state.SkipWithError("the recording did not finish");

        AbstractTrace *trace = window.traces().value(0);
        const qint64 received = trace ? trace->rawDataSnapshot().value(0).size() : 0;
        const int drawn = trace ? window.graphHolders.value(trace->id)->mainCurve->data()->size() : 0;
        state.counters["packets_sent"] = double(instrument.streamer().sent);
        state.counters["points_received"] = double(received);
        state.counters["points_lost"] = double(instrument.streamer().sent - received);
        state.counters["points_drawn"] = double(drawn);
        state.counters["longest_block_ms"] = double(probe.longestBlockMs());
        state.counters["longest_block_to_end_ms"] = double(blocks.longestMs());
        if (trace)
            QFile::remove(trace->filePath());
    });
}
BENCHMARK(WindowContourRecording)->Arg(60)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

void printRatios(const BenchSupport::TimesReporter &reporter)
{
    for (const std::string profile : {"contour", "noisy"}) {
        const double pan = reporter.time("WindowPan/" + profile);
        const double plain = reporter.time("PlainReplot/" + profile);
        if (pan > 0 && plain > 0)
            std::cout << profile << ": pan step / plain replot time " << pan / plain << " (target at most 2)\n";
    }
}

} // namespace

int main(int argc, char **argv)
{
    return BenchSupport::runInApplication(argc, argv, {{}, printRatios, {}});
}
