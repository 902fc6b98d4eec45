// The terminal open while the simulated contour instrument streams a recording at the
// full line rate (14-byte packets without line ends): the longest time the GUI thread's
// event loop goes unserved, and the most lines the view ever holds against its cap.
//
// TERMINAL_STREAM_SECONDS sets a shorter stream than the default 60 s.
#include "Device.h"
#include "LineRateRecording.h"
#include "Settings.h"
#include "TermiteDialog.h"
#include "WindowBenchSupport.h"

#include <QPlainTextEdit>
#include <QSignalSpy>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <iostream>

namespace {

using namespace LineRateRecording;

int streamSeconds()
{
    bool ok = false;
    const int seconds = qEnvironmentVariableIntValue("TERMINAL_STREAM_SECONDS", &ok);
    return ok && seconds > 0 ? seconds : 60;
}

void TerminalDuringStream(benchmark::State &state)
{
    const int seconds = streamSeconds();
    recordEachIteration(state, seconds, [&](Device &device, InstrumentThread &instrument, qint64 packets) {
        TermiteDialog terminal(nullptr, &device);
        terminal.resize(800, 600);
        terminal.show();
        auto *view = terminal.findChild<QPlainTextEdit *>(QStringLiteral("displayPlainTextEdit"));
        int mostLines = 0;

        device.startTrace();
        EventLoopProbe probe([&] {
            mostLines = std::max(mostLines, view->document()->blockCount());
            return device.isTracing();
        });
        QElapsedTimer wall;
        wall.start();
        const bool ended = serveEventsUntil([&] { return instrument.streamer().sent >= packets && !device.isTracing(); },
                                            (seconds + 30) * 1000);
        probe.stop();
        state.SetIterationTime(wall.elapsed() / 1000.0);
        if (!ended)
            state.SkipWithError("the stream did not end");
        state.counters["packets_sent"] = double(instrument.streamer().sent);
        state.counters["longest_block_ms"] = double(probe.longestBlockMs());
        state.counters["most_lines_shown"] = double(mostLines);
        state.counters["line_cap"] = double(TermiteDialog::maximumLines);
    });
}
BENCHMARK(TerminalDuringStream)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char **argv)
{
    return BenchSupport::runInApplication(argc, argv);
}
