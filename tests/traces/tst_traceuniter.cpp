/*
 * Checks TraceUniter, which joins two overlapping contour traces into one two-column table,
 * together with its static helpers. The traces are cut from one synthetic surface, so the true
 * height at any x is known, and a joined table can be checked point by point. The data-driven
 * tests cover refused inputs, cutting the overlap regions, thinning points, the shift search and
 * the final merge. findBestShift's debug output is captured by a temporary message handler into a
 * file-scope list.
 */
#include "TestEnvironment.h"

#include "ContourTrace.h"
#include "TraceUniter.h"

#include <cmath>
#include <memory>

// Registering TData lets whole tables be passed as data columns.
Q_DECLARE_METATYPE(TData)

namespace {

// A contour trace whose working table is {x, z, 0}.
std::unique_ptr<ContourTrace> contour(const TData &xz)
{
    auto trace = std::make_unique<ContourTrace>(CONTOUR);
    TData table = xz;
    // Limits the table to the x and z columns before the zero column is appended as the third.
    table.resize(2);
    table.append(QVector<double>(table[0].size(), 0));
    *trace->data = table;
    return trace;
}

// The wavelengths 700 and 230 only repeat together every 16100, longer than any trace here, and
// the slope of 0.002 per unit tilts the whole surface.
double surface(double x)
{
    const double pi = 3.14159265358979323846;
    return 30 * std::sin(2 * pi * x / 700) + 10 * std::sin(2 * pi * x / 230) + 0.002 * x;
}

// The surface sampled every `step` µm over [from, to].
TData sampled(double from, double to, double step)
{
    TData t(2);
    // The 1e-9 margin keeps the last sample at `to` when summing the step has drifted slightly
    // above it.
    for (double x = from; x <= to + 1e-9; x += step) {
        t[0].append(x);
        t[1].append(surface(x));
    }
    return t;
}

// A plain message handler carries no context, so captured lines go to this file-scope list.
QStringList debugLines;

void captureDebug(QtMsgType type, const QMessageLogContext &, const QString &text)
{
    if (type == QtDebugMsg)
        debugLines << text;
}

} // namespace

class TestTraceUniter : public QObject
{
    Q_OBJECT

private slots:
    void reassemblesTraceCutIntoOverlappingPieces_data()
    {
        QTest::addColumn<double>("dx");
        QTest::addColumn<double>("dz");
        QTest::newRow("right piece higher") << 0.0 << 100.0;
        QTest::newRow("right piece lower and further on") << 37.0 << -40.0;
    }

    void reassemblesTraceCutIntoOverlappingPieces()
    {
        QFETCH(double, dx);
        QFETCH(double, dz);
        const double step = 5;
        // The pieces overlap by 1.5 mm, as the user would give it.
        auto left = contour(sampled(0, 5000, step));
        TData rightTable = sampled(3500, 8000, step);
        for (double &x : rightTable[0])
            x += dx;
        for (double &z : rightTable[1])
            z += dz;
        auto right = contour(rightTable);

        // The overlap is given in millimetres: the 1500 shared units of x come in as 1.5.
        const TData joined = TraceUniter().unite(left.get(), right.get(), 1.5);

        QCOMPARE(joined.size(), 2);
        const int n = joined[0].size();
        // The left piece up to where the right one starts, near 3500.
        QVERIFY2(std::abs(n - rightTable[0].size() - 700) <= 1, qPrintable(QString::number(n)));
        for (int i = 1; i < n; ++i)
            QVERIFY2(joined[0][i] > joined[0][i - 1], qPrintable(QString::number(i)));
        // Where the right piece ends up: at most one sampling step off in x, and on the
        // surface within what that step amounts to in height.
        QVERIFY(std::abs(joined[0].last() - 8000) <= step);
        for (int i = 0; i < n; ++i) {
            const double error = std::abs(joined[1][i] - surface(joined[0][i]));
            if (error > 0.5)
                QFAIL(qPrintable(QStringLiteral("x %1: height off by %2").arg(joined[0][i]).arg(error)));
        }
        // The traces stay as they were.
        QCOMPARE(right->data->at(0), rightTable[0]);
    }

