// "Старт" on the instrument panel with a macro chosen, in the real main window on the
// simulated contour instrument: the longest time the GUI thread is held from the press until
// the recording has begun ("CS" sent) and, for a refused macro, its notice is shown. A macro
// file as large as a macro file may be (16 MB: four million steps, refused past the 1000 a
// macro may have) against one of ten steps of the same kind, in one run.
// Target: at most 2 times.
//
// A block is the GUI thread's own CPU time between two runs of a 1 ms timer: on a loaded
// machine the wall clock also counts the time the thread waits for a core. The counter
// longest_block_wall_ms gives the same by the wall clock.
//
// It writes settings, logs and the recordings under a temporary home and the working
// directory: run it from a scratch folder.
#include "ContourRoadSupport.h"
#include "EventLoop.h"
#include "MacroFiles.h"
#include "ThreadCpuClock.h"
#include "WindowBenchSupport.h"

#include <QElapsedTimer>
#include <QMessageBox>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>

namespace {

const QString macroName = QStringLiteral("Замер");
const QByteArray step = "1\t0\n";

// The longest gap between two runs of a 1 ms timer on this thread, in CPU time and by the
// wall clock, while it lives.
class LoopBlocks
{
public:
    LoopBlocks()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { look(); });
        m_lastCpu = ThreadCpuClock::nowNs();
        m_wall.start();
        m_timer.start();
    }
    void stop()
    {
        look();
        m_timer.stop();
    }
    double longestCpuSeconds() const { return m_longestCpu * 1e-9; }
    double longestWallMs() const { return m_longestWall * 1e-6; }

private:
    void look()
    {
        const qint64 cpu = ThreadCpuClock::nowNs();
        m_longestCpu = std::max(m_longestCpu, cpu - m_lastCpu);
        m_lastCpu = cpu;
        m_longestWall = std::max(m_longestWall, m_wall.nsecsElapsed() - m_lastWall);
        m_lastWall = m_wall.nsecsElapsed();
    }

    QTimer m_timer;
    QElapsedTimer m_wall;
    qint64 m_lastCpu = 0;
    qint64 m_lastWall = 0;
    qint64 m_longestCpu = 0;
    qint64 m_longestWall = 0;
};

// The notices the window shows without holding the program.
QList<QMessageBox *> notices()
{
    QList<QMessageBox *> boxes;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        auto *box = qobject_cast<QMessageBox *>(widget);
        if (box && box->isVisible() && !box->isModal())
            boxes << box;
    }
    return boxes;
}

void startWithMacro(benchmark::State &state, int steps)
{
    const bool refused = steps > maxMacroSteps;
    MessageCatcher modal;
    ContourRoad road;
    listMacros(); // makes the folder
    if (!TestEnvironment::writeFile(macrosFolderPath() + QLatin1Char('/') + macroName + QStringLiteral(".txt"),
                                    step.repeated(steps))) {
        state.SkipWithError("the macro file was not written");
        return;
    }
    Settings::instance().current_macross = macroName;
    if (!road.startContour()) {
        state.SkipWithError("the instrument was not found");
        return;
    }
    QPushButton *start = road.button("startTraceButton");
    double wallMs = 0;
    for (auto _ : state) {
        for (QMessageBox *box : notices())
            box->close();
        const int commandsBefore = road.sim.commandTexts().size();
        QSignalSpy unlocked(road.profile(), &ProfileAnalysisWidget::unlockButtons);
        LoopBlocks blocks;
        QTest::mouseClick(start, Qt::LeftButton);
        const bool begun = runUntil(
            [&] {
                return road.sim.commandTexts().mid(commandsBefore).contains("CS") && (!refused || !notices().isEmpty());
            },
            20000);
        blocks.stop();
        state.SetIterationTime(blocks.longestCpuSeconds());
        wallMs += blocks.longestWallMs();
        if (!begun) {
            state.SkipWithError("the recording did not begin");
            break;
        }
        // The recording runs to its end before the next press; not timed.
        const bool ended = runUntil(
            [&] {
                return !unlocked.isEmpty() && !road.profile()->reading && !road.panel()->isTracing()
                    && start->isEnabled() && road.stopSequenceEnded(commandsBefore);
            },
            20000);
        for (AbstractTrace *trace : road.profile()->traces())
            road.savedFiles << trace->filePath();
        if (!ended) {
            state.SkipWithError("the recording did not end");
            break;
        }
    }
    state.counters["longest_block_wall_ms"] = benchmark::Counter(wallMs, benchmark::Counter::kAvgIterations);
    if (!modal.texts.isEmpty())
        state.SkipWithError(qPrintable(QStringLiteral("unexpected message: ") + modal.texts.first()));
}

void BM_StartWithTenStepMacro(benchmark::State &state)
{
    startWithMacro(state, 10);
}
BENCHMARK(BM_StartWithTenStepMacro)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_StartWithLargestMacroFile(benchmark::State &state)
{
    startWithMacro(state, int(maxMacroFileBytes / step.size()));
}
BENCHMARK(BM_StartWithLargestMacroFile)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    BenchSupport::ApplicationRun run;
    run.report = [](const BenchSupport::TimesReporter &reporter) {
        reporter.printRatio("Start, longest block with a 16 MB macro / with a 10-step macro",
                            "BM_StartWithLargestMacroFile/iterations:5/manual_time",
                            "BM_StartWithTenStepMacro/iterations:5/manual_time");
    };
    return BenchSupport::runInApplication(argc, argv, run);
}
