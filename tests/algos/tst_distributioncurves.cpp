/*
 * Tests the height histograms and the bearing curve. With density d, histogramInRange returns 100
 * + d rows. Row j covers a window of the height range from max(0, j − d) % to min(j + 1, 100) %.
 * Column 0 holds the window's midpoint and column 1 the percentage of points inside it, with both
 * ends included. histogram takes the range from the profile's own heights; histogramInRect first
 * keeps only the points strictly inside a rectangle. bearingCurve returns 100 levels, each with
 * the percentage of heights at or above it.
 */
#include "DistributionCurves.h"
#include "TestEnvironment.h"

#include <QRandomGenerator>
#include <algorithm>

using namespace Algos;

namespace {

// x is the point's index, so only the heights matter.
TData profileOf(const QVector<double> &z)
{
    TData profile(2);
    for (int i = 0; i < z.size(); ++i) {
        profile[0].append(i);
        profile[1].append(z[i]);
    }
    return profile;
}

} // namespace

class TestDistributionCurves : public QObject
{
    Q_OBJECT

private slots:
    // Density is limited to 0..99, so there are 100 to 199 rows.
    void histogramWindowsWidenWithDensity_data()
    {
        QTest::addColumn<int>("density");
        QTest::addColumn<int>("rows");
        QTest::newRow("10") << 10 << 110;
        QTest::newRow("0") << 0 << 100;
        QTest::newRow("negative acts as 0") << -5 << 100;
        QTest::newRow("99") << 99 << 199;
        QTest::newRow("above 99") << 150 << 199;
    }

    // Row j covers max(0, j − d) % to min(j + 1, 100) % of the range.
    void histogramWindowsWidenWithDensity()
    {
        QFETCH(int, density);
        QFETCH(int, rows);
        const TData h = histogramInRange(profileOf({10, 20, 30}), density, 0, 100);
        QCOMPARE(h.size(), 2);
        QCOMPARE(h[0].size(), rows);
        QCOMPARE(h[1].size(), rows);
        const int d = std::clamp(density, 0, 99);
        for (int j = 0; j < rows; ++j) {
            const double lo = std::max(0, j - d);
            const double hi = std::min(j + 1, 100);
            // The range 0..100 makes percentages and heights the same number. With d = 10, row 5
            // spans 0–6 with midpoint 3, and row 105 spans 95–100 with midpoint 97.5.
            QVERIFY2(qAbs(h[0][j] - (lo + hi) / 2) < 1e-9, qPrintable(QString::number(j)));
        }
    }

    void histogramCountsAPointOnABoundaryInBothWindows()
    {
        // Range 0..100, windows of 1 %: z = 5 is the upper end of 4–5 % and the lower of 5–6 %.
        const TData h = histogramInRange(profileOf({5, 50.5}), 0, 0, 100);
        QCOMPARE(h[1][3], 0.0);
        // z = 5 counts in rows 4 and 5 as a whole point each time, so the shares add up to more
        // than 100.
        QCOMPARE(h[1][4], 50.0);
        QCOMPARE(h[1][5], 50.0);
        QCOMPARE(h[1][6], 0.0);
        QCOMPARE(h[1][50], 50.0);
    }

    // Every window counted by its definition: heights from its lower to its upper level,
    // both included. Heights on the levels themselves, NaN, an upside-down range.
    void histogramCountsEachWindowByItsLevels_data()
    {
        QTest::addColumn<double>("zLow");
        QTest::addColumn<double>("zHigh");
        QTest::newRow("ordinary range") << -1.3 << 2.9;
        // Here span is negative. Each window's low level then lies above its high level, no height
        // can satisfy both comparisons, and every row must be 0.
        QTest::newRow("upside down") << 2.0 << -1.0;
    }

    void histogramCountsEachWindowByItsLevels()
    {
        QFETCH(double, zLow);
        QFETCH(double, zHigh);
        const double span = zHigh - zLow;
        QVector<double> z;
        QRandomGenerator random(11);
        for (int i = 0; i < 3000; ++i)
            z << -1.5 + 4.6 * random.generateDouble();
        // Heights placed exactly on every seventh level check that both ends of a window are
        // included.
        for (int k = 0; k <= 100; k += 7)
            z << zLow + k / 100.0 * span;
        // NaN fails every comparison, so it falls in no window but still counts in the total.
        z << qQNaN();
        const int density = 6;
        const TData h = histogramInRange(profileOf(z), density, zLow, zHigh);
        QCOMPARE(h[1].size(), 100 + density);
        int lo = 0;
        int hi = 1;
        for (int row = 0; row < h[1].size(); ++row) {
            const double low = zLow + lo / 100.0 * span;
            const double high = zLow + hi / 100.0 * span;
            const int count = int(std::count_if(z.cbegin(), z.cend(), [&](double v) { return v >= low && v <= high; }));
            // lo and hi track the window in whole percent. hi grows by one per row until it
            // reaches 100. lo starts to rise once the window is wider than density, or once hi is
            // at 100. With density 6, rows 0 to 6 start at 0 and row 7 spans 1–8.
            QCOMPARE(h[1][row], double(count) / z.size() * 100);
            if (hi - lo > density || hi == 100)
                ++lo;
            if (hi < 100)
                ++hi;
        }
    }

