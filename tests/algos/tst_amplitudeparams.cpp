/*
 * Tests the amplitude parameters (Ra to Rt) against closed forms of periodic profiles, against an
 * independent per-sampling-length computation, and on flat, straight, sparse and degenerate input.
 * The Reference struct redoes the textbook path on the same split: each part gets its own
 * least-squares line, its residuals are pooled for the moment-based parameters and sorted for the
 * peak-to-valley ones, which are then averaged over the parts. allParameters gives a single table
 * of name and function, so several tests can run every parameter through the same check and name
 * the one that fails. The noisy fixtures come from a seeded generator, so each run sees the same
 * heights.
 */
#include "AmplitudeParams.h"
#include "RMS.h"
#include "SampledProfiles.h"
#include "SamplingLengths.h"
#include "TestEnvironment.h"

#include <QRandomGenerator>
#include <algorithm>
#include <cmath>
#include <functional>

using namespace Algos;
using namespace SampledProfiles;

namespace {

const double pi = 3.14159265358979323846;

using Parameter = std::function<double(const TData &, double)>;

// Pairs each parameter with its name so that loops over all parameters can report which one
// failed.
struct NamedParameter
{
    const char *name;
    // Every entry takes a profile and a sampling length, so all parameters can be called the same
    // way.
    Parameter f;
};

const QVector<NamedParameter> &allParameters()
{
    // A function-local static, built on the first call and shared after that. calcRt takes no
    // sampling length, so a lambda adapts it to the common signature and drops l.
    static const QVector<NamedParameter> list{
        {"Ra", calcRa},     {"Rq", calcRq},   {"Rsk", calcRsk},   {"Rku", calcRku},
        {"Rz", calcRz},     {"Rm", calcRm},   {"Rmax", calcRmax}, {"Rp", calcRp},
        {"Rv", calcRv},     {"R3z", calcR3z}, {"Rz10", calcRz10},
        {"Rt", [](const TData &p, double) { return calcRt(p); }},
    };
    return list;
}

// Everything but Rmax and Rt: values about the mean line of each sampling length.
bool aboutOwnMeanLines(const char *name)
{
    // qstrcmp compares the text, so names built elsewhere still match.
    return qstrcmp(name, "Rmax") != 0 && qstrcmp(name, "Rt") != 0;
}

// Irregularly spaced noisy profile, reproducible.
TData noisyProfile(quint32 seed, int n)
{
    // A fixed seed gives the same sequence on every run, so a failing row can be reproduced.
    QRandomGenerator random(seed);
    // Two columns: x in column 0, heights in column 1.
    TData profile(2);
    double x = 0;
    for (int i = 0; i < n; ++i) {
        // generateDouble lies in [0, 1), so each step is 0.2 to 1.2. x therefore rises strictly,
        // with uneven spacing.
        x += 0.2 + random.generateDouble();
        // When r < 0.1 the added term is −40·r, which reaches down to −4. Otherwise it is r itself
        // in [0.1, 1). The rare deep drops skew the residuals toward negative values.
        const double r = random.generateDouble();
        profile[0].append(x);
        // Skewed: occasional deep valleys.
        profile[1].append(std::sin(x / 7) + (r < 0.1 ? -4 * r * 10 : r));
    }
    return profile;
}

// The parameters as the textbook computes them: split, fit each part, sort its residuals.
struct Reference
{
    // Peak-to-valley sums are added up per part and divided by the part count at the end. ra to
    // rku come from the pooled sums s1 to s4.
    double ra = 0, rq = 0, rsk = 0, rku = 0, rz = 0, rmax = 0, rp = 0, rv = 0, r3z = 0, rz10 = 0;

