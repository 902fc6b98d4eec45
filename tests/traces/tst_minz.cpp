/*
 * Checks Algos::minZ, the lowest height over a list of traces. Null pointers, traces of a single
 * point and traces without a data table are skipped. The result is 0 when no trace is usable, and
 * otherwise the true minimum even when it is above zero. The data-driven test builds profile
 * traces from rows of heights, and the second test removes one trace's table for the duration of
 * the call.
 */
#include "TestEnvironment.h"

#include "MinZ.h"
#include "ProfileTrace.h"

#include <memory>
#include <vector>

// The metatype lets TData travel in a QTest column.
Q_DECLARE_METATYPE(TData)

class TestMinZ : public QObject
{
    Q_OBJECT

private slots:
    void lowestHeightOfValidTraces_data()
    {
        // One row of heights per trace (x is the index); an empty row stands for a null
        // pointer.
        QTest::addColumn<TData>("heights");
        QTest::addColumn<double>("expected");
        QTest::newRow("no traces") << TData{} << 0.0;
        QTest::newRow("only null pointers") << TData{{}, {}} << 0.0;
        // A single point is not a valid trace, so the result is 0 and not 4.
        QTest::newRow("one trace of one point") << TData{{4}} << 0.0;
        QTest::newRow("lowest over all traces") << TData{{1, -3, 2}, {5, 6}} << -3.0;
        QTest::newRow("all above zero") << TData{{8, 7}, {5, 6}} << 5.0;
        QTest::newRow("invalid and null traces skipped") << TData{{-10}, {}, {2, 9}} << 2.0;
    }

    void lowestHeightOfValidTraces()
    {
        QFETCH(TData, heights);
        QFETCH(double, expected);
        // owned keeps the traces alive until minZ has run, while traces holds the raw pointers in
        // row order, nulls included.
        std::vector<std::unique_ptr<ProfileTrace>> owned;
        QVector<AbstractTrace *> traces;
        for (const QVector<double> &z : heights) {
            if (z.isEmpty()) {
                traces.append(nullptr);
                continue;
            }
            auto trace = std::make_unique<ProfileTrace>();
            QVector<double> x;
            for (int i = 0; i < z.size(); ++i)
                x.append(i);
            *trace->data = TData{x, z};
            traces.append(trace.get());
            owned.push_back(std::move(trace));
        }

        QCOMPARE(Algos::minZ(traces), expected);
    }

    void traceWithoutWorkingTableIsSkipped()
    {
        ProfileTrace low;
        *low.data = TData{{0, 1}, {-8, -9}};
        ProfileTrace high;
        *high.data = TData{{0, 1}, {3, 4}};
        // The table is put back before the comparison, because a failing QCOMPARE returns early
        // and would otherwise leave the trace without its table.
        TData *table = low.data;
        low.data = nullptr;
        const double lowest = Algos::minZ({&low, &high});
        low.data = table;
        QCOMPARE(lowest, 3.0);
    }
};

ARDENTIX_TEST_MAIN(TestMinZ)
#include "tst_minz.moc"
