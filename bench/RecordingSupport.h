#pragma once

// Shared by the benchmarks of recordings: the simulated contour instrument streaming at
// the full line rate from a thread of its own, a device identified on it, and the probe
// of the longest time the GUI thread's event loop went unserved while recording.

#include "Device.h"
#include "InstrumentMessages.h"
#include "Settings.h"
#include "SimulatedInstrument.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>

namespace BenchSupport {

// 460800 baud, 14-byte packets: 3291 a second.
constexpr double lineBytesPerSecond = 46080.0;
constexpr int packetBytes = 14;

inline InstrumentMessages::ContourSample contourSample(qint64 i)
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

private:
    void tick()
    {
        const qint64 due =
            std::min(m_packets, qint64(m_clock.nsecsElapsed() * 1e-9 * lineBytesPerSecond / packetBytes));
        QByteArray chunk;
        for (qint64 i = sent; i < due; ++i)
            chunk += InstrumentMessages::dataPacket(contourSample(i));
        sent = due;
        m_sim->write(chunk);
        if (due < m_packets)
            return;
        m_tick->stop();
        InstrumentMessages::ContourSample end = contourSample(due);
        end.alarm = 1;
        // The parser takes a packet once the next one begins: an idle report follows, its
        // x beyond the valid range so that it is no point of any trace.
        InstrumentMessages::ContourSample idle = contourSample(0);
        idle.word3 = 3000000;
        m_sim->write(InstrumentMessages::dataPacket(end) + InstrumentMessages::dataPacket(idle));
    }

    SimulatedInstrument *m_sim;
    qint64 m_packets;
    QTimer *m_tick;
    QElapsedTimer m_clock;
};

// The simulated contour instrument on a pseudo-terminal in a thread of its own, set for a
// recording of the given length at the line rate.
class StreamingInstrument
{
public:
    explicit StreamingInstrument(int seconds)
    {
        Settings &settings = Settings::instance();
        settings.device_type = CONTOUR;
        settings.measurement_mode = 0;
        const qint64 packets = qint64(seconds * lineBytesPerSecond / packetBytes);
        m_thread.start();
        m_anchor.moveToThread(&m_thread);
        QMetaObject::invokeMethod(&m_anchor, [&] {
            sim = new SimulatedInstrument(SimulatedInstrument::ContourInstrument);
            sim->open();
            streamer = new Streamer(sim, packets);
        }, Qt::BlockingQueuedConnection);
    }
    ~StreamingInstrument()
    {
        QMetaObject::invokeMethod(&m_anchor, [&] {
            delete streamer;
            delete sim;
        }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }

    bool isOpen() const { return sim && sim->isOpen(); }

    // Waits for the device to identify the instrument, then lets the link settle with no
    // idle reports; false when it was not identified.
    bool identify(Device &device)
    {
        QSignalSpy identified(&device, &Device::newDeviceType);
        if (!identified.wait(10000))
            return false;
        QMetaObject::invokeMethod(sim, [this] { sim->setIdleInterval(0); }, Qt::BlockingQueuedConnection);
        QElapsedTimer settle;
        settle.start();
        while (settle.elapsed() < 300)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QObject::connect(&device, &Device::pushButtonStopTrace, &device, &Device::stopTrace);
        return true;
    }

    SimulatedInstrument *sim = nullptr;
    Streamer *streamer = nullptr;

private:
    QThread m_thread;
    QObject m_anchor;
};

// The longest time the event loop went without serving a 1 ms timer while the device
// recorded.
class BlockProbe
{
public:
    explicit BlockProbe(const Device &device)
    {
        m_probe.setTimerType(Qt::PreciseTimer);
        m_probe.setInterval(1);
        QObject::connect(&m_probe, &QTimer::timeout, [this, &device] {
            if (device.isTracing())
                longestBlock = std::max(longestBlock, m_gap.elapsed());
            m_gap.restart();
        });
        m_gap.start();
        m_probe.start();
    }
    void stop() { m_probe.stop(); }

    qint64 longestBlock = 0;

private:
    QTimer m_probe;
    QElapsedTimer m_gap;
};

} // namespace BenchSupport
