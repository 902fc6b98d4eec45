#pragma once

// Shared by the recording benchmarks: the simulated contour instrument on a thread of its
// own, streaming a recording at the full line rate (460800 baud, 14-byte packets, 3291 a
// second; the probe level wavering or rising all along) once "CS" arrives, and a probe of the longest time the GUI thread's event loop
// goes without serving a 1 ms timer.

#include "Device.h"
#include "InstrumentMessages.h"
#include "Settings.h"
#include "SimulatedInstrument.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <vector>

namespace LineRateRecording {

constexpr double lineBytesPerSecond = 46080.0;
constexpr int packetBytes = 14;

inline qint64 packetsIn(int seconds)
{
    return qint64(seconds * lineBytesPerSecond / packetBytes);
}

using LevelCourse = SimulatedInstrument::LevelCourse;

// A steady clock that every thread reads alike, in ns.
inline qint64 steadyNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Lives in the instrument's thread: streams the recording at the line rate once "CS"
// arrives, then ends it with the instrument's stop report. It notes when each packet went
// to the port (steadyNs), for any thread to read below sent.
class Streamer : public QObject
{
public:
    Streamer(SimulatedInstrument *sim, qint64 packets, LevelCourse level)
        : m_sim(sim)
        , m_packets(packets)
        , m_level(level)
        , m_tick(new QTimer(this))
        , m_sentAt(size_t(packets + 1), 0)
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

    // When packet index (below sent, or the stop report at packets once done) went out.
    qint64 sentAtNs(qint64 index) const { return m_sentAt[size_t(index)]; }

private:
    InstrumentMessages::ContourSample sample(qint64 i) const { return SimulatedInstrument::streamedSample(i, m_level); }

    void tick()
    {
        const qint64 due =
            std::min(m_packets, qint64(m_clock.nsecsElapsed() * 1e-9 * lineBytesPerSecond / packetBytes));
        QByteArray chunk;
        for (qint64 i = sent; i < due; ++i)
            chunk += InstrumentMessages::dataPacket(sample(i));
        m_sim->write(chunk);
        const qint64 now = steadyNs();
        for (qint64 i = sent; i < due; ++i)
            m_sentAt[size_t(i)] = now;
        sent = due;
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
        m_sentAt[size_t(due)] = steadyNs();
        done = true;
    }

    SimulatedInstrument *m_sim;
    qint64 m_packets;
    LevelCourse m_level;
    QTimer *m_tick;
    QElapsedTimer m_clock;
    std::vector<qint64> m_sentAt;
};

// The simulated contour instrument and its streamer, made, used and deleted on a thread of
// their own, so the stream keeps its rate whatever the GUI thread does.
class InstrumentThread
{
public:
    explicit InstrumentThread(qint64 packets, LevelCourse level = LevelCourse::Wavering)
    {
        m_thread.start();
        m_anchor.moveToThread(&m_thread);
        QMetaObject::invokeMethod(&m_anchor, [&] {
            m_sim = new SimulatedInstrument(SimulatedInstrument::ContourInstrument);
            m_sim->open();
            m_streamer = new Streamer(m_sim, packets, level);
        }, Qt::BlockingQueuedConnection);
    }
    ~InstrumentThread()
    {
        QMetaObject::invokeMethod(&m_anchor, [&] {
            delete m_streamer;
            delete m_sim;
        }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }
    InstrumentThread(const InstrumentThread &) = delete;
    InstrumentThread &operator=(const InstrumentThread &) = delete;

    bool isOpen() const { return m_sim->isOpen(); }
    SimulatedInstrument *sim() const { return m_sim; }
    const Streamer &streamer() const { return *m_streamer; }
    // From now on the instrument sends no idle reports between commands.
    void stopIdleReports()
    {
        SimulatedInstrument *sim = m_sim;
        QMetaObject::invokeMethod(sim, [sim] { sim->setIdleInterval(0); }, Qt::BlockingQueuedConnection);
    }

private:
    QThread m_thread;
    QObject m_anchor;
    SimulatedInstrument *m_sim = nullptr;
    Streamer *m_streamer = nullptr;
};

// The longest time, in ms, between two runs of a 1 ms timer on the thread that made the
// probe, counted while measuring() holds.
class EventLoopProbe
{
public:
    explicit EventLoopProbe(std::function<bool()> measuring)
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, [this, measuring] {
            if (measuring())
                m_longest = std::max(m_longest, m_gap.elapsed());
            m_gap.restart();
        });
        m_gap.start();
        m_timer.start();
    }
    void stop() { m_timer.stop(); }
    qint64 longestBlockMs() const { return m_longest; }

private:
    QTimer m_timer;
    QElapsedTimer m_gap;
    qint64 m_longest = 0;
};

// Runs the event loop, as the program does, until done() holds or the time is up; false
// when it did not hold. done() is checked every 10 ms.
inline bool serveEventsUntil(const std::function<bool()> &done, qint64 ms)
{
    QEventLoop loop;
    QElapsedTimer wall;
    wall.start();
    QTimer check;
    check.setInterval(10);
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (done() || wall.elapsed() >= ms)
            loop.quit();
    });
    check.start();
    if (!done())
        loop.exec();
    return done();
}

// The contour instrument in mode 0, as the recording benchmarks stream it.
inline void useContourInstrument()
{
    Settings &settings = Settings::instance();
    settings.device_type = CONTOUR;
    settings.measurement_mode = 0;
}

// Waits until the device has identified the instrument, then silences its idle reports
// and lets the set-up that follows identification arrive. False when none came.
inline bool identifyQuietly(Device &device, InstrumentThread &instrument)
{
    QSignalSpy identified(&device, &Device::newDeviceType);
    if (!identified.wait(10000))
        return false;
    instrument.stopIdleReports();
    serveEventsUntil([] { return false; }, 300);
    return true;
}

// Runs body(device, instrument, packets) once an iteration, on a device that has identified
// the simulated contour instrument, which streams a recording of the given seconds once
// started; a stop report from the instrument stops the recording. Skipped without a
// pseudo-terminal or when the instrument is not identified.
template <class Body>
void recordEachIteration(benchmark::State &state, int seconds, Body body)
{
    const qint64 packets = packetsIn(seconds);
    useContourInstrument();
    InstrumentThread instrument(packets);
    if (!instrument.isOpen()) {
        state.SkipWithError("no pseudo-terminal");
        return;
    }
    for (auto _ : state) {
        Device device(instrument.sim()->portLister());
        if (!identifyQuietly(device, instrument)) {
            state.SkipWithError("the instrument was not identified");
            break;
        }
        QObject::connect(&device, &Device::pushButtonStopTrace, &device, &Device::stopTrace);
        body(device, instrument, packets);
    }
}

} // namespace LineRateRecording
