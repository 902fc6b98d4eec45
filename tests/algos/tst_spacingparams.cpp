#include "AmplitudeParams.h"
#include "SampledProfiles.h"
#include "SpacingParams.h"
#include "TestEnvironment.h"

#include <cmath>
#include <functional>

using namespace Algos;
using namespace SampledProfiles;

namespace {

const double pi = 3.14159265358979323846;
const double degreesPerRadian = 57.29577951308232;

QString values(const QVector<double> &v)
{
    QStringList texts;
    for (double d : v)
        texts << QString::number(d, 'g', 10);
    return texts.join(", ");
}

} // namespace

class TestSpacingParams : public QObject
{
    Q_OBJECT
private slots:
    void elementsOfPeriodicProfiles_data();
    void elementsOfPeriodicProfiles();
    void narrowElementRunsOnToNextCrossing();
    void peakAtEndOfSamplingLengthIsNotCounted();
    void slopesOfSineGiveItsWavelength();
    void slopesOfStraightLine_data();
    void slopesOfStraightLine();
    void meanSpacingOfLocalMaxima_data();
    void meanSpacingOfLocalMaxima();
    void developedLengths();
    void levelFunctions_data();
    void levelFunctions();
    void sparseSamplingLengthsStayFinite();
    void zeroForDegenerateInput_data();
    void zeroForDegenerateInput();
};

void TestSpacingParams::elementsOfPeriodicProfiles_data()
{
    QTest::addColumn<TData>("profile");
    QTest::addColumn<double>("rsm");
    QTest::addColumn<double>("rc");

    // Period 100 µm, amplitude 3 µm, 40 periods; sampling length 800 µm, five of them.
    // A sine starting at zero and rising: the first element of each scan is half a period
    // wide and about A high (a little more, as each mean line is tilted), and it counts.
    QTest::newRow("sine") << sampled(4000, 0.05, [](double x) { return 3 * std::sin(2 * pi * x / 100); })
                          << (0.5 + 39) * 100 / 40 << (3 + 7 * 6) / 8.0;
    // Starting at a valley: the first element runs three quarters of a period, full height.
    QTest::newRow("valley first") << sampled(4000, 0.05, [](double x) { return -3 * std::cos(2 * pi * x / 100); })
                                  << (0.75 + 39) * 100 / 40 << 6.0;
}

void TestSpacingParams::elementsOfPeriodicProfiles()
{
    QFETCH(TData, profile);
    QFETCH(double, rsm);
    QFETCH(double, rc);
    const double l = 800;
    const QVector<double> got{calcRSm(profile, l), calcRc(profile, l), calcD(profile, l)};
    QVERIFY2(near(got[0], rsm, 0.05), qPrintable(values(got)));
    QVERIFY2(near(got[1], rc, 0.1), qPrintable(values(got)));
    // Eight peaks in each sampling length of 800 µm: 100 per cm.
    QVERIFY2(near(got[2], 100, 0.1), qPrintable(values(got)));
}

void TestSpacingParams::narrowElementRunsOnToNextCrossing()
{
    // Valley first, period 100: downward crossings at 75 + 100·m. A one-point spike above the
    // mean line makes an extra crossing; the width threshold is 0.01·l = 8 µm.
    const auto withSpikeAt = [](double offset) {
        return sampled(4000, 1, [offset](double x) {
            const double phase = std::fmod(x, 100);
            return phase == offset ? 1.0 : -3 * std::cos(2 * pi * x / 100);
        });
    };
    const double l = 800;
    const double plain = calcRSm(withSpikeAt(-1), l);
    QVERIFY(near(plain, 99.4, 0.5));
    // A crossing 6 µm after an element's start is too close: the element goes on.
    QVERIFY(near(calcRSm(withSpikeAt(80), l), plain, 0.5));
    // 25 µm after it the crossing closes an element and halves the mean width.
    QVERIFY(near(calcRSm(withSpikeAt(99), l), plain / 2, 0.5));
}

void TestSpacingParams::peakAtEndOfSamplingLengthIsNotCounted()
{
    // One sampling length; residuals 0.8 −1.2 0.8 −1.2 0.8 about a flat mean line at 0.2.
    // Counting starts at the first point below the line; the rise at the end never comes back.
    const TData profile{{0, 1, 2, 3, 4}, {1, -1, 1, -1, 1}};
    QVERIFY(near(calcD(profile, 4), 1 / (4 / 10000.0), 1e-9));
}

