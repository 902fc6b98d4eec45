/*
 * Checks Algos::eliminateTipRadius, which replaces column 1 of an x/z table by the envelope of
 * circles of the given radius centred on the points: the lower envelope for mode 1 and the upper
 * one for any other mode. Small profiles worked by hand pin exact heights. Longer profiles,
 * irregular or even, with or without NaN heights, are compared bit for bit with
 * envelopeByAllPairs. The remaining tests check that column 0 and any further columns are kept,
 * and that malformed tables, a negative radius and a NaN radius leave the table as it was.
 */
#include "TestEnvironment.h"
#include "TipRadius.h"

#include <cmath>

class TestTipRadius : public QObject
{
    Q_OBJECT
private slots:
    void flatProfileMovesByRadius_data();
    void flatProfileMovesByRadius();
    void spikeSpreadsToCapOfBall();
    void zeroRadiusKeepsHeightsAndJoinsEqualX();
    void matchesEnvelopeOfAllCirclesOnIrregularSpacing_data();
    void matchesEnvelopeOfAllCirclesOnIrregularSpacing();
    void matchesEnvelopeOfAllCirclesOnLongProfiles_data();
    void matchesEnvelopeOfAllCirclesOnLongProfiles();
    void keepsXAndFurtherColumns();
    void invalidTableIsLeftUnchanged_data();
    void invalidTableIsLeftUnchanged();
    void radiusBelowZeroOrNaNKeepsHeights();
};

namespace {

TData profile(const QVector<double> &x, const QVector<double> &z)
{
    return TData{x, z};
}

// Values 0, step, 2·step and so on; range(11, 1.0) gives 0 to 10.
QVector<double> range(int n, double step)
{
    QVector<double> v(n);
    for (int i = 0; i < n; ++i)
        v[i] = i * step;
    return v;
}

// Envelope over every pair of points, without any window.
QVector<double> envelopeByAllPairs(const QVector<double> &x, const QVector<double> &z, double r,
                                   bool lower)
{
    QVector<double> out(x.size());
    for (int k = 0; k < x.size(); ++k) {
        // A point always lies within r of itself, so at least its own circle replaces the start
        // value whenever its height is a number.
        double best = lower ? INFINITY : -INFINITY;
        for (int j = 0; j < x.size(); ++j) {
            const double dx = x[k] - x[j];
            // Points further than r in x have no part of their circle above this x, and their
            // square root would be of a negative number.
            if (std::abs(dx) > r)
                continue;
            // Height of a circle of radius r above its centre at horizontal offset dx; for r = 2
            // and dx = 1 this is √3.
            const double s = std::sqrt(r * r - dx * dx);
            // std::min and std::max return their first argument when the comparison with NaN is
            // false, so NaN heights never become the best candidate.
            best = lower ? std::min(best, z[j] - s) : std::max(best, z[j] + s);
        }
        out[k] = best;
    }
    return out;
}

} // namespace

void TestTipRadius::flatProfileMovesByRadius_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<double>("expected");
    // A flat profile at height 0 with radius 2 moves down to -2 in mode 1 and up to +2 otherwise.
    QTest::newRow("lower envelope") << 1 << -2.0;
    QTest::newRow("upper envelope") << 0 << 2.0;
    QTest::newRow("any other mode is upper") << 7 << 2.0;
}

void TestTipRadius::flatProfileMovesByRadius()
{
    QFETCH(int, mode);
    QFETCH(double, expected);
    // Eleven points 1 apart, all at height 0. Each point's own circle gives 0 ± 2, and the
    // neighbours' circles give less, so every height becomes the expected value.
    TData t = profile(range(11, 1.0), QVector<double>(11, 0.0));
    Algos::eliminateTipRadius(t, 2.0, mode);
    QCOMPARE(t[1], QVector<double>(11, expected));
}