    // Each part needs at least three points, because r[2] and r[size − 3] are read. Rz10 is
    // averaged only over the parts that have ten or more residuals.
    Reference(const TData &profile, double l)
    {
        // The split is the library's own, so a mismatch points to the per-part computation and not
        // to where the parts fall.
        const QVector<TData> parts = splitIntoSamplingLengths(profile, l);
        // The moment sums pool the residuals of every part, so each point weighs the same whatever
        // part it lies in.
        double s1 = 0, s2 = 0, s3 = 0, s4 = 0;
        int n = 0, rz10Count = 0;
        for (const TData &part : parts) {
            // A least-squares line fitted to this part alone serves as its mean line.
            const RMS line(part);
            QVector<double> r;
            for (int i = 0; i < part[0].size(); ++i)
                r.append(part[1][i] - line.value(part[0][i]));
            for (double v : r) {
                s1 += std::abs(v);
                s2 += v * v;
                s3 += v * v * v;
                s4 += v * v * v * v;
            }
            n += r.size();
            // In descending order, r.first() is the highest peak and r.last() the deepest valley.
            std::sort(r.begin(), r.end(), std::greater<double>());
            rz += r.first() - r.last();
            rp += r.first();
            rv += std::abs(r.last());
            // Third highest minus third lowest residual.
            r3z += r[2] - r[r.size() - 3];
            // Rmax uses the raw heights, not the residuals, so a tilt within a part adds to it.
            const auto heights = std::minmax_element(part[1].begin(), part[1].end());
            rmax += *heights.second - *heights.first;
            // Parts with fewer than ten residuals add nothing to Rz10 and do not count toward its
            // divisor.
            if (r.size() >= 10) {
                rz10 += (r[0] + r[1] + r[2] + r[3] + r[4]) / 5
                    - (r[r.size() - 5] + r[r.size() - 4] + r[r.size() - 3] + r[r.size() - 2] + r.last()) / 5;
                ++rz10Count;
            }
        }
        const int k = parts.size();
        ra = s1 / n;
        rq = std::sqrt(s2 / n);
        // Skewness and kurtosis are the third and fourth pooled moments scaled by Rq³ and Rq⁴.
        rsk = s3 / n / std::pow(rq, 3);
        rku = s4 / n / std::pow(rq, 4);
        rz /= k;
        rmax /= k;
        rp /= k;
        rv /= k;
        r3z /= k;
        // Divided by the number of parts that had ten points, not by k.
        rz10 /= rz10Count;
    }
};

} // namespace

// QtTest runs each private slot as a test. A slot ending in _data fills the rows of the test with
// the same name.
class TestAmplitudeParams : public QObject
{
    Q_OBJECT
private slots:
    void closedFormsOfPeriodicProfiles_data();
    void closedFormsOfPeriodicProfiles();
    void matchTextbookComputationOverSplit_data();
    void matchTextbookComputationOverSplit();
    void eachSamplingLengthHasItsOwnMeanLine();
    void straightLineHasOnlyRmax();
    void flatProfileHasNoSkewnessOrKurtosis();
    void pooledAndPerSamplingLengthWeights();
    void orderStatisticsNeedEnoughPoints();
    void sparseSamplingLengthsStayFinite();
    void zeroForDegenerateInput_data();
    void zeroForDegenerateInput();
};

// Closed forms for amplitude a. Sine: Ra 2a/π, Rq a/√2, Rku 1.5. Triangle: a/2, a/√3, 1.8. Square:
// a, a, 1.
void TestAmplitudeParams::closedFormsOfPeriodicProfiles_data()
{
    QTest::addColumn<TData>("profile");
    QTest::addColumn<double>("ra");
    QTest::addColumn<double>("rq");
    QTest::addColumn<double>("rku");

    // Eight periods of 100 µm per sampling length of 800 µm, five sampling lengths, each
    // starting at the same phase so its mean line lies at zero.
    const double a = 3;
    // Fractional position within a 100 µm period, in [0, 1).
    const auto phase = [](double x) { return x / 100 - std::floor(x / 100); };
    QTest::newRow("sine") << sampled(4000, 0.05, [&](double x) { return a * std::cos(2 * pi * x / 100); })
                          << 2 * a / pi << a / std::sqrt(2.0) << 1.5;
    // 4·|t − 0.5| − 1 is 1 at t = 0 and −1 at t = 0.5, so the triangle peaks where the cosine
    // does.
    QTest::newRow("triangle") << sampled(4000, 0.05, [&](double x) { return a * (4 * std::abs(phase(x) - 0.5) - 1); })
                              << a / 2 << a / std::sqrt(3.0) << 1.8;
    QTest::newRow("square") << sampled(4000, 0.05, [&](double x) {
        // Heights are +a within a quarter period either side of phase 0 and −a in between, so the
        // square wave is in phase with the cosine.
        const double t = phase(x);
        return t < 0.25 || t >= 0.75 ? a : -a;
    }) << a << a << 1.0;
}

