#include "DistributionCurves.h"
#include "MaterialRatioParams.h"
#include "TestEnvironment.h"

#include <QRandomGenerator>
#include <cmath>

using namespace Algos;

namespace {

TData profileOf(const QVector<double> &x, const QVector<double> &z)
{
    return TData{x, z};
}

// A plateau-honed surface: a fine texture with deep scattered valleys and a few peaks,
// irregular enough that neighbouring windows of the bearing curve fit different lines.
TData honedProfile()
{
    QRandomGenerator random(11);
    TData profile(2);
    for (int i = 0; i < 20000; ++i) {
        const double x = i * 0.5;
        const double r = random.generateDouble();
        double z = 0.4 * std::sin(x / 3.1) + 0.3 * random.generateDouble();
        if (r < 0.08)
            z -= 3 * random.generateDouble();
        else if (r > 0.97)
            z += 1.5 * random.generateDouble();
        profile[0].append(x);
        profile[1].append(z);
    }
    return profile;
}

// A bearing curve by construction: ratios 1..100, a core of level 50 − 0.5·ratio from 20 %
// to 80 %, steeper peaks before it and valleys after it.
TData constructedCurve()
{
    TData curve(2);
    for (int r = 1; r <= 100; ++r) {
        double level = 50 - 0.5 * r;
        if (r < 20)
            level += 2.0 * (20 - r);
        else if (r > 80)
            level -= 2.0 * (r - 80);
        curve[0].append(r);
        curve[1].append(level);
    }
    return curve;
}

struct CoreFamily
{
    double rk, rpk, rvk, mr1, mr2;

    explicit CoreFamily(const TData &curve)
        : rk(calcRk(curve)), rpk(calcRpk(curve)), rvk(calcRvk(curve)), mr1(calcMr1(curve)), mr2(calcMr2(curve))
    {
    }
};

} // namespace

class TestMaterialRatioParams : public QObject
{
    Q_OBJECT

private slots:
    void materialLengthSumsTheStretchesAboveTheLevel_data()
    {
        QTest::addColumn<QVector<double>>("z");
        QTest::addColumn<double>("length");
        // x = 0, 1, 2, 3 and level 1 throughout.
        QTest::newRow("one stretch") << QVector<double>{0, 2, 2, 0} << 2.0;
        QTest::newRow("a point at the level changes nothing") << QVector<double>{0, 2, 1, 0} << 2.0;
        QTest::newRow("starts above") << QVector<double>{2, 0, 2, 0} << 2.0;
        QTest::newRow("ends above") << QVector<double>{0, 2, 2, 2} << 2.0;
        QTest::newRow("all above") << QVector<double>{2, 2, 2, 2} << 3.0;
        QTest::newRow("all below") << QVector<double>{0, 0, 0, 0} << 0.0;
    }

    void materialLengthSumsTheStretchesAboveTheLevel()
    {
        QFETCH(QVector<double>, z);
        QFETCH(double, length);
        QCOMPARE(materialLength(profileOf({0, 1, 2, 3}, z), 1), length);
    }

    void materialLengthNeedsTwoPoints()
    {
        QCOMPARE(materialLength(profileOf({0}, {5}), 1), 0.0);
        QCOMPARE(materialLength(TData(), 1), 0.0);
    }

    void dpIsTheShareOfTheFirstWindowAboveTheLevel_data()
    {
        QTest::addColumn<double>("level");
        QTest::addColumn<double>("dp");
        QTest::newRow("between windows") << 1.5 << 20.0;
        QTest::newRow("on a window middle") << 1.0 << 20.0;
        QTest::newRow("below all") << 0.0 << 10.0;
        QTest::newRow("above all") << 3.0 << 0.0;
    }

    void dpIsTheShareOfTheFirstWindowAboveTheLevel()
    {
        QFETCH(double, level);
        QFETCH(double, dp);
        QCOMPARE(calcDp(TData{{1, 2, 3}, {10, 20, 30}}, level), dp);
    }

    void dpOfAnUnusableHistogramIsZero()
    {
        QCOMPARE(calcDp(TData{{1}, {10}}, 0), 0.0);
        QCOMPARE(calcDp(TData{{1, 2}, {10}}, 0), 0.0);
        QCOMPARE(calcDp(TData(), 0), 0.0);
    }

