#include "TestEnvironment.h"

#include "ContourTrace.h"
#include "ProfileTrace.h"
#include "Settings.h"

#include <atomic>
#include <thread>

namespace {

// Every column of one length, x counting up from 0 as the worker wrote it.
bool consistent(const TData &t, int columns)
{
    if (t.size() != columns)
        return false;
    for (const QVector<double> &c : t) {
        if (c.size() != t[0].size())
            return false;
    }
    return t[0].isEmpty() || t[0].last() == t[0].size() - 1;
}

} // namespace

class TestTraceConcurrency : public QObject
{
    Q_OBJECT

private slots:
    // A worker fills and post-processes the trace while this (GUI) thread reads it the
    // way the profile window does on each announced batch.
    void readsWhileAWorkerFillsAreConsistent()
    {
        Settings::instance().is_disabled_gauss_filter = false;
        Settings::instance().is_disabled_radius_elimination = false;
        ContourTrace trace(CONTOUR);
        const int total = 200000;
        std::atomic<bool> done{false};
        std::thread worker([&] {
            trace.setName(QStringLiteral("port"));
            for (int i = 0; i < total; ++i) {
                QVector<double> point{double(i), 1, 0};
                trace.addPoint(point);
            }
            trace.applyPostProcessing();
            done = true;
        });

        // Failures are counted, not returned on: the worker must be joined first.
        int reads = 0;
        int bad = 0;
        int lastSeen = 0;
        while (!done) {
            const TData raw = trace.rawDataSnapshot();
            const TData converted = trace.convertedDataSnapshot();
            const TData working = trace.dataSnapshot();
            const QString name = trace.name();
            // Points never go away while the trace fills.
            if (!consistent(raw, 3) || !consistent(converted, 3) || !consistent(working, 3)
                || raw[0].size() < lastSeen || trace.traceLength() < 0
                || !(name.isEmpty() || name == QLatin1String("port")))
                ++bad;
            lastSeen = raw[0].size();
            ++reads;
        }
        worker.join();
        QVERIFY(reads > 0);
        QCOMPARE(bad, 0);
        QCOMPARE(trace.rawData->at(0).size(), total);
        QCOMPARE(trace.data->at(0).size(), total);
        QCOMPARE(trace.traceLength(), double(total - 1));
    }

    // Rebuilding the chain on the GUI thread waits for a worker that is running it.
    void chainRebuiltWhileAWorkerPostProcesses()
    {
        Settings::instance().preferences.meadian_filter = true;
        Settings::instance().is_disabled_radius_elimination = true;
        ProfileTrace trace;
        for (int i = 0; i < 20000; ++i) {
            QVector<double> point{double(i), double(i % 7)};
            trace.addPoint(point);
        }
        std::atomic<bool> done{false};
        std::thread worker([&] {
            for (int run = 0; run < 30; ++run)
                trace.recalculate();
            done = true;
        });
        int rebuilds = 0;
        int bad = 0;
        while (!done) {
            trace.clearPostProcessors();
            trace.initPostProcessors();
            if (!consistent(trace.dataSnapshot(), 2))
                ++bad;
            ++rebuilds;
        }
        worker.join();
        QVERIFY(rebuilds > 0);
        QCOMPARE(bad, 0);
        QCOMPARE(trace.postProcessors().size(), 5);
        QCOMPARE(trace.data->at(0).size(), 20000);
    }
};

ARDENTIX_TEST_MAIN(TestTraceConcurrency)
#include "tst_traceconcurrency.moc"