    void histogramSpansTheProfilesOwnHeights()
    {
        // Range 1..3 with d = 0 gives windows of 0.02. The first window [1, 1.02] holds one of the
        // four points (25 %), and the last [2.98, 3] holds both 3s (50 %).
        const TData h = histogram(profileOf({1, 3, 2, 3}), 0);
        QCOMPARE(h[0].size(), 100);
        QVERIFY(qAbs(h[0].first() - 1.01) < 1e-12);
        QVERIFY(qAbs(h[0].last() - 2.99) < 1e-12);
        QCOMPARE(h[1].first(), 25.0);
        QCOMPARE(h[1].last(), 50.0);
    }

    void histogramOfAnInvalidProfileIsEmpty_data()
    {
        QTest::addColumn<TData>("profile");
        QTest::newRow("no columns") << TData();
        QTest::newRow("one column") << TData{{1, 2, 3}};
        QTest::newRow("unequal columns") << TData{{1, 2, 3}, {1, 2}};
        QTest::newRow("one point") << TData{{1}, {1}};
    }

    void histogramOfAnInvalidProfileIsEmpty()
    {
        QFETCH(TData, profile);
        // All three histogram functions must give an empty table for each malformed profile.
        QVERIFY(histogram(profile, 10).isEmpty());
        QVERIFY(histogramInRange(profile, 10, 0, 1).isEmpty());
        QVERIFY(histogramInRect(profile, 10, {-1e9, 1e9}, {-1e9, 1e9}).isEmpty());
    }

    void histogramInRectTakesThePointsStrictlyInside()
    {
        // z = x at x = 0..9; the rectangle keeps x 3, 4, 5 (2 and 7 on the edges are out,
        // 6 is above 5.5). Heights run from the profile's lowest, 0, to the rectangle's 5.5.
        TData profile(2);
        for (int i = 0; i < 10; ++i) {
            profile[0].append(i);
            profile[1].append(i);
        }
        const TData h = histogramInRect(profile, 0, {2, 7}, {-100, 5.5});
        QCOMPARE(h[0].size(), 100);
        // Midpoints run from 0.5 % to 99.5 % of 0..5.5.
        QVERIFY(qAbs(h[0].first() - 0.005 * 5.5) < 1e-12);
        QVERIFY(qAbs(h[0].last() - 0.995 * 5.5) < 1e-12);
        double sum = 0;
        for (double share : h[1]) {
            // Each of the three kept points falls in exactly one window, which is what lets the
            // shares add up to 100.
            QVERIFY(share == 0 || qFuzzyCompare(share, 100.0 / 3));
            sum += share;
        }
        QVERIFY(qFuzzyCompare(sum, 100.0));

        // Only x = 3 lies strictly inside, and a single point gives an empty table, just as a
        // one-point profile does.
        QVERIFY(histogramInRect(profile, 0, {2, 3.5}, {-100, 100}).isEmpty());
    }

    void bearingCurveCountsHeightsAtOrAboveEachLevel()
    {
        // Heights 0..100 put a height exactly on every level; a random profile checks the rest.
        QVector<double> grid;
        for (int i = 0; i <= 100; ++i)
            grid.append(i);
        QVector<double> noisy;
        QRandomGenerator random(7);
        for (int i = 0; i < 5000; ++i)
            noisy.append(random.generateDouble() * random.generateDouble() * 3 - 1);

        for (const QVector<double> &z : {grid, noisy}) {
            const TData curve = bearingCurve(profileOf(z));
            QCOMPARE(curve.size(), 2);
            QCOMPARE(curve[0].size(), 100);
            QCOMPARE(curve[1].size(), 100);
            const auto [lo, hi] = std::minmax_element(z.cbegin(), z.cend());
            for (int k = 0; k < 100; ++k) {
                // Level k sits at (99 − k) % of the height range. k = 0 is just below the top, and
                // k = 99 is the lowest height, where every point counts and the share is 100.
                const double level = (*hi - *lo) / 100 * (99 - k) + *lo;
                const auto atOrAbove = std::count_if(z.cbegin(), z.cend(), [&](double v) { return v >= level; });
                QCOMPARE(curve[1][k], level);
                QCOMPARE(curve[0][k], double(atOrAbove) / z.size() * 100);
            }
            QCOMPARE(curve[0].last(), 100.0);
            QCOMPARE(curve[1].last(), *lo);
        }
    }

    void bearingCurveOfOnePeakAboveAFlatBottom()
    {
        // Every level above 0 is passed only by the 4, one point in five (20 %). The last level,
        // 0, takes all five points.
        const TData curve = bearingCurve(profileOf({0, 0, 4, 0, 0}));
        for (int k = 0; k < 99; ++k)
            QCOMPARE(curve[0][k], 20.0);
        QCOMPARE(curve[0][99], 100.0);
        QVERIFY(qFuzzyCompare(curve[1][0], 3.96));
    }

    void bearingCurveOfNoHeightRangeIsTwoEmptyColumns_data()
    {
        QTest::addColumn<TData>("profile");
        QTest::newRow("no columns") << TData();
        QTest::newRow("no points") << TData(2);
        QTest::newRow("equal heights") << profileOf({2, 2, 2});
    }

    // With no height range the result still has two columns, both empty, unlike the histograms,
    // which return an empty table.
    void bearingCurveOfNoHeightRangeIsTwoEmptyColumns()
    {
        QFETCH(TData, profile);
        const TData curve = bearingCurve(profile);
        QCOMPARE(curve.size(), 2);
        QVERIFY(curve[0].isEmpty());
        QVERIFY(curve[1].isEmpty());
    }
};

ARDENTIX_TEST_MAIN(TestDistributionCurves)
#include "tst_distributioncurves.moc"
