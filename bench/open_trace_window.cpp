// Opening a profile trace file of 10^6 points in the real main window, as the user does it:
// "Открыть" (MainWindow::openNewTrace), the path typed into its file dialog, until the trace
// is read, drawn, and listed with every parameter of the table enabled. Timed from the
// moment the dialog is answered to the moment the window has handled every event the
// opening caused. Baseline in the same run: FileDataProvider reading the same file into a
// trace of the same type (the same post-processing) plus one calculateAllParams.
// Target: at most 1.5 times.
//
// Counters: peak_rss_mb, the growth of the process's peak resident set during one opening
// over the resident set before it; raw_table_mb, the size of the trace's raw table (two
// columns of doubles); rss_per_raw, the one over the other. For the window also
// read_end_ms, when the window had handled the end of the reading (parameters computed,
// curve rebuilt), and main_replots, the replots of the profile plot during the opening.
//
// It writes settings, logs and the trace file under the working directory and a temporary
// home: run it from a scratch folder.
#include "AdaptiveCurve.h"
#include "BenchSupport.h"
#include "FileDataProvider.h"
#include "MainWindow.h"
#include "ModalAnswer.h"
#include "ProfileAnalysisWidget.h"
#include "ProfileTrace.h"
#include "Settings.h"
#include "TraceGraphsHolder.h"
#include "TraceParamsCalculator.h"
#include "TraceSaver.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileDialog>
#include <QTest>
#include <QTreeWidget>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace {

constexpr int pointCount = 1000000;
constexpr double rawTableBytes = 2.0 * pointCount * sizeof(double);
constexpr double mb = 1024.0 * 1024.0;
QString filePath;

void writeTraceFile(const QString &path)
{
    ProfileTrace trace;
    trace.setRawData(BenchSupport::roughnessProfile(pointCount));
    TraceSaver().save(LOCAL_FORMAT, path, &trace);
}

void enableAllParams()
{
    Settings::Preferences &p = Settings::instance().preferences;
    p.enabled_params = parameterNames;
    p.enabled_params_count = parameterNames.size();
}

// Linux keeps the peak resident set in VmHWM; writing 5 to clear_refs resets it to the
// current resident set.
double statusBytes(const char *key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(int(qstrlen(key))).trimmed().split(' ').value(0).toDouble() * 1024;
    }
    return 0;
}

bool resetPeakRss()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
}

void reportMemory(benchmark::State &state, double before)
{
    const double peak = statusBytes("VmHWM:");
    state.counters["peak_rss_mb"] = (peak - before) / mb;
    state.counters["raw_table_mb"] = rawTableBytes / mb;
    state.counters["rss_per_raw"] = (peak - before) / rawTableBytes;
}

// Every enabled parameter has its row and a value.
bool parametersListed(ProfileAnalysisWidget *profile)
{
    auto *tree = profile->findChild<QTreeWidget *>(QStringLiteral("paramsListTreeWidget"));
    const int enabled = Settings::instance().preferences.enabled_params_count;
    if (!tree || tree->topLevelItemCount() != enabled)
        return false;
    for (int i = 0; i < enabled; ++i) {
        if (tree->topLevelItem(i)->text(1).isEmpty())
            return false;
    }
    return true;
}

bool drawn(ProfileAnalysisWidget *profile)
{
    const QList<AbstractTrace *> traces = profile->traces();
    if (traces.size() != 1)
        return false;
    TraceGraphsHolder *holder = profile->graphHolders.value(traces.first()->id);
    return holder && !holder->mainCurve->data()->isEmpty();
}

void BM_FileDataProviderAndParams(benchmark::State &state)
{
    enableAllParams();
    for (auto _ : state) {
        const double before = statusBytes("VmRSS:");
        resetPeakRss();
        QElapsedTimer clock;
        clock.start();
        ProfileTrace trace;
        {
            FileDataProvider provider(filePath);
            QEventLoop loop;
            QObject::connect(&provider, &DataProvider::dataReadFinished, &loop, &QEventLoop::quit);
            provider.readData(&trace);
            loop.exec();
        }
        TraceParamsCalculator().calculateAllParams(&trace);
        state.SetIterationTime(clock.nsecsElapsed() * 1e-9);
        reportMemory(state, before);
        if (trace.rawDataSnapshot().value(0).size() != pointCount || trace.paramValues.size() != parameterNames.size())
            state.SkipWithError("the trace was not read or not every parameter computed");
    }
}
BENCHMARK(BM_FileDataProviderAndParams)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_OpenTraceInMainWindow(benchmark::State &state)
{
    enableAllParams();
    for (auto _ : state) {
        auto window = std::make_unique<MainWindow>(nullptr, [] { return QList<DevicePort::PortCandidate>(); });
        window->resize(1600, 1000);
        window->show();
        if (!QTest::qWaitForWindowExposed(window.get())) {
            state.SkipWithError("the window was not shown");
            break;
        }
        QTest::qWait(200);
        ProfileAnalysisWidget *profile = window->profileAnalysisWidget();

        const double before = statusBytes("VmRSS:");
        resetPeakRss();
        QElapsedTimer clock;
        int replots = 0;
        auto *plotMain = profile->findChild<QCustomPlot *>(QStringLiteral("plotMain"));
        QObject::connect(plotMain, &QCustomPlot::afterReplot, [&] { ++replots; });
        double finishedAt = 0;
        QObject::connect(profile, &ProfileAnalysisWidget::unlockButtons,
                         [&] { finishedAt = clock.nsecsElapsed() * 1e-6; });
        ModalAnswer::onModal<QFileDialog>([&](QFileDialog *dialog) {
            clock.start();
            ModalAnswer::typeFileName(dialog, filePath);
        });
        window->openNewTrace();
        const bool done = QTest::qWaitFor(
            [&] {
                if (profile->reading || !drawn(profile) || !parametersListed(profile))
                    return false;
                // Whatever the opening queued (replots, deferred work) is part of it.
                QCoreApplication::sendPostedEvents();
                QCoreApplication::processEvents();
                return true;
            },
            120000);
        state.SetIterationTime(clock.isValid() ? clock.nsecsElapsed() * 1e-9 : 0);
        reportMemory(state, before);
        state.counters["read_end_ms"] = finishedAt;
        state.counters["main_replots"] = replots;
        if (!done)
            state.SkipWithError("the trace was not opened, drawn and listed");
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}
BENCHMARK(BM_OpenTraceInMainWindow)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The windows' and readers' timer lines would otherwise time the terminal.
    if (qEnvironmentVariableIsEmpty("BENCH_DEBUG"))
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    BenchSupport::ScratchHome home;
    if (!home.isValid())
        return 1;
    QApplication app(argc, argv);
    filePath = home.filePath(QStringLiteral("million.txt"));
    writeTraceFile(filePath);
    BenchSupport::TimesReporter reporter;
    const int result = BenchSupport::run(argc, argv, &reporter);
    const double window = reporter.time("BM_OpenTraceInMainWindow/manual_time");
    const double baseline = reporter.time("BM_FileDataProviderAndParams/manual_time");
    if (window > 0 && baseline > 0)
        std::printf("opening in the main window / FileDataProvider + calculateAllParams: %.2f (target at most 1.5)\n",
                    window / baseline);
    return result;
}