void TestTipRadius::spikeSpreadsToCapOfBall()
{
    QVector<double> z(11, 0.0);
    z[5] = 10;
    TData t = profile(range(11, 1.0), z);
    Algos::eliminateTipRadius(t, 2.0, 0);
    // Worked for radius 2. Index 4 is 1 away from the spike: 10 + √(4 − 1). Index 3 is 2 away: 10
    // + 0 = 10, which beats its own 0 + 2. Index 2 is 3 away, which is out of reach, so it gets 2.
    const double cap = 10 + std::sqrt(3.0);
    const QVector<double> expected{2, 2, 2, 10, cap, 12, cap, 10, 2, 2, 2};
    for (int i = 0; i < expected.size(); ++i)
        QVERIFY2(std::abs(t[1][i] - expected[i]) < 1e-12, qPrintable(QString::number(i)));
}

void TestTipRadius::zeroRadiusKeepsHeightsAndJoinsEqualX()
{
    // x = 1 occurs twice, with heights 5 and 3. A radius of 0 reaches only points of exactly equal
    // x, with an offset of 0.
    TData t = profile({0, 1, 1, 2, 3}, {4, 5, 3, -1, 2.5});
    Algos::eliminateTipRadius(t, 0.0, 1);
    // Points of equal x share one window: both take the lower height.
    QCOMPARE(t[1], (QVector<double>{4, 3, 3, -1, 2.5}));
}

void TestTipRadius::matchesEnvelopeOfAllCirclesOnIrregularSpacing_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<double>("radius");
    QTest::addColumn<bool>("withNaN");
    QTest::newRow("lower") << 1 << 1.5 << false;
    QTest::newRow("upper") << 0 << 1.5 << false;
    // A ball much larger than the roughness: most of each window cannot win.
    QTest::newRow("lower, large ball") << 1 << 40.0 << false;
    QTest::newRow("upper, large ball") << 0 << 40.0 << false;
    QTest::newRow("upper, large ball, NaN heights") << 0 << 40.0 << true;
    QTest::newRow("lower, NaN heights") << 1 << 1.5 << true;
}

void TestTipRadius::matchesEnvelopeOfAllCirclesOnIrregularSpacing()
{
    QFETCH(int, mode);
    QFETCH(double, radius);
    QFETCH(bool, withNaN);
    // Steps and radius are exact binary fractions, so the window edges are exact too.
    const double steps[] = {0.25, 0, 0.5, 1, 2, 0.25, 0.25, 0, 1.5, 0.5};
    QVector<double> x, z;
    double xi = -3;
    for (int i = 0; i < 200; ++i) {
        x.append(xi);
        // Every 17th point, from i = 3 on, has a NaN height when withNaN is set.
        z.append(withNaN && i % 17 == 3 ? NAN : std::sin(i * 0.7) * 3 + std::cos(i * 0.13) * 5);
        xi += steps[(i * 7) % 10];
    }
    TData t = profile(x, z);
    Algos::eliminateTipRadius(t, radius, mode);
    QCOMPARE(t[0], x);
    // mode == 1 picks the lower envelope in the brute force, matching the modes of
    // eliminateTipRadius.
    const QVector<double> expected = envelopeByAllPairs(x, z, radius, mode == 1);
    for (int i = 0; i < x.size(); ++i) {
        // Exact: the result is one of the candidates the brute force compares.
        QVERIFY2(t[1][i] == expected[i], qPrintable(QStringLiteral("point %1: %2 vs %3")
                                                        .arg(i).arg(t[1][i], 0, 'g', 17)
                                                        .arg(expected[i], 0, 'g', 17)));
    }
}