    void refusesTracesTooShortToJoin_data()
    {
        QTest::addColumn<TData>("left");
        QTest::addColumn<TData>("right");
        QTest::addColumn<double>("overlap");
        const TData some{{0, 10, 20}, {1, 2, 3}};
        // Each row is too short or has no overlap, and each must give an empty table, as must a
        // null trace on either side.
        QTest::newRow("left without points") << TData(2) << some << 1.0;
        QTest::newRow("left of one point") << TData{{0}, {1}} << some << 1.0;
        QTest::newRow("right without points") << some << TData(2) << 1.0;
        QTest::newRow("no overlap") << some << some << 0.0;
    }

    void refusesTracesTooShortToJoin()
    {
        QFETCH(TData, left);
        QFETCH(TData, right);
        QFETCH(double, overlap);
        auto l = contour(left);
        auto r = contour(right);

        QVERIFY(TraceUniter().unite(l.get(), r.get(), overlap).isEmpty());
        QVERIFY(TraceUniter().unite(nullptr, r.get(), overlap).isEmpty());
        QVERIFY(TraceUniter().unite(l.get(), nullptr, overlap).isEmpty());
    }

    void cutOverlapsTestsEveryPoint_data()
    {
        QTest::addColumn<TData>("left");
        QTest::addColumn<TData>("right");
        QTest::addColumn<double>("ov");
        QTest::addColumn<TData>("end");
        QTest::addColumn<TData>("beginning");
        QTest::newRow("overlap longer than the left trace")
            << TData{{0, 1, 2, 3}, {5, 6, 7, 8}} << TData{{10, 11, 12}, {1, 2, 3}} << 100.0
            << TData{{1, 2, 3}, {6, 7, 8}} << TData{{10, 11, 12}, {1, 2, 3}};
        // Every point is tested, not just a leading run: 9 and 10 lie within 3 of the left's last
        // x of 10, and 0, 1 and 2 within 3 of the right's first x of 0.
        QTest::newRow("x not ascending")
            << TData{{0, 9, 2, 10}, {1, 2, 3, 4}} << TData{{0, 5, 1, 6, 2}, {1, 2, 3, 4, 5}} << 3.0
            << TData{{9, 10}, {2, 4}} << TData{{0, 1, 2}, {1, 3, 5}};
        // The bounds are strict: 10 lies exactly 10 before 20, and 40 exactly 10 after 30, and
        // neither is kept.
        QTest::newRow("only the last and the first point")
            << TData{{0, 10, 20}, {1, 2, 3}} << TData{{30, 40}, {4, 5}} << 10.0
            << TData{{20}, {3}} << TData{{30}, {4}};
    }

    void cutOverlapsTestsEveryPoint()
    {
        QFETCH(TData, left);
        QFETCH(TData, right);
        QFETCH(double, ov);
        QFETCH(TData, end);
        QFETCH(TData, beginning);

        // The first part is the end of the left table, the second the beginning of the right.
        const QPair<TData, TData> parts = TraceUniter::cutOverlaps(left, right, ov);

        QCOMPARE(parts.first, end);
        QCOMPARE(parts.second, beginning);
    }

    void thinOutRaisesThresholdPerKeptPoint()
    {
        // ov 100 gives a step of 1: the threshold goes 0, 1, 2, 3, whatever x the kept
        // points have.
        const TData table{{10, 11.5, 11.6, 12, 12.1, 15, 15.2}, {1, 2, 3, 4, 5, 6, 7}};
        // Thresholds run from the first x of 10: 10, 11.5 (≥ 11) and 12 (≥ 12) are kept, 11.6 and
        // 12.1 fall short of 12 and 13, then 15 (≥ 13) and 15.2 (≥ 14) are kept.
        QCOMPARE(TraceUniter::thinOut(table, 100), (TData{{10, 11.5, 12, 15, 15.2}, {1, 2, 4, 6, 7}}));

        TData dense(2);
        for (int i = 0; i < 1000; ++i) {
            dense[0].append(i * 0.1);
            dense[1].append(i);
        }
        const TData thin = TraceUniter::thinOut(dense, 100);
        // A thousand points 0.1 apart from 0 to 99.9 meet the thresholds 0, 1, up to 99 once each,
        // giving 100 points.
        QCOMPARE(thin[0].size(), 100);
        QCOMPARE(thin[1].first(), 0.0);
    }

