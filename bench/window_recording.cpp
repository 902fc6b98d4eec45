// A contour recording at the full line rate into the real main window, as the operator
// makes it: the simulated contour instrument (mode 0) found on a pseudo-terminal through
// the port seam, "Старт" clicked on the instrument panel, the trace drawn live on the
// profile plot while the instrument streams from a thread of its own (460800 baud, 14-byte
// packets), until the window has read, saved and listed the recording.
//
// Two cases: WindowRecording, the probe level wavering (it climbs past every level shown
// so far for the first 715 packets only), and WindowRecordingRisingLevel, the level
// climbing for the whole recording, so that the panel's level bar has a new maximum with
// every packet.
//
// Counters: packets_sent, points_received (the trace's raw points), points_lost (target 0),
// points_drawn, longest_block_ms (the longest time the GUI thread's event loop went without
// serving a 1 ms timer while recording; target under 50 ms), main_replots (replots of the
// profile plot), max_delay_ms (while the trace is drawn live, the longest time from a
// packet's arrival at the port to the replot that first draws its point; target under
// 100 ms; the last few points, short of a batch, are drawn with the finished trace),
// max_delay_at_s (when the packet of that delay was sent, in s into the recording).
//
// 60 s by default; WINDOW_RECORDING_SECONDS sets another length (a short run for CI).
// It writes settings and logs under a temporary home and the working directory: run it from
// a scratch folder. The recorded trace is saved where the program saves recordings and
// removed afterwards.
#include "AbstractTrace.h"
#include "AdaptiveCurve.h"
#include "BenchSupport.h"
#include "DeviceControlWidget.h"
#include "InstrumentTestSetup.h"
#include "LineRateRecording.h"
#include "MainWindow.h"
#include "ProfileAnalysisWidget.h"
#include "Settings.h"
#include "TraceGraphsHolder.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <utility>

namespace {

using namespace LineRateRecording;

// The longest time from a packet's arrival to the replot of the profile plot that first
// draws its point, while the window draws the trace live: the trace's points are the
// packets in their order, so the points a replot adds begin with the earliest sent of them.
class DrawDelay
{
public:
    DrawDelay(ProfileAnalysisWidget *profile, QCustomPlot *plot, const Streamer &streamer)
        : m_profile(profile)
        , m_streamer(streamer)
    {
        QObject::connect(plot, &QCustomPlot::afterReplot, &m_context, [this] { onReplot(); });
    }
    double longestMs() const { return m_longestNs / 1e6; }
    // When the packet of the longest delay was sent, in s after the first.
    double longestAtS() const
    {
        return m_longestNs > 0 ? (m_streamer.sentAtNs(m_longestAt) - m_streamer.sentAtNs(0)) / 1e9 : 0;
    }

private:
    void onReplot()
    {
        AbstractTrace *trace = m_profile->traces().value(0);
        TraceGraphsHolder *holder = trace ? m_profile->graphHolders.value(trace->id) : nullptr;
        if (!holder || !m_profile->reading)
            return;
        const qint64 drawn = holder->mainCurve->data()->size();
        if (drawn <= m_drawn)
            return;
        const qint64 now = steadyNs();
        if (m_drawn < m_streamer.sent && now - m_streamer.sentAtNs(m_drawn) > m_longestNs) {
            m_longestNs = now - m_streamer.sentAtNs(m_drawn);
            m_longestAt = m_drawn;
        }
        m_drawn = drawn;
    }

