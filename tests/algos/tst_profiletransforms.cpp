/*
 * Tests the Algos profile helpers on small TData tables whose first column is x and second the
 * height, with any further columns carried along. Each test pins one rule: what counts as a valid
 * profile, and that sorting and duplicate splitting move every column together. Others cover how
 * median and moving-average windows treat ends and empty windows, how mirroring reflects and tiles
 * a profile, and where smoothed derivatives start and stop. Bad input gives an empty table, the
 * input unchanged, or no effect, depending on the function.
 */
#include "ProfileTransforms.h"
#include "TestEnvironment.h"

#include <cmath>

class TestProfileTransforms : public QObject
{
    Q_OBJECT
private slots:
    void validProfileRule_data();
    void validProfileRule();
    void sortByXReordersEveryColumn();
    void sortByXToleratesNan();
    void splitDuplicateX_data();
    void splitDuplicateX();
    void medianFilter_data();
    void medianFilter();
    void movingAverageWindowIsHalfOpen();
    void mirrorProfileReflectsAboutMiddle();
    void extendByMirroring_data();
    void extendByMirroring();
    void extendByMirroringRejectsOtherTables();
    void smoothedDerivativeOfLine();
    void smoothedDerivativeOfShortProfile();
};

void TestProfileTransforms::validProfileRule_data()
{
    QTest::addColumn<TData>("table");
    QTest::addColumn<bool>("valid");
    QTest::newRow("no column") << TData() << false;
    QTest::newRow("one column") << TData{{1, 2, 3}} << false;
    // Unequal x and z lengths make a table invalid, while a third column may differ in length, so
    // only the first two columns are compared.
    QTest::newRow("lengths 5 and 4") << TData{{1, 2, 3, 4, 5}, {1, 2, 3, 4}} << false;
    // At least two points are needed.
    QTest::newRow("one point") << TData{{1}, {2}} << false;
    QTest::newRow("two points") << TData{{1, 2}, {2, 3}} << true;
    QTest::newRow("third column of its own length") << TData{{1, 2}, {2, 3}, {7}} << true;
}

void TestProfileTransforms::validProfileRule()
{
    QFETCH(TData, table);
    QFETCH(bool, valid);
    QCOMPARE(Algos::isValidProfile(table), valid);
}

void TestProfileTransforms::sortByXReordersEveryColumn()
{
    const TData t{{3, 1, 2}, {30, 10, 20}, {300, 100, 200}};
    // Rows move as wholes: the x order 3, 1, 2 becomes 1, 2, 3, and the second and third columns
    // follow it.
    QCOMPARE(Algos::sortByX(t), TData({{1, 2, 3}, {10, 20, 30}, {100, 200, 300}}));
    // Sorting an already sorted table changes nothing.
    QCOMPARE(Algos::sortByX(Algos::sortByX(t)), Algos::sortByX(t));
    QVERIFY(Algos::sortByX(TData{{1}, {2}}).isEmpty()); // not a copy: empty
}

void TestProfileTransforms::sortByXToleratesNan()
{
    // NaN breaks "<" as a sort order; a file holding "nan" must not crash the sort.
    TData t(2);
    for (int i = 0; i < 200; ++i) {
        // Every seventh x is NaN and the rest are scrambled values from 0 to 100.
        t[0].append(i % 7 == 0 ? qQNaN() : double((i * 37) % 101));
        t[1].append(i);
    }
    const TData sorted = Algos::sortByX(t);
    QCOMPARE(sorted[0].size(), 200);
    // Finite x must be ascending with no NaN before any of them, so every NaN has to land after
    // the last finite value; the size check above shows no point is dropped.
    for (int i = 1; i < 200; ++i)
        if (!std::isnan(sorted[0][i]))
            QVERIFY(!std::isnan(sorted[0][i - 1]) && sorted[0][i - 1] <= sorted[0][i]);
}

void TestProfileTransforms::splitDuplicateX_data()
{
    QTest::addColumn<QVector<double>>("x");
    QTest::addColumn<QVector<double>>("expected");
    // A run of equal x is spread evenly up to the next distinct x: three zeros before 3 get steps
    // of 1.
    QTest::newRow("run before the next x") << QVector<double>{0, 0, 0, 3}
                                           << QVector<double>{0, 1, 2, 3};
    // A run with no following x keeps only its first point.
    QTest::newRow("run at the end") << QVector<double>{0, 1, 1, 1} << QVector<double>{0, 1};
    // 5, 5 before 6 get steps of 0.5; four 8s before 12 get steps of 1.
    QTest::newRow("two runs") << QVector<double>{5, 5, 6, 8, 8, 8, 8, 12}
                              << QVector<double>{5, 5.5, 6, 8, 9, 10, 11, 12};
    QTest::newRow("no duplicates") << QVector<double>{1, 2, 4} << QVector<double>{1, 2, 4};
}