    void searchLeavesDegenerateColumnsAlone()
    {
        const TData reference = sampled(0, 100, 1);
        TData flat{{10, 20, 30}, {4, 4, 4}};
        // Constant heights give no shift and are left unchanged.
        QCOMPARE(TraceUniter::searchShift(flat, reference, 1).first, 0.0);
        QCOMPARE(flat[1], (QVector<double>{4, 4, 4}));

        TData single{{50}, {7}};
        const TData before = single;
        // A single point gives a shift of (0, 0) and is left as it was.
        QCOMPARE(TraceUniter::findBestShift(reference, single), qMakePair(0.0, 0.0));
        QCOMPARE(single, before);
    }

    void findBestShiftMovesOntoReference_data()
    {
        QTest::addColumn<double>("dx");
        QTest::addColumn<double>("dz");
        QTest::addColumn<bool>("passesLogged");
        QTest::newRow("already in place") << 0.0 << 0.0 << false;
        QTest::newRow("off in x and height") << 12.0 << -7.0 << true;
    }

    void findBestShiftMovesOntoReference()
    {
        QFETCH(double, dx);
        QFETCH(double, dz);
        QFETCH(bool, passesLogged);
        const TData reference = sampled(0, 1500, 1);
        TData moving = TraceUniter::thinOut(sampled(200, 1300, 1), 1100);
        const TData start = moving;
        for (double &x : moving[0])
            x += dx;
        for (double &z : moving[1])
            z += dz;

        debugLines.clear();
        // The handler is installed only around the search and restored at once, so no other output
        // is captured.
        const QtMessageHandler previous = qInstallMessageHandler(captureDebug);
        const QPair<double, double> shift = TraceUniter::findBestShift(reference, moving);
        qInstallMessageHandler(previous);

        // The returned shift undoes the offset, to within 0.5 in each direction.
        QVERIFY2(std::abs(shift.first + dx) < 0.5, qPrintable(QString::number(shift.first)));
        QVERIFY2(std::abs(shift.second + dz) < 0.5, qPrintable(QString::number(shift.second)));
        // The table was moved by exactly the shifts returned.
        for (int i = 0; i < moving[0].size(); ++i) {
            QVERIFY(std::abs(moving[0][i] - (start[0][i] + dx + shift.first)) < 1e-9);
            QVERIFY(std::abs(moving[1][i] - (start[1][i] + dz + shift.second)) < 1e-9);
        }
        // Passes are logged only when the table had to be moved.
        QCOMPARE(!debugLines.isEmpty(), passesLogged);
        for (const QString &line : qAsConst(debugLines))
            QVERIFY2(line.startsWith("beforeError =  ") && line.contains(" minimalError =  "),
                     qPrintable(line));
    }

    void mergeTakesOverlapFromRight()
    {
        const TData left{{0, 1, 2, 3, 4}, {10, 11, 12, 13, 14}};
        const TData right{{2, 2.5, 6}, {20, 21, 22}};
        // Left points before the right's first x of 2 are kept (0 and 1); from there on, the
        // right's points replace the left's 2, 3 and 4.
        QCOMPARE(TraceUniter::mergeTables(left, right),
                 (TData{{0, 1, 2, 2.5, 6}, {10, 11, 20, 21, 22}}));
    }
};

ARDENTIX_TEST_MAIN(TestTraceUniter)
#include "tst_traceuniter.moc"