    ProfileAnalysisWidget *m_profile;
    const Streamer &m_streamer;
    QObject m_context;
    qint64 m_drawn = 0;
    qint64 m_longestNs = 0;
    qint64 m_longestAt = 0;
};

void WindowRecording(benchmark::State &state, LevelCourse level)
{
    const int seconds = int(state.range(0));
    InstrumentTestSetup::resetInstrumentSettings();
    Settings::instance().current_macross = QStringLiteral("Нет макроса");

    InstrumentThread instrument(packetsIn(seconds), level);
    if (!instrument.isOpen()) {
        state.SkipWithError("no pseudo-terminal");
        return;
    }

    for (auto _ : state) {
        MainWindow window(nullptr, instrument.sim()->portLister());
        window.resize(1600, 1000);
        window.show();
        ProfileAnalysisWidget *profile = window.profileAnalysisWidget();
        DeviceControlWidget *panel = profile->deviceControlWidget();
        auto *start = panel ? panel->findChild<QPushButton *>(QStringLiteral("startTraceButton")) : nullptr;
        if (!start || !serveEventsUntil([&] { return Settings::instance().device_type == CONTOUR && start->isEnabled(); },
                                        10000)) {
            state.SkipWithError("the instrument was not found");
            break;
        }
        // The parser sees the idle state first, as with a real instrument: a first report
        // in the recording would otherwise read as "instrument idle" to the panel.
        serveEventsUntil([] { return false; }, 300);
        instrument.stopIdleReports();
        serveEventsUntil([] { return false; }, 300);

        QSignalSpy unlocked(profile, &ProfileAnalysisWidget::unlockButtons);
        int replots = 0;
        auto *plotMain = profile->findChild<QCustomPlot *>(QStringLiteral("plotMain"));
        QObject::connect(plotMain, &QCustomPlot::afterReplot, [&] { ++replots; });
        EventLoopProbe probe([&] { return panel->isTracing(); });
        DrawDelay delay(profile, plotMain, instrument.streamer());
        QElapsedTimer wall;
        wall.start();
        QTest::mouseClick(start, Qt::LeftButton);
        const bool ended = serveEventsUntil(
            [&] { return !unlocked.isEmpty() && !profile->reading && !panel->isTracing(); }, (seconds + 60) * 1000);
        probe.stop();
        state.SetIterationTime(wall.elapsed() / 1000.0);
        if (!ended)
            state.SkipWithError("the recording did not finish");

        AbstractTrace *trace = profile->traces().value(0);
        const qint64 received = trace ? trace->rawDataSnapshot().value(0).size() : 0;
        TraceGraphsHolder *holder = trace ? profile->graphHolders.value(trace->id) : nullptr;
        // The stop report is a packet with a sample too, and the trace keeps it.
        const qint64 sent = instrument.streamer().sent + (instrument.streamer().done ? 1 : 0);
        state.counters["packets_sent"] = double(sent);
        state.counters["points_received"] = double(received);
        state.counters["points_lost"] = double(sent - received);
        state.counters["points_drawn"] = holder ? double(holder->mainCurve->data()->size()) : 0;
        state.counters["longest_block_ms"] = double(probe.longestBlockMs());
        state.counters["main_replots"] = double(replots);
        state.counters["max_delay_ms"] = delay.longestMs();
        state.counters["max_delay_at_s"] = delay.longestAtS();
        if (trace)
            QFile::remove(trace->filePath());
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The windows' timers and the parsers' traces would otherwise time the terminal.
    if (qEnvironmentVariableIsEmpty("BENCH_DEBUG"))
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    BenchSupport::ScratchHome home;
    if (!home.isValid())
        return 1;
    QApplication app(argc, argv);
    bool ok = false;
    int seconds = qEnvironmentVariableIntValue("WINDOW_RECORDING_SECONDS", &ok);
    if (!ok || seconds <= 0)
        seconds = 60;
    const std::pair<const char *, LevelCourse> cases[] = {
        {"WindowRecording", LevelCourse::Wavering},
        {"WindowRecordingRisingLevel", LevelCourse::Rising},
    };
    for (const auto &[name, level] : cases)
        benchmark::RegisterBenchmark(name, WindowRecording, level)
            ->Arg(seconds)
            ->Iterations(1)
            ->UseManualTime()
            ->Unit(benchmark::kSecond);
    return BenchSupport::run(argc, argv);
}