void TestProfileTransforms::splitDuplicateX()
{
    QFETCH(QVector<double>, x);
    QFETCH(QVector<double>, expected);
    QVector<double> z, probe;
    for (int i = 0; i < x.size(); ++i) {
        z.append(10 + i);
        probe.append(100 + i);
    }
    const TData r = Algos::splitDuplicateX({x, z, probe});
    QCOMPARE(r.size(), 3);
    QCOMPARE(r[0], expected);
    // The other columns are the inputs cut to the new length, so splitting changes x only and
    // dropped points come off the end.
    QCOMPARE(r[1], z.mid(0, expected.size()));
    QCOMPARE(r[2], probe.mid(0, expected.size()));
}

void TestProfileTransforms::medianFilter_data()
{
    QTest::addColumn<int>("window");
    QTest::addColumn<QVector<double>>("z");
    QTest::addColumn<QVector<double>>("expected");
    // First point: z[1], z[0], z[1]; last point: z[1], z[2], z[2] (mirror about the end).
    QTest::newRow("window 3") << 3 << QVector<double>{5, 1, 4} << QVector<double>{1, 4, 4};
    // Window 2 here gives 9, 9, 9, 7.
    QTest::newRow("even window takes upper middle")
        << 2 << QVector<double>{1, 9, 3, 7} << QVector<double>{9, 9, 9, 7};
    // A window of 5 on three points leaves z as it is, the same as window 0.
    QTest::newRow("window longer than table")
        << 5 << QVector<double>{5, 1, 4} << QVector<double>{5, 1, 4};
    QTest::newRow("window 0") << 0 << QVector<double>{5, 1, 4} << QVector<double>{5, 1, 4};
    // The spike sees 1, 50, 1 and its neighbours see 1, 1, 50, so all three medians are 1.
    QTest::newRow("spike removed") << 3 << QVector<double>{1, 1, 50, 1, 1}
                                   << QVector<double>{1, 1, 1, 1, 1};
}

void TestProfileTransforms::medianFilter()
{
    QFETCH(int, window);
    QFETCH(QVector<double>, z);
    QFETCH(QVector<double>, expected);
    QVector<double> x;
    for (int i = 0; i < z.size(); ++i)
        x.append(i);
    // x is repeated as the third column so the checks below can show that only the height column
    // changes.
    TData t{x, z, x};
    Algos::medianFilter(window, &t);
    QCOMPARE(t[1], expected);
    QCOMPARE(t[0], x);
    QCOMPARE(t[2], x);
    Algos::medianFilter(3, nullptr); // no table: nothing happens
}

void TestProfileTransforms::movingAverageWindowIsHalfOpen()
{
    // Window of point i: x[i] - 1 <= x < x[i] + 1.
    const TData t{{0, 1, 2, 3}, {1, 2, 3, 10}};
    const TData r = Algos::subtractMovingAverage(t, 1);
    QCOMPARE(r[0], t[0]);
    // For example, point 3 averages x = 2 and 3 (z 3 and 10) to 6.5; a point at x = 4 would be
    // left out by the open end.
    QCOMPARE(r[1], QVector<double>({1 - 1.0, 2 - 1.5, 3 - 2.5, 10 - 6.5}));
    // A one-column table gives an empty result.
    QVERIFY(Algos::subtractMovingAverage(TData{{1, 2}}, 1).isEmpty());
    // A window without points gives NaN, not a value built from a stale sum.
    const TData none = Algos::subtractMovingAverage(t, 0);
    // Half-width 0 makes every window [x, x) empty, so every height is NaN.
    for (double v : none[1])
        QVERIFY(std::isnan(v));
}

