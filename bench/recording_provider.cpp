// The ends of a DeviceDataProvider's wait for its recording, which the GUI thread meets:
// - a read of a recording that is already over, from readData to dataReadFinished, against
//   a FileDataProvider reading a trace file of two points (the same worker and chain);
// - deleting a provider whose worker still waits for its recording, against waking and
//   joining a thread that waits on a condition variable.
// The worker looks at the recording every 500 ms; neither end may wait for that look.
// Target: at most 2 times each.
//
// It writes settings and its log under a temporary home and the working directory: run it
// from a scratch folder.
#include "BenchSupport.h"
#include "ContourTrace.h"
#include "DeviceDataProvider.h"
#include "FileDataProvider.h"
#include "ProfileTrace.h"
#include "QuietDevice.h"
#include "Settings.h"
#include "TraceSaver.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>

#include <benchmark/benchmark.h>

#include <condition_variable>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace {

QString smallFile;
std::unique_ptr<QuietDevice> rig;

// Runs the event loop until the provider has finished its read.
void waitFinished(DataProvider &provider, const std::function<void()> &start)
{
    QEventLoop loop;
    QObject::connect(&provider, &DataProvider::dataReadFinished, &loop, &QEventLoop::quit);
    start();
    loop.exec();
}

void BM_ReadOfAnEndedRecording(benchmark::State &state)
{
    for (auto _ : state) {
        ContourTrace trace(CONTOUR);
        DeviceDataProvider provider(rig->device.get());
        QElapsedTimer clock;
        clock.start();
        waitFinished(provider, [&] { provider.readData(&trace); });
        state.SetIterationTime(clock.nsecsElapsed() * 1e-9);
    }
}
BENCHMARK(BM_ReadOfAnEndedRecording)->Iterations(200)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_ReadOfATwoPointFile(benchmark::State &state)
{
    for (auto _ : state) {
        ProfileTrace trace;
        FileDataProvider provider(smallFile);
        QElapsedTimer clock;
        clock.start();
        waitFinished(provider, [&] { provider.readData(&trace); });
        state.SetIterationTime(clock.nsecsElapsed() * 1e-9);
        if (trace.rawDataSnapshot().value(0).size() != 2)
            state.SkipWithError("the file was not read");
    }
}
BENCHMARK(BM_ReadOfATwoPointFile)->Iterations(200)->UseManualTime()->Unit(benchmark::kMicrosecond);

// Deletes a provider whose worker waits for a running recording; only the deletion is
// timed.
void BM_DeleteWaitingProvider(benchmark::State &state)
{
    Device *device = rig->device.get();
    for (auto _ : state) {
        device->startTrace();
        ContourTrace trace(CONTOUR);
        auto provider = std::make_unique<DeviceDataProvider>(device);
        bool started = false;
        QObject::connect(provider.get(), &DataProvider::dataReadStarted, [&started] { started = true; });
        provider->readData(&trace);
        QElapsedTimer waited;
        waited.start();
        while (!started && waited.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
        QElapsedTimer clock;
        clock.start();
        provider.reset();
        state.SetIterationTime(clock.nsecsElapsed() * 1e-9);
        device->stopTrace();
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_DeleteWaitingProvider)->Iterations(100)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The least such a deletion costs: waking a thread that waits on a condition variable and
// joining it.
void BM_WakeAndJoinAWaitingThread(benchmark::State &state)
{
    for (auto _ : state) {
        std::mutex mutex;
        std::condition_variable wake;
        bool stop = false;
        bool waiting = false;
        std::thread worker([&] {
            std::unique_lock<std::mutex> lock(mutex);
            waiting = true;
            wake.notify_all();
            wake.wait(lock, [&] { return stop; });
        });
        {
            std::unique_lock<std::mutex> lock(mutex);
            wake.wait(lock, [&] { return waiting; });
        }
        QElapsedTimer clock;
        clock.start();
        {
            std::lock_guard<std::mutex> lock(mutex);
            stop = true;
        }
        wake.notify_all();
        worker.join();
        state.SetIterationTime(clock.nsecsElapsed() * 1e-9);
    }
}
BENCHMARK(BM_WakeAndJoinAWaitingThread)->Iterations(100)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    // The parsers' protocol traces would otherwise time the terminal.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    BenchSupport::ScratchHome home;
    if (!home.isValid())
        return 1;
    QCoreApplication app(argc, argv);
    Settings::instance().device_type = CONTOUR;
    Settings::instance().measurement_mode = 0;
    smallFile = home.filePath(QStringLiteral("two.txt"));
    ProfileTrace two;
    two.setRawData({{0, 0.5}, {0.1, 0.2}});
    TraceSaver().save(LOCAL_FORMAT, smallFile, &two);
    rig = std::make_unique<QuietDevice>();
    if (!rig->opened) {
        std::fprintf(stderr, "the simulated instrument was not found\n");
        return 1;
    }
    BenchSupport::TimesReporter reporter;
    const int result = BenchSupport::run(argc, argv, &reporter);
    reporter.printRatio("read of an ended recording / read of a two-point file",
               "BM_ReadOfAnEndedRecording/iterations:200/manual_time",
               "BM_ReadOfATwoPointFile/iterations:200/manual_time");
    reporter.printRatio("deleting a waiting provider / waking and joining a waiting thread",
               "BM_DeleteWaitingProvider/iterations:100/manual_time",
               "BM_WakeAndJoinAWaitingThread/iterations:100/manual_time");
    rig.reset();
    return result;
}
