// A click on another trace of the profile window's trace list, with 20 profile traces of
// 10^5 points listed: the time to handle it (selection, highlight of every trace's
// graphs, the parameter panel) until the window is idle again, and how many replots of
// the profile plot it causes; against one plain replot of that plot in the same run.

#include "DeviceSignalMediator.h"
#include "ProfileAnalysisWidget.h"
#include "ProfileTrace.h"
#include "TraceList.h"
#include "WindowBenchSupport.h"

#include <QCoreApplication>
#include <QTreeWidget>
#include <qcustomplot.h>

#include <iostream>
#include <memory>

namespace {

constexpr int traceCount = 20;
constexpr int pointCount = 100000;

struct Window
{
    Window()
        : mediator(new DeviceSignalMediator(nullptr))
        , profile(new ProfileAnalysisWidget(mediator.get()))
    {
        profile->resize(1600, 1000);
        profile->show();
        const TData table = BenchSupport::roughnessProfile(pointCount);
        for (int i = 0; i < traceCount; ++i) {
            auto *trace = new ProfileTrace;
            trace->setRawData(table);
            trace->recalculate();
            profile->addTrace(trace);
        }
        plot = profile->findChild<QCustomPlot *>(QStringLiteral("plotMain"));
        tree = profile->traceList()->findChild<QTreeWidget *>(QStringLiteral("tracesListTreeWidget"));
        QObject::connect(plot, &QCustomPlot::afterReplot, [this] { ++replots; });
        QCoreApplication::processEvents();
    }

    std::unique_ptr<DeviceSignalMediator> mediator;
    std::unique_ptr<ProfileAnalysisWidget> profile;
    QCustomPlot *plot = nullptr;
    QTreeWidget *tree = nullptr;
    int replots = 0;
};

// Made after the application, gone before it.
std::unique_ptr<Window> theWindow;

Window &window()
{
    return *theWindow;
}

void ClickAnotherTrace(benchmark::State &state)
{
    Window &w = window();
    int next = 0;
    int clicks = 0;
    const int before = w.replots;
    for (auto _ : state) {
        next = (next + 1) % traceCount;
        w.tree->setCurrentItem(w.tree->topLevelItem(next));
        // Until every queued replot has been drawn.
        QCoreApplication::processEvents();
        ++clicks;
    }
    state.counters["replots_per_click"] = double(w.replots - before) / clicks;
}

void PlainReplot(benchmark::State &state)
{
    Window &w = window();
    for (auto _ : state)
        w.plot->replot(QCustomPlot::rpImmediateRefresh);
}

BENCHMARK(ClickAnotherTrace)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(PlainReplot)->Unit(benchmark::kMillisecond)->UseRealTime();

void printRatio(const BenchSupport::TimesReporter &reporter)
{
    const double click = reporter.time("ClickAnotherTrace/real_time");
    const double replot = reporter.time("PlainReplot/real_time");
    if (click > 0 && replot > 0)
        std::cout << "click / plain replot time " << click / replot << " (target: one replot, under 100 ms)\n";
}

} // namespace

int main(int argc, char **argv)
{
    return BenchSupport::runInApplication(argc, argv,
                                          {[] { theWindow = std::make_unique<Window>(); }, printRatio,
                                           [] { theWindow.reset(); }});
}
