#pragma once

// Shared by the benchmarks of windows and plots: the benchmarks run inside an offscreen
// application with a scratch home.

#include "BenchSupport.h"

#include <QApplication>

#include <functional>

namespace BenchSupport {

struct ApplicationRun
{
    // Once the application exists, before the benchmarks.
    std::function<void()> prepare;
    // With the times, after the benchmarks.
    std::function<void(const TimesReporter &)> report;
    // Before the application goes.
    std::function<void()> finish;
};

// Runs the benchmarks the command line selects in an offscreen QApplication (unless
// QT_QPA_PLATFORM says otherwise) with a scratch home. Qt's messages are dropped unless
// BENCH_DEBUG is set: the windows' timers and the parsers' traces would otherwise time
// the terminal.
inline int runInApplication(int argc, char **argv, const ApplicationRun &steps = {})
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("BENCH_DEBUG"))
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    ScratchHome home;
    if (!home.isValid())
        return 1;
    QApplication app(argc, argv);
    if (steps.prepare)
        steps.prepare();
    TimesReporter reporter;
    const int result = run(argc, argv, &reporter);
    if (steps.report)
        steps.report(reporter);
    if (steps.finish)
        steps.finish();
    return result;
}

} // namespace BenchSupport