void TestAmplitudeParams::closedFormsOfPeriodicProfiles()
{
    QFETCH(TData, profile);
    QFETCH(double, ra);
    QFETCH(double, rq);
    QFETCH(double, rku);
    // The sampling length has to match the 800 µm that the fixtures' periods were laid out for.
    const double l = 800;
    const double a = 3;
    // 2e-3 absorbs the error from sampling the waveforms at discrete points.
    const double tolerance = 2e-3;

    QVERIFY2(near(calcRa(profile, l), ra, tolerance), qPrintable(QString::number(calcRa(profile, l))));
    QVERIFY2(near(calcRq(profile, l), rq, tolerance), qPrintable(QString::number(calcRq(profile, l))));
    // All three waveforms are symmetric about their mean line, so the expected skewness is 0.
    QVERIFY2(near(calcRsk(profile, l), 0, tolerance), qPrintable(QString::number(calcRsk(profile, l))));
    QVERIFY2(near(calcRku(profile, l), rku, tolerance), qPrintable(QString::number(calcRku(profile, l))));
    // With the mean line at zero, the highest peak and the deepest valley are each a.
    QVERIFY(near(calcRp(profile, l), a, tolerance));
    QVERIFY(near(calcRv(profile, l), a, tolerance));
    // Every sampling length reaches both crests several times.
    for (const Parameter &f : {Parameter(calcRz), Parameter(calcRmax), Parameter(calcR3z), Parameter(calcRz10)})
        QVERIFY(near(f(profile, l), 2 * a, tolerance));
    // Rt spans the whole profile, from −a to a.
    QVERIFY(near(calcRt(profile), 2 * a, tolerance));
}

// Three cases: sampling lengths with gaps between them, three lengths that exactly tile the span,
// and x values out of order.
void TestAmplitudeParams::matchTextbookComputationOverSplit_data()
{
    QTest::addColumn<TData>("profile");
    QTest::addColumn<double>("l");

    QTest::newRow("five with gaps") << noisyProfile(7, 3000) << 300.0;
    const TData noisy = noisyProfile(5, 1000);
    // l is a third of the span, so three sampling lengths meet end to end.
    QTest::newRow("three touching") << noisy << (noisy[0].last() - noisy[0].first()) / 3;
    TData unordered = noisyProfile(11, 2000);
    // Only the two x values are swapped, not their heights, so column 0 is no longer sorted. The
    // library and the reference must still agree.
    std::swap(unordered[0][500], unordered[0][900]);
    QTest::newRow("x out of order") << unordered << 250.0;
}

void TestAmplitudeParams::matchTextbookComputationOverSplit()
{
    QFETCH(TData, profile);
    QFETCH(double, l);
    const Reference expected(profile, l);
    // Both sides do the same arithmetic, differing at most in the order of summation, hence the
    // tight 1e-9.
    const double tolerance = 1e-9;

    QVERIFY(near(calcRa(profile, l), expected.ra, tolerance));
    QVERIFY(near(calcRq(profile, l), expected.rq, tolerance));
    QVERIFY(near(calcRsk(profile, l), expected.rsk, tolerance));
    QVERIFY(near(calcRku(profile, l), expected.rku, tolerance));
    QVERIFY(near(calcRz(profile, l), expected.rz, tolerance));
    // An exact comparison: Rm is required to be identical to Rz.
    QCOMPARE(calcRm(profile, l), calcRz(profile, l));
    QVERIFY(near(calcRmax(profile, l), expected.rmax, tolerance));
    QVERIFY(near(calcRp(profile, l), expected.rp, tolerance));
    QVERIFY(near(calcRv(profile, l), expected.rv, tolerance));
    QVERIFY(near(calcR3z(profile, l), expected.r3z, tolerance));
    QVERIFY(near(calcRz10(profile, l), expected.rz10, tolerance));
    QVERIFY(std::abs(expected.rsk) > 0.1); // the fixture is skewed enough to show a sign error
}