    // Three sampling lengths of 10 µm; the middle one holds only x = 15 and 20 and adds
    // nothing, yet counts in the mean.
    void etaPAndTpDivideByEverySamplingLength()
    {
        TData profile(2);
        for (int x = 0; x <= 10; ++x) {
            profile[0].append(x);
            profile[1].append(x >= 2 && x <= 5 ? 2 : 0); // above from 2, closed at 6: 4
        }
        profile[0] << 15 << 20;
        profile[1] << 9 << 9;
        for (int x = 21; x <= 30; ++x) {
            profile[0].append(x);
            profile[1].append(x <= 23 ? 2 : 0); // above from 21, closed at 24: 3 of 9 traced
        }
        QVERIFY(qFuzzyCompare(calcEtaP(profile, 10, 1), (4.0 + 3.0) / 3));
        QVERIFY(qFuzzyCompare(calcTp(profile, 10, 1), (40.0 + 100.0 / 3) / 3));
    }

    void etaPAndTpWithoutASamplingLengthAreZero()
    {
        const TData shortProfile = profileOf({0, 1, 2}, {0, 2, 0});
        QCOMPARE(calcEtaP(shortProfile, 10, 1), 0.0);
        QCOMPARE(calcTp(shortProfile, 10, 1), 0.0);
        QCOMPARE(calcTp(TData(), 10, 1), 0.0);
    }

    void coreLineIsTheFlattestFortyPercentWindow()
    {
        const TData curve = constructedCurve();
        const RMS core = fitCoreLine(curve);
        QVERIFY(core.isValid());
        QVERIFY(qFuzzyCompare(core.coeff(0), 50.0));
        QVERIFY(qFuzzyCompare(core.coeff(1), -0.5));

        const CoreFamily family(curve);
        QVERIFY(qFuzzyCompare(family.rk, 49.5));  // 49.5 at 1 %, 0 at 100 %
        QVERIFY(qFuzzyCompare(family.rpk, 38.0)); // first level 87.5
        QVERIFY(qFuzzyCompare(family.rvk, 40.0)); // last level −40
        QCOMPARE(family.mr1, 17.0);               // 47.5 is the first level ≤ 49.5
        QCOMPARE(family.mr2, 84.0);               // 0 is the first level ≤ 0
    }

    // The tip-radius step and the zeroing shift whole profiles: that must not change which
    // part of the bearing curve is the core.
    void coreFamilyIgnoresAConstantAddedToTheHeights_data()
    {
        QTest::addColumn<double>("shift");
        QTest::newRow("up") << 37.25;
        QTest::newRow("down") << -512.5;
    }

    void coreFamilyIgnoresAConstantAddedToTheHeights()
    {
        QFETCH(double, shift);
        const TData profile = honedProfile();
        TData shifted = profile;
        for (double &z : shifted[1])
            z += shift;
        const CoreFamily before(bearingCurve(profile));
        const CoreFamily after(bearingCurve(shifted));
        QVERIFY(before.rk > 0.1);
        QVERIFY(qAbs(after.rk - before.rk) < 1e-9);
        QVERIFY(qAbs(after.rpk - before.rpk) < 1e-9);
        QVERIFY(qAbs(after.rvk - before.rvk) < 1e-9);
        QCOMPARE(after.mr1, before.mr1);
        QCOMPARE(after.mr2, before.mr2);
    }

    void coreFamilyOfADegenerateCurveIsZero_data()
    {
        QTest::addColumn<TData>("curve");
        QTest::newRow("equal heights") << bearingCurve(profileOf({0, 1, 2}, {3, 3, 3}));
        QTest::newRow("one row") << TData{{50}, {1}};
        // 7 of 8 points at the top: the first ratio is 87.5 %, no window spans 40 %.
        QTest::newRow("no core window") << bearingCurve(profileOf({0, 1, 2, 3, 4, 5, 6, 7}, {1, 1, 1, 1, 1, 1, 1, 0}));
    }

    void coreFamilyOfADegenerateCurveIsZero()
    {
        QFETCH(TData, curve);
        const CoreFamily family(curve);
        QCOMPARE(family.rk, 0.0);
        QCOMPARE(family.rpk, 0.0);
        QCOMPARE(family.rvk, 0.0);
        QCOMPARE(family.mr1, 0.0);
        QCOMPARE(family.mr2, 0.0);
    }
};

ARDENTIX_TEST_MAIN(TestMaterialRatioParams)
#include "tst_materialratioparams.moc"