void TestProfileTransforms::mirrorProfileReflectsAboutMiddle()
{
    const TData t{{0, 1, 3}, {7, 8, 9}, {1, 2, 3}};
    // x becomes first + last − x in reverse order (3 − 1 = 2), and every other column is reversed.
    QCOMPARE(Algos::mirrorProfile(t), TData({{0, 2, 3}, {9, 8, 7}, {3, 2, 1}}));
    const TData invalid{{0, 1, 3}, {7, 8}};
    // A table with mismatched x and z lengths comes back unchanged.
    QCOMPARE(Algos::mirrorProfile(invalid), invalid);
}

void TestProfileTransforms::extendByMirroring_data()
{
    QTest::addColumn<int>("copies");
    QTest::addColumn<QVector<double>>("x");
    QTest::addColumn<QVector<double>>("z");
    // Distinct heights a, b, c make each copy's orientation visible.
    const double a = 1, b = 5, c = 2;
    QTest::newRow("0 copies") << 0 << QVector<double>{0, 1, 2} << QVector<double>{a, b, c};
    // One copy per side, each reflected about the shared end point: the left side adds x −2 and −1
    // with c, b; the right side adds 3 and 4 with b, a.
    QTest::newRow("1 copy") << 1 << QVector<double>{-2, -1, 0, 1, 2, 3, 4}
                            << QVector<double>{c, b, a, b, c, b, a};
    // The second copy is a reflection of the first, so it runs in the original order again: x −4
    // and −3 get a and b.
    QTest::newRow("2 copies") << 2 << QVector<double>{-4, -3, -2, -1, 0, 1, 2, 3, 4, 5, 6}
                              << QVector<double>{a, b, c, b, a, b, c, b, a, b, c};
}

void TestProfileTransforms::extendByMirroring()
{
    QFETCH(int, copies);
    QFETCH(QVector<double>, x);
    QFETCH(QVector<double>, z);
    const TData r = Algos::extendByMirroring({{0, 1, 2}, {1, 5, 2}}, copies);
    QCOMPARE(r, TData({x, z}));
}

void TestProfileTransforms::extendByMirroringRejectsOtherTables()
{
    // A third column is refused here, though isValidProfile accepts one.
    QVERIFY(Algos::extendByMirroring({{0, 1, 2}, {1, 5, 2}, {0, 0, 0}}, 1).isEmpty());
    QVERIFY(Algos::extendByMirroring({{0}, {1}}, 1).isEmpty());
    // Two points: the odd copies add nothing between the shared ends.
    QCOMPARE(Algos::extendByMirroring({{0, 1}, {3, 4}}, 1),
             TData({{-1, 0, 1, 2}, {4, 3, 4, 3}}));
}

void TestProfileTransforms::smoothedDerivativeOfLine()
{
    TData t(2);
    for (int i = 0; i <= 1000; ++i) {
        t[0].append(i);
        t[1].append(2.0 * i);
    }
    t.append(QVector<double>(1001, 5.0)); // a contour's third column plays no part
    // Order 1 spans x 50 to 950 here, trimming 50 off each end of the 0 to 1000 range.
    const TData d = Algos::smoothedDerivative(t, 1);
    // Only x and slope come back; the third column is dropped.
    QCOMPARE(d.size(), 2);
    QCOMPARE(d[0].first(), 50.0);
    QCOMPARE(d[0].last(), 950.0);
    for (double slope : d[1])
        QVERIFY(std::fabs(slope - 2) < 1e-9);

    const TData second = Algos::smoothedDerivative(t, 2);
    // The second pass trims another 50 from each end.
    QCOMPARE(second[0].first(), 100.0);
    QCOMPARE(second[0].last(), 900.0);
    for (double curvature : second[1])
        QVERIFY(std::fabs(curvature) < 1e-9);
    // Order 0 returns the table unchanged, third column included.
    QCOMPARE(Algos::smoothedDerivative(t, 0), t);
}

void TestProfileTransforms::smoothedDerivativeOfShortProfile()
{
    // Two points 1000 µm apart: the first pass trims both away; a second pass has no slopes.
    const TData t{{0, 1000}, {0, 5}};
    const TData d = Algos::smoothedDerivative(t, 2);
    // Even with nothing left, two empty columns are returned rather than an empty table.
    QCOMPARE(d.size(), 2);
    QVERIFY(d[0].isEmpty() && d[1].isEmpty());
    // A one-point table comes back unchanged at order 1.
    QCOMPARE(Algos::smoothedDerivative(TData{{1}, {1}}, 1), TData({{1}, {1}}));
}

ARDENTIX_TEST_MAIN(TestProfileTransforms)
#include "tst_profiletransforms.moc"