void TestAmplitudeParams::eachSamplingLengthHasItsOwnMeanLine()
{
    // 7.3 l: sampling lengths [0, 100], [157.5, 257.5], ... [630, 730] with gaps between.
    const double l = 100;
    // The loop trims the noisy profile to x ≤ 730. Then the first x is set to 0 and a point is
    // appended at 730, so the span is exactly 7.3·l and the sampling lengths fall as listed above.
    TData flat = noisyProfile(3, 1200);
    while (flat[0].last() > 730) {
        flat[0].removeLast();
        flat[1].removeLast();
    }
    flat[0].first() = 0;
    flat[0].append(730);
    flat[1].append(0);
    TData changed = flat;
    for (int i = 0; i < flat[0].size(); ++i) {
        const double x = flat[0][i];
        // k is the index of the 157.5-wide slot. The point lies in that slot's sampling length
        // when its offset is ≤ l. For x = 200, k = 1 and the offset is 42.5, so it is inside. For
        // x = 120, k = 0 and the offset is 120, so it is in a gap.
        const int k = int(x / 157.5);
        if (x - k * 157.5 <= l)
            changed[1][i] += (k - 2) * 0.3 * x + 50 * k; // a tilt and an offset of its own
        else
            changed[1][i] += 1000; // the gaps take part in nothing
    }
    // A tilt plus an offset within a part is absorbed by that part's own mean line, so those
    // parameters must not move. Rmax and Rt see the raw heights or the +1000 in the gaps, so they
    // must change by at least 1.
    for (const NamedParameter &p : allParameters()) {
        const double before = p.f(flat, l);
        const double after = p.f(changed, l);
        if (aboutOwnMeanLines(p.name))
            QVERIFY2(near(after, before, 1e-9 * std::max(1.0, std::abs(before))),
                     qPrintable(QString("%1: %2 -> %3").arg(p.name).arg(before).arg(after)));
        else
            QVERIFY2(!near(after, before, 1), p.name);
    }
}

// The residuals about each part's fitted line vanish, so every mean-line parameter is 0. Rt is
// also required to be 0, so it too is measured from a line rather than from the raw height span.
// Rsk and Rku are skipped because their ratios of rounding-level residuals have no fixed value.
void TestAmplitudeParams::straightLineHasOnlyRmax()
{
    const double k = -0.5;
    const TData line = sampled(1000, 0.5, [&](double x) { return k * x + 3; });
    const double l = 300; // [0, 300], [350, 650], [700, 1000]
    for (const NamedParameter &p : allParameters()) {
        if (qstrcmp(p.name, "Rmax") == 0 || qstrcmp(p.name, "Rsk") == 0 || qstrcmp(p.name, "Rku") == 0)
            continue;
        QVERIFY2(near(p.f(line, l), 0, 1e-9), p.name);
    }
    // The rise over each sampling length.
    QVERIFY(near(calcRmax(line, l), std::abs(k) * l, 1e-9));
}

// Constant heights give Rq of 0. Rsk and Rku must come back as exactly 0 rather than the 0/0 of
// their scaling.
void TestAmplitudeParams::flatProfileHasNoSkewnessOrKurtosis()
{
    const TData flat = sampled(100, 1, [](double) { return 5; });
    QCOMPARE(calcRq(flat, 10), 0.0);
    QCOMPARE(calcRsk(flat, 10), 0.0);
    QCOMPARE(calcRku(flat, 10), 0.0);
}

void TestAmplitudeParams::pooledAndPerSamplingLengthWeights()
{
    // Two touching sampling lengths: 100 points of ±1, then 300 points of ±3. The sign
    // patterns are symmetric, so each mean line is flat at zero.
    TData profile(2);
    // The pattern sums to zero over every four points, so the fitted line is flat at zero.
    const double sign[] = {1, -1, -1, 1};
    for (int i = 0; i < 100; ++i) {
        profile[0].append(i);
        profile[1].append(sign[i % 4]);
    }
    for (int j = 0; j < 300; ++j) {
        // x runs from 100 + 1/3 to 200 in thirds, so the second sampling length starts where the
        // first ends and holds 300 points.
        profile[0].append(100 + (j + 1) / 3.0);
        profile[1].append(3 * sign[j % 4]);
    }
    const double l = 100;
    // Ra pools the points: (100·1 + 300·3)/400 = 2.5. Rz below averages the two parts instead: (2
    // + 6)/2 = 4.
    QVERIFY(near(calcRa(profile, l), (100 * 1 + 300 * 3) / 400.0, 1e-12));
    QVERIFY(near(calcRq(profile, l), std::sqrt((100 * 1 + 300 * 9) / 400.0), 1e-12));
    QVERIFY(near(calcRz(profile, l), (2 + 6) / 2.0, 1e-12));
    QVERIFY(near(calcRp(profile, l), (1 + 3) / 2.0, 1e-12));
}