void TestSpacingParams::slopesOfSineGiveItsWavelength()
{
    const double a = 3;
    const double lambda = 100;
    const TData sine = sampled(4000, 0.05, [&](double x) { return a * std::cos(2 * pi * x / lambda); });
    const double l = 800;
    const double slope = 2 * pi * a / lambda; // amplitude of dz/dx
    QVERIFY(near(calcRDeltaQ(sine, l), slope / std::sqrt(2.0) * degreesPerRadian, 1e-3));
    QVERIFY(near(calcRDeltaA(sine, l), slope * 2 / pi * degreesPerRadian, 1e-3));
    QVERIFY(near(calcLambdaQ(sine, l), lambda, 0.05));
    QVERIFY(near(calcLambdaA(sine, l), lambda, 0.05));
}

void TestSpacingParams::slopesOfStraightLine_data()
{
    QTest::addColumn<double>("k");
    QTest::newRow("slope 1, not 45") << 1.0;
    QTest::newRow("falling") << -0.5;
    QTest::newRow("flat") << 0.0;
}

void TestSpacingParams::slopesOfStraightLine()
{
    QFETCH(double, k);
    const TData line = sampled(100, 0.5, [&](double x) { return k * x; });
    QVERIFY(near(calcRDeltaQ(line, 30), std::abs(k) * degreesPerRadian, 1e-9));
    QVERIFY(near(calcRDeltaA(line, 30), std::abs(k) * degreesPerRadian, 1e-9));
    // No height about the mean line: no wavelength.
    QCOMPARE(calcLambdaQ(line, 30), 0.0);
    QCOMPARE(calcLambdaA(line, 30), 0.0);
}

void TestSpacingParams::meanSpacingOfLocalMaxima_data()
{
    QTest::addColumn<TData>("profile");
    QTest::addColumn<double>("expected");

    QTest::newRow("three maxima") << TData{{0, 10, 20, 30, 40, 70, 80}, {0, 5, 0, 2, 1, 3, 0}} << 30.0;
    QTest::newRow("one maximum") << TData{{0, 10, 20}, {0, 5, 0}} << 0.0;
    // The two-point flat top is no maximum; the outer ends never are.
    QTest::newRow("flat top") << TData{{0, 10, 20, 30, 40, 50, 60}, {9, 0, 5, 5, 0, 4, 9}} << 0.0;
    QTest::newRow("two points") << TData{{0, 10}, {0, 5}} << 0.0;
    QTest::newRow("columns differ") << TData{{0, 10, 20, 30, 40}, {0, 5, 0, 5}} << 0.0;
}

void TestSpacingParams::meanSpacingOfLocalMaxima()
{
    QFETCH(TData, profile);
    QFETCH(double, expected);
    QCOMPARE(calcS(profile), expected);
}

void TestSpacingParams::developedLengths()
{
    QCOMPARE(developedLength(TData{{0, 3, 6}, {0, 4, 0}}), 10.0);
    QCOMPARE(developedLength(TData{{0, 3}, {0, 4}}), 0.0);   // fewer than three points
    QCOMPARE(developedLength(TData{{0, 3, 6, 9}}), 0.0);     // no heights to follow
    QCOMPARE(developedLength(TData{{0, 3, 6, 9}, {0, 4}}), 0.0);

    // l = 10: [0, 10] holds 0, 3, 6, 10 (length 5 + 5 + 4 over 10); [10, 20] holds 15 and 20,
    // two points, which count with a developed length of 0.
    const TData profile{{0, 3, 6, 10, 15, 20}, {0, 4, 0, 0, 0, 0}};
    QVERIFY(near(calcL0Big(profile, 10), (14 + 0) / 2.0, 1e-12));
    QVERIFY(near(calcL0Small(profile, 10), (1.4 + 0) / 2.0, 1e-12));
    // A single point in a sampling length does not count.
    const TData lonely{{0, 3, 6, 10, 20}, {0, 4, 0, 0, 0}};
    QVERIFY(near(calcL0Big(lonely, 10), 14, 1e-12));
    QVERIFY(near(calcL0Small(lonely, 10), 1.4, 1e-12));
}