void TestTipRadius::matchesEnvelopeOfAllCirclesOnLongProfiles_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<double>("step");
    QTest::addColumn<double>("radius");
    QTest::addColumn<bool>("withNaN");
    // Windows of dozens of points, as with a real ball: many windows, each scanned only
    // partly. An even grid repeats each distance exactly; steps of 0.1 do not.
    QTest::newRow("lower, even grid") << 1 << 0.5 << 20.0 << false;
    QTest::newRow("upper, even grid") << 0 << 0.5 << 20.0 << false;
    QTest::newRow("lower, even grid, NaN heights") << 1 << 0.5 << 20.0 << true;
    // No point lies near one radius away, so rounding at the window's edge plays no part.
    QTest::newRow("lower, steps of 0.1") << 1 << 0.1 << 3.03 << false;
    QTest::newRow("upper, steps of 0.1, NaN heights") << 0 << 0.1 << 3.03 << true;
}

void TestTipRadius::matchesEnvelopeOfAllCirclesOnLongProfiles()
{
    QFETCH(int, mode);
    QFETCH(double, step);
    QFETCH(double, radius);
    QFETCH(bool, withNaN);
    QVector<double> x, z;
    for (int i = 0; i < 700; ++i) {
        // 700 points: 350 wide on the even grid, 70 wide on steps of 0.1.
        x.append(i * step);
        // Runs of NaN shorter than a window, so every window keeps heights.
        const bool nan = withNaN && i % 50 >= 40 && i % 50 < 45;
        // A slow sine of amplitude 2, a fast ripple of 0.2 and a dip of 0.5 at every 7th point
        // give narrow valleys between broad slopes.
        z.append(nan ? NAN : std::sin(i * 0.9) * 0.2 + std::sin(i * 0.05) * 2 + (i % 7 == 0 ? -0.5 : 0));
    }
    TData t = profile(x, z);
    Algos::eliminateTipRadius(t, radius, mode);
    const QVector<double> expected = envelopeByAllPairs(x, z, radius, mode == 1);
    for (int i = 0; i < x.size(); ++i) {
        QVERIFY2(t[1][i] == expected[i], qPrintable(QStringLiteral("point %1: %2 vs %3")
                                                        .arg(i).arg(t[1][i], 0, 'g', 17)
                                                        .arg(expected[i], 0, 'g', 17)));
    }
}

void TestTipRadius::keepsXAndFurtherColumns()
{
    const QVector<double> x{0, 1, 2, 3};
    const QVector<double> third{10, 20, 30, 40};
    // Three columns: the third must come through untouched.
    TData t{x, {1, 2, 3, 4}, third};
    Algos::eliminateTipRadius(t, 1.0, 1);
    QCOMPARE(t.size(), 3);
    QCOMPARE(t[0], x);
    QCOMPARE(t[2], third);
    // Worked for radius 1 in mode 1 on z = x + 1. At x = 2 the candidates are 2 (from x = 1), 3 −
    // 1 = 2 (itself) and 4 (from x = 3), so the result is 2.
    QCOMPARE(t[1], (QVector<double>{0, 1, 2, 3}));
}

void TestTipRadius::invalidTableIsLeftUnchanged_data()
{
    QTest::addColumn<TData>("table");
    QTest::newRow("empty") << TData{};
    QTest::newRow("one column") << TData{{0, 1, 2}};
    QTest::newRow("columns of 5 and 4") << TData{{0, 1, 2, 3, 4}, {0, 0, 0, 0}};
    // Two columns but a single point.
    QTest::newRow("one point") << TData{{0}, {3}};
}

void TestTipRadius::invalidTableIsLeftUnchanged()
{
    QFETCH(TData, table);
    TData t = table;
    Algos::eliminateTipRadius(t, 2.0, 1);
    QCOMPARE(t, table);
}

void TestTipRadius::radiusBelowZeroOrNaNKeepsHeights()
{
    const TData table = profile({0, 1, 2, 3}, {1, -2, 3, 0.5});
    // Each bad radius is tried in both modes on a fresh copy.
    for (double radius : {-1.0, double(NAN)})
        for (int mode : {0, 1}) {
            TData t = table;
            Algos::eliminateTipRadius(t, radius, mode);
            QCOMPARE(t, table);
        }
}

ARDENTIX_TEST_MAIN(TestTipRadius)
#include "tst_tipradius.moc"