void TestAmplitudeParams::orderStatisticsNeedEnoughPoints()
{
    // Symmetric heights about a flat mean line at 3: residuals −2 −1 0 1 2 2 1 0 −1 −2.
    const TData ten{{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, {1, 2, 3, 4, 5, 5, 4, 3, 2, 1}};
    // Sorted residuals are 2 2 1 1 0 0 −1 −1 −2 −2. The top five average 1.2 and the bottom five
    // −1.2, giving 2.4.
    QVERIFY(near(calcRz10(ten, 9), (2 + 2 + 1 + 1 + 0) / 5.0 - (0 - 1 - 1 - 2 - 2) / 5.0, 1e-12));
    // The third highest residual is 1 and the third lowest is −1.
    QVERIFY(near(calcR3z(ten, 9), 1 - (-1), 1e-12));

    const TData nine{{0, 1, 2, 3, 4, 5, 6, 7, 8}, {1, 2, 3, 4, 5, 4, 3, 2, 1}};
    // Nine points are below the ten that Rz10 needs, so it gives 0 while Rz still has a value.
    QCOMPARE(calcRz10(nine, 8), 0.0);
    QVERIFY(calcRz(nine, 8) > 0);

    // Two points per sampling length: no third value, so R3z has nothing to average.
    const TData sparse{{0, 1, 2, 3}, {0, 1, 0, 1}};
    // l = 1.5 over 0..3 splits into [0, 1.5] with x 0, 1 and [1.5, 3] with x 2, 3.
    QCOMPARE(calcR3z(sparse, 1.5), 0.0);
}

void TestAmplitudeParams::sparseSamplingLengthsStayFinite()
{
    // l = 2.5 over x from 0 to 10: [0, 2.5] holds three points, [2.5, 5] one, [5, 7.5] none
    // and [7.5, 10] one. One point has no slope of its own: its line is flat through it.
    const TData sparse{{0, 1, 2, 3, 10}, {0, 2, 0, 7, -5}};
    for (const NamedParameter &p : allParameters())
        QVERIFY2(std::isfinite(p.f(sparse, 2.5)), p.name);
    // Residuals 2/3 −4/3 2/3 in the first; the lone points add 0; the empty one is left out.
    QVERIFY(near(calcRz(sparse, 2.5), 2.0 / 3, 1e-12));
    // Ra pools all five points, two of them with residual 0: (8/3)/5 = 8/15.
    QVERIFY(near(calcRa(sparse, 2.5), (2.0 / 3 + 4.0 / 3 + 2.0 / 3) / 5, 1e-12));
    // Points on one x: a flat line at their mean height 4 (Rz 7), then a lone point (Rz 0).
    QVERIFY(near(calcRz(TData{{0, 0, 0, 1}, {1, 3, 8, 9}}, 0.5), 7 / 2.0, 1e-12));
}

// Each row breaks one precondition: no whole sampling length fits, a single point, columns of
// unequal length, a missing height column, or a sampling length that is not positive.
void TestAmplitudeParams::zeroForDegenerateInput_data()
{
    QTest::addColumn<TData>("profile");
    QTest::addColumn<double>("l");

    const TData wave = sampled(100, 1, [](double x) { return std::sin(x); });
    QTest::newRow("shorter than l") << wave << 101.0;
    QTest::newRow("one point") << TData{{0}, {1}} << 1.0;
    TData unequal = wave;
    unequal[1].removeLast();
    QTest::newRow("columns differ") << unequal << 10.0;
    QTest::newRow("one column") << TData{wave[0]} << 10.0;
    QTest::newRow("zero l") << wave << 0.0;
    QTest::newRow("negative l") << wave << -10.0;
}

void TestAmplitudeParams::zeroForDegenerateInput()
{
    QFETCH(TData, profile);
    QFETCH(double, l);
    // Every parameter must return exactly 0 on these rows. Rt ignores l, so on a valid table it
    // still measures the sine and must exceed 1.
    for (const NamedParameter &p : allParameters()) {
        // Rt has no sampling length: a valid profile still has a height.
        if (qstrcmp(p.name, "Rt") == 0 && profile.size() == 2 && profile[0].size() == profile[1].size()
            && profile[0].size() > 1)
            QVERIFY(p.f(profile, l) > 1);
        else
            QVERIFY2(p.f(profile, l) == 0, p.name);
    }
}

ARDENTIX_TEST_MAIN(TestAmplitudeParams)
#include "tst_amplitudeparams.moc"