void TestSpacingParams::levelFunctions_data()
{
    QTest::addColumn<double>("level");
    QTest::addColumn<int>("runs");
    QTest::addColumn<double>("fraction");

    // Residuals 1 −1 −1 1 about a flat mean line at 2.
    QTest::newRow("at zero") << 0.0 << 2 << 0.5;
    // Points exactly at the level neither open nor close a run.
    QTest::newRow("at the valleys") << -1.0 << 1 << 0.5;
    QTest::newRow("below all") << -1.5 << 1 << 1.0;
    QTest::newRow("above all") << 1.0 << 0 << 0.0;
}

void TestSpacingParams::levelFunctions()
{
    QFETCH(double, level);
    QFETCH(int, runs);
    QFETCH(double, fraction);
    const TData profile{{0, 1, 2, 3}, {3, 1, 1, 3}};
    QVERIFY(near(levelCrossingDensity(profile, level), runs / 3.0 * 10000, 1e-9));
    QCOMPARE(fractionAboveLevel(profile, level), fraction);
}

void TestSpacingParams::sparseSamplingLengthsStayFinite()
{
    // l = 2.5: [0, 2.5] holds three points, [2.5, 5] one, [5, 7.5] none, [7.5, 10] one.
    const TData sparse{{0, 1, 2, 3, 10}, {0, 2, 0, 7, -5}};
    for (auto f : {calcRSm, calcRc, calcD, calcRDeltaQ, calcRDeltaA, calcLambdaQ, calcLambdaA, calcL0Big, calcL0Small})
        QVERIFY(std::isfinite(f(sparse, 2.5)));
    // Only the first has a slope, and only its extent a density.
    QVERIFY(near(calcRDeltaA(sparse, 2.5), 2 * degreesPerRadian, 1e-9));
    QVERIFY(near(calcD(sparse, 2.5), 10000 / 2.0, 1e-9));
    // Two points on one x have no slope between them and are passed over.
    QVERIFY(near(calcRDeltaQ(TData{{0, 1, 1, 2}, {0, 1, 5, 6}}, 2), degreesPerRadian, 1e-9));
}

void TestSpacingParams::zeroForDegenerateInput_data()
{
    QTest::addColumn<TData>("profile");
    QTest::addColumn<double>("l");

    const TData wave = sampled(100, 1, [](double x) { return std::sin(x); });
    // RSm works on the whole profile, but its height threshold needs Rz.
    QTest::newRow("shorter than l") << wave << 101.0;
    QTest::newRow("one point") << TData{{0}, {1}} << 1.0;
    TData unequal = wave;
    unequal[1].removeLast();
    QTest::newRow("columns differ") << unequal << 10.0;
    QTest::newRow("one column") << TData{wave[0]} << 10.0;
    QTest::newRow("zero l") << wave << 0.0;
    QTest::newRow("all heights zero") << sampled(100, 1, [](double) { return 0; }) << 10.0;
}

void TestSpacingParams::zeroForDegenerateInput()
{
    QFETCH(TData, profile);
    QFETCH(double, l);
    const bool flat = QByteArray(QTest::currentDataTag()) == "all heights zero";
    const QVector<std::pair<const char *, std::function<double(const TData &, double)>>> parameters{
        {"RSm", calcRSm},         {"Rc", calcRc},           {"D", calcD},
        {"RDeltaQ", calcRDeltaQ}, {"RDeltaA", calcRDeltaA}, {"LambdaQ", calcLambdaQ},
        {"LambdaA", calcLambdaA}, {"L0", calcL0Big},        {"l0", calcL0Small},
    };
    for (const auto &p : parameters) {
        // A flat profile still has a developed length and its ratio.
        if (flat && (qstrcmp(p.first, "L0") == 0 || qstrcmp(p.first, "l0") == 0))
            QVERIFY2(p.second(profile, l) > 0, p.first);
        else
            QVERIFY2(p.second(profile, l) == 0, p.first);
    }
}

ARDENTIX_TEST_MAIN(TestSpacingParams)
#include "tst_spacingparams.moc"
