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
#include "ContourTrace.h"
#include "Device.h"
#include "DeviceDataProvider.h"
#include "InstrumentMessages.h"
#include "Settings.h"
#include "SimulatedInstrument.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSignalSpy>
#include "BenchSupport.h"
#include <QThread>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <memory>

namespace {

constexpr double lineBytesPerSecond = 46080.0;
constexpr int packetBytes = 14;

InstrumentMessages::ContourSample sample(qint64 i)
{
    InstrumentMessages::ContourSample s;
    s.word1 = 150000 + quint32(i % 1000);
    s.word2 = 400000 + quint32((i * 7) % 5000);
    s.word3 = quint32(i % 2000000);
    return s;
}

// Lives in the instrument's thread: streams the recording at the line rate once "CS"
// arrives, then ends it with the instrument's stop report.
class Streamer : public QObject
{
public:
    Streamer(SimulatedInstrument *sim, qint64 packets)
        : m_sim(sim)
        , m_packets(packets)
        , m_tick(new QTimer(this))
    {
        m_tick->setTimerType(Qt::PreciseTimer);
        m_tick->setInterval(1);
        connect(m_tick, &QTimer::timeout, this, &Streamer::tick);
        connect(sim, &SimulatedInstrument::commandReceived, this, [this](const QByteArray &command) {
            if (command == "CS" && !m_tick->isActive() && sent == 0) {
                m_clock.start();
                m_tick->start();
            }
        });
    }

    std::atomic<qint64> sent{0};
    std::atomic<bool> done{false};

private:
    void tick()
    {
        const qint64 due =
            std::min(m_packets, qint64(m_clock.nsecsElapsed() * 1e-9 * lineBytesPerSecond / packetBytes));
        QByteArray chunk;
        for (qint64 i = sent; i < due; ++i)
            chunk += InstrumentMessages::dataPacket(sample(i));
        sent = due;
        m_sim->write(chunk);
        if (due < m_packets)
            return;
        m_tick->stop();
        InstrumentMessages::ContourSample end = sample(due);
        end.alarm = 1;
        // The parser takes a packet once the next one begins: an idle report follows, its
        // x beyond the valid range so that it is no point of any trace.
        InstrumentMessages::ContourSample idle = sample(0);
        idle.word3 = 3000000;
        m_sim->write(InstrumentMessages::dataPacket(end) + InstrumentMessages::dataPacket(idle));
        done = true;
    }

    SimulatedInstrument *m_sim;
    qint64 m_packets;
    QTimer *m_tick;
    QElapsedTimer m_clock;
};

void BM_ContourRecordingAtLineRate(benchmark::State &state)
{
    const int seconds = int(state.range(0));
    const qint64 packets = qint64(seconds * lineBytesPerSecond / packetBytes);
    Settings &settings = Settings::instance();
    settings.device_type = CONTOUR;
    settings.measurement_mode = 0;

    QThread instrumentThread;
    instrumentThread.start();
    QObject anchor;
    anchor.moveToThread(&instrumentThread);
    SimulatedInstrument *sim = nullptr;
    Streamer *streamer = nullptr;
    QMetaObject::invokeMethod(&anchor, [&] {
        sim = new SimulatedInstrument(SimulatedInstrument::ContourInstrument);
        sim->open();
        streamer = new Streamer(sim, packets);
    }, Qt::BlockingQueuedConnection);
    if (!sim->isOpen()) {
        state.SkipWithError("no pseudo-terminal");
        return;
    }

    for (auto _ : state) {
        Device device(sim->portLister());
        QSignalSpy identified(&device, &Device::newDeviceType);
        if (!identified.wait(10000)) {
            state.SkipWithError("the instrument was not identified");
            break;
        }
        QMetaObject::invokeMethod(sim, [sim] { sim->setIdleInterval(0); }, Qt::BlockingQueuedConnection);
        QElapsedTimer settle;
        settle.start();
        while (settle.elapsed() < 300)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);

        // What the program's windows do with the signals, kept cheap.
        QString statusBar;
        QObject::connect(&device, &Device::setStatusBarText, [&](const QString &text) { statusBar = text; });
        QObject::connect(&device, &Device::pushButtonStopTrace, &device, &Device::stopTrace);

        device.startTrace();
        ContourTrace trace(CONTOUR);
        auto provider = std::make_unique<DeviceDataProvider>(&device);
        int announced = 0;
        QObject::connect(provider.get(), &DataProvider::dataBatchReady,
                         [&](int from, int count) { announced = from + count; });
        QSignalSpy finished(provider.get(), &DataProvider::dataReadFinished);
        provider->readData(&trace);

        QElapsedTimer gap;
        qint64 longestBlock = 0;
        QTimer probe;
        probe.setTimerType(Qt::PreciseTimer);
        probe.setInterval(1);
        QObject::connect(&probe, &QTimer::timeout, [&] {
            if (device.isTracing())
                longestBlock = std::max(longestBlock, gap.elapsed());
            gap.restart();
        });
        gap.start();
        probe.start();

        QElapsedTimer wall;
        wall.start();
        while (finished.isEmpty() && wall.elapsed() < (seconds + 30) * 1000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        probe.stop();
        state.SetIterationTime(wall.elapsed() / 1000.0);
        if (finished.isEmpty())
            state.SkipWithError("the recording did not finish");

        const qint64 received = trace.rawDataSnapshot().value(0).size();
        state.counters["packets_sent"] = double(streamer->sent);
        state.counters["points_received"] = double(received);
        state.counters["points_lost"] = double(streamer->sent - received);
        state.counters["longest_block_ms"] = double(longestBlock);
        state.counters["batches_announced_to"] = double(announced);
        provider.reset();
    }

    QMetaObject::invokeMethod(&anchor, [&] {
        delete streamer;
        delete sim;
    }, Qt::BlockingQueuedConnection);
    instrumentThread.quit();
    instrumentThread.wait();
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
