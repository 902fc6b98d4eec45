// A contour recording at the full line rate through the pseudo-terminal, end to end: the
// simulated instrument streams packets from a thread of its own at 460800 baud (14-byte
// packets, 3291 a second) while the GUI thread runs the device, the parser, the status
// line and the data provider filling a contour trace, as in the program.
//
// Counters: packets_sent by the instrument, points_received by the trace, points_lost
// (the difference), and longest_block_ms, the longest time the GUI thread's event loop
// went without serving a 1 ms timer while recording (the target is under 50 ms).
//
// It writes its settings into a temporary home and its log into logs/ under the working
// directory: run it from a scratch folder.
#include "BenchSupport.h"
#include "ContourTrace.h"
#include "Device.h"
#include "DeviceDataProvider.h"
#include "LineRateRecording.h"
#include "Settings.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSignalSpy>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using namespace LineRateRecording;

void BM_ContourRecordingAtLineRate(benchmark::State &state)
{
    const int seconds = int(state.range(0));
    recordEachIteration(state, seconds, [&](Device &device, InstrumentThread &instrument, qint64 /*packets*/) {
        // What the program's windows do with the signals, kept cheap.
        QString statusBar;
        QObject::connect(&device, &Device::setStatusBarText, [&](const QString &text) { statusBar = text; });

        device.startTrace();
        ContourTrace trace(CONTOUR);
        auto provider = std::make_unique<DeviceDataProvider>(&device);
        int announced = 0;
        QObject::connect(provider.get(), &DataProvider::dataBatchReady,
                         [&](int from, int count) { announced = from + count; });
        QSignalSpy finished(provider.get(), &DataProvider::dataReadFinished);
        provider->readData(&trace);

        EventLoopProbe probe([&] { return device.isTracing(); });
        QElapsedTimer wall;
        wall.start();
        const bool ended = serveEventsUntil([&] { return !finished.isEmpty(); }, (seconds + 30) * 1000);
        probe.stop();
        state.SetIterationTime(wall.elapsed() / 1000.0);
        if (!ended)
            state.SkipWithError("the recording did not finish");

        const qint64 received = trace.rawDataSnapshot().value(0).size();
        state.counters["packets_sent"] = double(instrument.streamer().sent);
        state.counters["points_received"] = double(received);
        state.counters["points_lost"] = double(instrument.streamer().sent - received);
        state.counters["longest_block_ms"] = double(probe.longestBlockMs());
        state.counters["batches_announced_to"] = double(announced);
        provider.reset();
    });
}
BENCHMARK(BM_ContourRecordingAtLineRate)->Arg(60)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char **argv)
{
    // The parsers' protocol traces would otherwise time the terminal.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    // The device saves the identified type: keep the user's settings out of it.
    BenchSupport::ScratchHome home;
    if (!home.isValid())
        return 1;
    QCoreApplication app(argc, argv);
    return BenchSupport::run(argc, argv);
}
