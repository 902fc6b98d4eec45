/*
 * Tests Algos::gaussFilter and the steps it exposes. A finite long cutoff with a short cutoff
 * gives roughness, a band-pass. A long cutoff of DBL_MAX gives the mean line, a low-pass at the
 * short cutoff. composedFilter rebuilds the filter from the public steps in order and must match
 * it to 1e-10: resample onto a power-of-two grid, remove the line, transform, weight each bin,
 * transform back, add the line back scaled by lineGain, interpolate at the input x, and trim the
 * ends. The other tests check transmission of sines, straight lines, tilt, trimming, invalid
 * input, and each step on its own.
 */
#include "DistributionCurves.h"
#include "GaussFilter.h"
#include "MaterialRatioParams.h"
#include "TestEnvironment.h"

#include <cfloat>
#include <cmath>

using Algos::Complex;
using Algos::Spectrum;

namespace {

const double pi = 3.141592653589793;

// n evenly spaced points over [x0, x0 + length] with z = amplitude · sin(2πx / wavelength).
TData sineProfile(int n, double x0, double length, double wavelength, double amplitude = 1)
{
    // The first point is at x0 and the last at x0 + length, with the phase zero at x0. n must be
    // at least 2.
    TData t(2);
    for (int i = 0; i < n; ++i) {
        const double x = x0 + length * i / (n - 1);
        t[0].append(x);
        t[1].append(amplitude * std::sin(2 * pi * (x - x0) / wavelength));
    }
    return t;
}

// Standard deviation of z over the points with from <= x < to.
double spread(const TData &t, double from, double to)
{
    // Population standard deviation. A window holding no point divides by zero.
    double sum = 0, sum2 = 0;
    int count = 0;
    for (int i = 0; i < t[0].size(); ++i) {
        if (t[0][i] < from || t[0][i] >= to)
            continue;
        sum += t[1][i];
        sum2 += t[1][i] * t[1][i];
        ++count;
    }
    const double mean = sum / count;
    return std::sqrt(sum2 / count - mean * mean);
}

// Amplitude passed by the filter: a whole number of periods in the middle of the trace,
// at least one cut-off away from either end.
double transmission(const TData &in, const TData &out, double wavelength, double cutoff)
{
    const double first = in[0].first();
    const double last = in[0].last();
    const double mid = (first + last) / 2;
    // Only whole periods fit, so the standard deviation of a sine there is its amplitude over √2,
    // whatever its phase. For a length of 9600, a cutoff of 800 and a wavelength of 800: (9600 −
    // 1600)/800 = 10 periods, centred on the middle.
    const int periods = int((last - first - 2 * cutoff) / wavelength);
    const double from = mid - periods * wavelength / 2;
    const double to = mid + periods * wavelength / 2;
    return spread(out, from, to) / spread(in, from, to);
}

// The filter composed step by step from the public pieces: the whole spectrum of the
// resampled heights less their line, bins i and N - i weighted at the wavelength N·dx / i.
TData composedFilter(const TData &profile, double longCutoff, double shortCutoff)
{
    TData r = Algos::resampleToPowerOfTwo(profile);
    const int n = r[0].size();
    // removeLine works on the heights in place and returns the line, which is added back after the
    // inverse transform.
    const Algos::GridLine line = Algos::removeLine(r[1].data(), n);
    const double gain = Algos::lineGain(longCutoff, shortCutoff);
    Spectrum s(n);
    for (int i = 0; i < n; ++i)
        s[i] = Complex(r[1][i], 0);
    Algos::forwardFft(s);
    const double first = profile[0].first();
    const double dx = (profile[0].last() - first) / (n - 1);
    // Bin 0 gets Algos::meanWavelength. Every other bin gets its wavelength below.
    QVector<double> wavelengths(n, Algos::meanWavelength);
    // Bins i and n − i share the wavelength n·dx/i. For n = 1024 and dx = 1, bins 1 and 1023 get
    // 1024, and bin 512 gets 2.
    for (int i = 1; i <= n / 2; ++i)
        wavelengths[i] = wavelengths[n - i] = n * dx / i;
    Algos::applyGaussianWeights(s, wavelengths, longCutoff, shortCutoff);
    Algos::inverseFft(s);
    TData t(2);
    for (int j = 0; j < n; ++j) {
        t[0].append(dx * j + first);
        t[1].append(s[j].real() + gain * line.at(j));
    }
    const TData u = Algos::interpolate(t, profile[0]);
    // Half the cutoff is trimmed from each end. For the low-pass the short cutoff is used, because
    // the long one is DBL_MAX.
    return Algos::trimEdges(u, longCutoff == DBL_MAX ? shortCutoff : longCutoff);
}

// The profile with slope · (x - origin) added to its heights.
TData tilted(TData profile, double slope, double origin)
{
    // Takes the profile by value and returns the tilted copy.
    for (int i = 0; i < profile[0].size(); ++i)
        profile[1][i] += slope * (profile[0][i] - origin);
    return profile;
}

// Largest |a - b| of two tables of the same x.
double largestDifference(const TData &a, const TData &b)
{
    // Tables of a different shape or with different x return infinity, so any bound on the result
    // fails.
    if (a.size() != 2 || b.size() != 2 || a[0] != b[0])
        return qInf();
    double worst = 0;
    for (int i = 0; i < a[1].size(); ++i)
        worst = std::max(worst, std::fabs(a[1][i] - b[1][i]));
    return worst;
}

// A direct O(n²) sum with the exponent's sign positive and no scaling, as forwardFft is expected
// to compute.
Spectrum naiveDft(const Spectrum &in)
{
    const int n = in.size();
    Spectrum out(n);
    for (int k = 0; k < n; ++k) {
        Complex sum;
        for (int j = 0; j < n; ++j)
            sum += in[j] * std::polar(1.0, 2 * pi * k * j / n);
        out[k] = sum;
    }
    return out;
}

} // namespace

class TestGaussFilter : public QObject
{
    Q_OBJECT
private slots:
    void filterMeetsGaussianTransmission_data();
    void filterMeetsGaussianTransmission();
    void filterEqualsComposedSteps_data();
    void filterEqualsComposedSteps();
    void filterPassesLineWhole_data();
    void filterPassesLineWhole();
    void coreRoughnessDoesNotChangeWithTilt();
    void filteredPointsKeepTheirPhase();
    void resamplesToNextPowerOfTwo_data();
    void resamplesToNextPowerOfTwo();
    void threeColumnsOrInvalidGiveEmpty();
    void bandPassKeepsInputXInsideHalfCutoff();
    void lowPassKeepsConstantAndTrimsHalfShortCutoff();
    void profileShorterThanCutoffIsNotTrimmed();
    void twoPointProfileIsItsOwnMeanLine();
    void fftMatchesDiscreteTransform();
    void bitReversalOrder();
    void gaussianWeights_data();
    void gaussianWeights();
    void interpolateEnds();
    void trimEdgesKeepsBothEnds();
};

void TestGaussFilter::filterMeetsGaussianTransmission_data()
{
    QTest::addColumn<int>("points");
    QTest::addColumn<bool>("roughness"); // band-pass λs..λc, else mean line (low-pass at λc)
    QTest::addColumn<double>("wavelengthInCutoffs");
    QTest::addColumn<double>("low");
    QTest::addColumn<double>("high");

    for (int points : {9600, 8192}) { // resampled, and already a power of two
        const QByteArray n = QByteArray::number(points);
        // The band bounds require about 50 % at the cutoff for the mean line and for roughness
        // alike.
        QTest::newRow("mean line at λc, " + n) << points << false << 1.0 << 0.49 << 0.51;
        QTest::newRow("mean line at λc/2, " + n) << points << false << 0.5 << 0.0575 << 0.0675;
        QTest::newRow("mean line at 2λc, " + n) << points << false << 2.0 << 0.831 << 0.851;
        QTest::newRow("roughness at λc, " + n) << points << true << 1.0 << 0.49 << 0.51;
        QTest::newRow("roughness at λc/10, " + n) << points << true << 0.1 << 0.99 << 1.001;
    }
}

void TestGaussFilter::filterMeetsGaussianTransmission()
{
    QFETCH(int, points);
    QFETCH(bool, roughness);
    QFETCH(double, wavelengthInCutoffs);
    QFETCH(double, low);
    QFETCH(double, high);

    const double cutoff = 800;
    const double wavelength = cutoff * wavelengthInCutoffs;
    const TData in = sineProfile(points, 137.5, 12 * cutoff, wavelength, 3.0);
    const TData out = roughness ? Algos::gaussFilter(in, cutoff, cutoff / 300)
                                : Algos::gaussFilter(in, DBL_MAX, cutoff);
    QCOMPARE(out.size(), 2);
    const double passed = transmission(in, out, wavelength, cutoff);
    QVERIFY2(passed >= low && passed <= high, qPrintable(QString::number(passed, 'g', 6)));

    // On a slope, up to the ends: the same roughness, the same mean line plus the slope.
    const double rise = 40;
    // The tilt adds a line, which must pass whole into the mean line. Roughness must stay as
    // before and the mean line must carry the same ramp, both to 1e-9 of the rise.
    const double slope = rise / (in[0].last() - in[0].first());
    const TData onSlope = tilted(in, slope, in[0].first());
    const TData tiltedOut = roughness ? Algos::gaussFilter(onSlope, cutoff, cutoff / 300)
                                      : Algos::gaussFilter(onSlope, DBL_MAX, cutoff);
    const TData expected = roughness ? out : tilted(out, slope, in[0].first());
    const double worst = largestDifference(tiltedOut, expected);
    QVERIFY2(worst < 1e-9 * rise, qPrintable(QString::number(worst, 'g', 6)));
}

void TestGaussFilter::filterEqualsComposedSteps_data()
{
    QTest::addColumn<int>("points");
    QTest::addColumn<double>("longCutoff");
    QTest::addColumn<double>("shortCutoff");
    // Sizes around the powers of two, up to transforms with long passes.
    for (int points : {2, 3, 4, 5, 17, 100, 1000, 4097, 9000, 40000}) {
        const QByteArray n = QByteArray::number(points);
        QTest::newRow("band-pass, " + n) << points << 250.0 << 2.5;
        QTest::newRow("low-pass, " + n) << points << DBL_MAX << 25.0;
    }
}

void TestGaussFilter::filterEqualsComposedSteps()
{
    QFETCH(int, points);
    QFETCH(double, longCutoff);
    QFETCH(double, shortCutoff);
    TData t(2);
    for (int i = 0; i < points; ++i) {
        // The jitter changes by at most 0.4 between neighbours, less than the 0.7 step, so x still
        // rises strictly.
        t[0].append(-30 + 0.7 * i + 0.2 * std::sin(i * 1.7));
        t[1].append(std::sin(i * 0.05) + 0.3 * std::cos(i * 0.9) + 0.01 * (i % 7));
    }
    const TData fast = Algos::gaussFilter(t, longCutoff, shortCutoff);
    const TData composed = composedFilter(t, longCutoff, shortCutoff);
    QCOMPARE(fast.size(), 2);
    // An exact comparison: both paths must keep the same input x values.
    QCOMPARE(fast[0], composed[0]);
    QCOMPARE(fast[1].size(), composed[1].size());
    for (int i = 0; i < fast[1].size(); ++i)
        QVERIFY2(std::fabs(fast[1][i] - composed[1][i]) < 1e-10,
                 qPrintable(QStringLiteral("%1: %2 vs %3").arg(i).arg(fast[1][i]).arg(composed[1][i])));
}

void TestGaussFilter::filterPassesLineWhole_data()
{
    QTest::addColumn<int>("points");
    QTest::addColumn<double>("step");
    QTest::addColumn<double>("cutoff");
    QTest::addColumn<double>("rise");
    // rise sets the tolerance in the test below, so every case is held to the same relative
    // accuracy.
    QTest::newRow("5301 at 0.8, λc 800") << 5301 << 0.8 << 800.0 << 1.0;
    QTest::newRow("5301 at 0.8, λc 250") << 5301 << 0.8 << 250.0 << 1.0;
    QTest::newRow("4096 at 0.5, λc 80") << 4096 << 0.5 << 80.0 << -3.0;
    QTest::newRow("10000 at 1.05, λc 800") << 10000 << 1.05 << 800.0 << 315.0;
    QTest::newRow("40000 at 0.2, λc 2500") << 40000 << 0.2 << 2500.0 << 12.0;
    // About 3000 µm long, shorter than the 8000 cutoff, so nothing is trimmed.
    QTest::newRow("1500 at 2, λc 8000, not trimmed") << 1500 << 2.0 << 8000.0 << 0.5;
}

// A straight line is an infinite wavelength: no roughness at all, and a mean line that is
// the line itself, up to the first and last kept points.
void TestGaussFilter::filterPassesLineWhole()
{
    QFETCH(int, points);
    QFETCH(double, step);
    QFETCH(double, cutoff);
    QFETCH(double, rise);
    TData line(2);
    for (int i = 0; i < points; ++i) {
        line[0].append(-2000 + step * i);
        line[1].append(250 + rise * i / (points - 1));
    }
    const TData roughness = Algos::gaussFilter(line, cutoff, cutoff / 300);
    QCOMPARE(roughness.size(), 2);
    QVERIFY(!roughness[0].isEmpty());
    double worst = 0;
    for (double z : roughness[1])
        worst = std::max(worst, std::fabs(z));
    QVERIFY2(worst < 1e-9 * std::fabs(rise), qPrintable(QString::number(worst, 'g', 6)));

    const TData meanLine = Algos::gaussFilter(line, DBL_MAX, cutoff);
    // The mean line is compared with the line interpolated at the x values that the filter kept.
    const double error = largestDifference(meanLine, Algos::interpolate(line, meanLine[0]));
    QVERIFY2(error < 1e-9 * std::fabs(rise), qPrintable(QString::number(error, 'g', 6)));
}

void TestGaussFilter::coreRoughnessDoesNotChangeWithTilt()
{
    // A skewed surface: sharp valleys under a gentle wave, 0.8 µm apart over 4 mm.
    TData level(2);
    for (int i = 0; i < 5001; ++i) {
        const double x = 0.8 * i;
        level[0].append(x);
        level[1].append(0.6 * std::sin(x / 23.0) + 0.25 * std::cos(x / 7.3)
                        - 1.5 * std::pow(std::fabs(std::sin(x / 41.0)), 12));
    }
    const double rk = Algos::calcRk(Algos::bearingCurve(Algos::gaussFilter(level, 800, 2.5)));
    QVERIFY(rk > 0.5);
    for (double slopePerMm : {1.0, 2.0, -5.0}) {
        // The slope is given per mm and x is in µm, hence the division by 1000.
        const TData profile = tilted(level, slopePerMm / 1000, 0);
        const double tiltedRk = Algos::calcRk(Algos::bearingCurve(Algos::gaussFilter(profile, 800, 2.5)));
        QVERIFY2(std::fabs(tiltedRk - rk) < 1e-9 * rk,
                 qPrintable(QStringLiteral("%1 µm/mm: %2 vs %3").arg(slopePerMm).arg(tiltedRk, 0, 'g', 12).arg(rk, 0, 'g', 12)));
    }
}

void TestGaussFilter::filteredPointsKeepTheirPhase()
{
    // Coarse sampling (10 points a period): heights placed on a grid of the wrong spacing
    // drift out of phase along the trace.
    const double wavelength = 100;
    // A step of 10 over a period of 100, with exactly 1024 points, so no resampling is involved.
    const TData in = sineProfile(1024, 40, 10230, wavelength);
    const TData out = Algos::gaussFilter(in, 800, 2.5);
    const double alpha = Algos::gaussAlpha;
    // A sine's expected gain through the band-pass: the low-pass weight at the short cutoff minus
    // the one at the long cutoff.
    const double passed = std::exp(-pi * std::pow(alpha * 2.5 / wavelength, 2))
                          - std::exp(-pi * std::pow(alpha * 800 / wavelength, 2));
    double worst = 0;
    for (int i = 0, j = 0; i < out[0].size(); ++i) {
        // Output x are the input's own values, so the search stops at the same point.
        while (in[0][j] != out[0][i])
            ++j;
        if (out[0][i] >= in[0].first() + 800 && out[0][i] <= in[0].last() - 800)
            worst = std::max(worst, std::fabs(out[1][i] - passed * in[1][j]));
    }
    QVERIFY2(worst < 0.01, qPrintable(QString::number(worst, 'g', 6)));
}

void TestGaussFilter::resamplesToNextPowerOfTwo_data()
{
    QTest::addColumn<int>("points");
    QTest::addColumn<int>("bins");
    QTest::newRow("1024 stays") << 1024 << 1024;
    QTest::newRow("1000 to 1024") << 1000 << 1024;
    QTest::newRow("1025 to 2048") << 1025 << 2048;
    QTest::newRow("3 to 4") << 3 << 4;
}

void TestGaussFilter::resamplesToNextPowerOfTwo()
{
    QFETCH(int, points);
    QFETCH(int, bins);
    TData t(2);
    for (int i = 0; i < points; ++i) {
        // The heights are 2·x, so linear interpolation on the new grid must reproduce 2·x to
        // within 1e-9.
        t[0].append(10 + i * i * 0.001); // uneven on purpose
        t[1].append(2.0 * t[0].last());
    }
    const TData r = Algos::resampleToPowerOfTwo(t);
    QCOMPARE(r.size(), 2);
    QCOMPARE(r[0].size(), bins);
    QCOMPARE(r[0].first(), t[0].first());
    QCOMPARE(r[0].last(), t[0].last());
    if (bins == points) {
        // A power-of-two input is returned unchanged.
        QCOMPARE(r, t);
        return;
    }
    const double step = (t[0].last() - t[0].first()) / (bins - 1);
    for (int i = 0; i < bins; ++i) {
        // The grid spans the same first and last x in equal steps.
        QCOMPARE(r[0][i], step * i + t[0].first());
        QVERIFY(std::fabs(r[1][i] - 2.0 * r[0][i]) < 1e-9);
    }
}

void TestGaussFilter::threeColumnsOrInvalidGiveEmpty()
{
    TData three = sineProfile(100, 0, 1000, 100);
    three.append(QVector<double>(100, 7.0));
    // A third column, a single point, columns of unequal length and an empty table all give an
    // empty result.
    QVERIFY(Algos::gaussFilter(three, 800, 2.5).isEmpty());
    QVERIFY(Algos::resampleToPowerOfTwo(three).isEmpty());

    TData onePoint{{1.0}, {2.0}};
    QVERIFY(Algos::gaussFilter(onePoint, 800, 2.5).isEmpty());
    TData uneven{{1, 2, 3}, {1, 2}};
    QVERIFY(Algos::gaussFilter(uneven, 800, 2.5).isEmpty());
    QVERIFY(Algos::gaussFilter(TData(), 800, 2.5).isEmpty());
}

void TestGaussFilter::bandPassKeepsInputXInsideHalfCutoff()
{
    // Uneven x: the kept points must be the input's own x values, not the filter's grid.
    TData t(2);
    for (int i = 0; i < 3000; ++i) {
        t[0].append(5 + i + 0.3 * std::sin(i * 0.7));
        t[1].append(std::sin(i * 0.05));
    }
    const TData out = Algos::gaussFilter(t, 800, 2.5);
    QVector<double> expected;
    // Kept points lie within half the long cutoff (400) of either end, both bounds included.
    for (double x : t[0])
        if (x >= t[0].first() + 400 && x <= t[0].last() - 400)
            expected.append(x);
    QCOMPARE(out.size(), 2);
    QCOMPARE(out[0], expected);
    QCOMPARE(out[1].size(), expected.size());
}

void TestGaussFilter::lowPassKeepsConstantAndTrimsHalfShortCutoff()
{
    TData t(2);
    for (int i = 0; i <= 1000; ++i) {
        t[0].append(i * 0.5);
        t[1].append(-3.25);
    }
    const TData out = Algos::gaussFilter(t, DBL_MAX, 100);
    QCOMPARE(out.size(), 2);
    // Half of the short cutoff, 50, is trimmed from each end of 0..500, leaving 801 points at a
    // step of 0.5.
    QCOMPARE(out[0].first(), 50.0);
    QCOMPARE(out[0].last(), 450.0);
    QCOMPARE(out[0].size(), 801);
    for (double z : out[1])
        QVERIFY(std::fabs(z + 3.25) < 1e-9);
}

void TestGaussFilter::profileShorterThanCutoffIsNotTrimmed()
{
    // The profile is 600 long against a cutoff of 800.
    const TData in = sineProfile(300, 0, 600, 50);
    const TData out = Algos::gaussFilter(in, 800, 2.5);
    QCOMPARE(out.size(), 2);
    QCOMPARE(out[0], in[0]);
    QCOMPARE(out[1].size(), in[1].size());
}

void TestGaussFilter::twoPointProfileIsItsOwnMeanLine()
{
    // Two points are a straight line: the low-pass passes it, the band-pass leaves nothing.
    const TData in{{0, 10}, {1, 5}};
    const TData meanLine = Algos::gaussFilter(in, DBL_MAX, 1000);
    QCOMPARE(meanLine.size(), 2);
    QCOMPARE(meanLine[0], in[0]);
    // The low-pass returns both heights as they are.
    QVERIFY(std::fabs(meanLine[1][0] - 1) < 1e-9);
    QVERIFY(std::fabs(meanLine[1][1] - 5) < 1e-9);
    const TData roughness = Algos::gaussFilter(in, 800, 2.5);
    QCOMPARE(roughness[0], in[0]);
    QVERIFY(std::fabs(roughness[1][0]) < 1e-9 && std::fabs(roughness[1][1]) < 1e-9);
}

void TestGaussFilter::fftMatchesDiscreteTransform()
{
    // n = 1 checks the trivial transform. The tolerances grow with n.
    for (int n : {1, 2, 4, 8, 64, 1024}) {
        Spectrum s(n);
        for (int i = 0; i < n; ++i)
            s[i] = Complex(std::cos(i * 1.3) + 0.1 * i, std::sin(i * 0.4));
        const Spectrum original = s;
        const Spectrum expected = naiveDft(s);
        Algos::forwardFft(s);
        for (int k = 0; k < n; ++k)
            QVERIFY2(std::abs(s[k] - expected[k]) < 1e-9 * n, qPrintable(QString::number(n)));
        Algos::inverseFft(s);
        for (int k = 0; k < n; ++k)
            QVERIFY(std::abs(s[k] - original[k]) < 1e-12 * n);
    }
    // Longer transforms, a few bins against their sums.
    for (int n : {4096, 8192, 32768}) {
        Spectrum s(n);
        for (int i = 0; i < n; ++i)
            s[i] = Complex(std::cos(i * 1.3) + 0.001 * i, std::sin(i * 0.4));
        const Spectrum original = s;
        Algos::forwardFft(s);
        // The checked bins include the edges 0, n/2 and n − 1.
        for (int k : {0, 1, 7, n / 4 + 3, n / 2, n - 1}) {
            Complex sum;
            for (int j = 0; j < n; ++j)
                sum += original[j] * std::polar(1.0, 2 * pi * double(k) * j / n);
            QVERIFY2(std::abs(s[k] - sum) < 1e-9 * n, qPrintable(QString::number(n)));
        }
        Algos::inverseFft(s);
        for (int k = 0; k < n; ++k)
            QVERIFY(std::abs(s[k] - original[k]) < 1e-12 * n);
    }
}

void TestGaussFilter::bitReversalOrder()
{
    Spectrum s;
    for (int i = 0; i < 8; ++i)
        s.append(Complex(i, -i));
    Algos::bitReversePermute(s);
    // Indices with their three bits reversed: 1 = 001 becomes 100 = 4, 3 = 011 becomes 110 = 6.
    const int order[] = {0, 4, 2, 6, 1, 5, 3, 7};
    for (int i = 0; i < 8; ++i)
        QCOMPARE(s[i], Complex(order[i], -order[i]));
}

void TestGaussFilter::gaussianWeights_data()
{
    QTest::addColumn<double>("wavelength");
    QTest::addColumn<double>("longCutoff");
    QTest::addColumn<double>("shortCutoff");
    QTest::addColumn<double>("weight");
    // The expected weight is exp(−alpha2·(λs/λ)²) − exp(−alpha2·(λc/λ)²). A short cutoff of 0
    // makes the first term 1; a long cutoff of DBL_MAX makes the second 0.
    const double alpha2 = pi * Algos::gaussAlpha * Algos::gaussAlpha;
    QTest::newRow("high-pass at λc") << 800.0 << 800.0 << 0.0 << 1 - std::exp(-alpha2);
    QTest::newRow("low-pass at λs") << 100.0 << DBL_MAX << 100.0 << std::exp(-alpha2);
    // Waviness takes a short cut-off above the long one: the weight stays positive.
    QTest::newRow("short above long") << 800.0 << 800.0 << 1600.0 << std::exp(-alpha2)
                                         - std::exp(-4 * alpha2);
    // An infinite wavelength makes both terms 1, so the weight is 0.
    QTest::newRow("infinite wavelength") << qInf() << 800.0 << 2.5 << 0.0;
}

void TestGaussFilter::gaussianWeights()
{
    QFETCH(double, wavelength);
    QFETCH(double, longCutoff);
    QFETCH(double, shortCutoff);
    QFETCH(double, weight);
    Spectrum s{Complex(2, -4)};
    // A single bin, so the same weight must scale the real and imaginary parts alike.
    Algos::applyGaussianWeights(s, {wavelength}, longCutoff, shortCutoff);
    QVERIFY(std::fabs(s[0].real() - 2 * weight) < 1e-12);
    QVERIFY(std::fabs(s[0].imag() + 4 * weight) < 1e-12);
}

void TestGaussFilter::interpolateEnds()
{
    const TData profile{{0, 10, 20}, {1, 3, 4}};
    // At −5 the result 0 lies on the first segment extended. Past 20 the last height, 4, is held.
    const TData r = Algos::interpolate(profile, {-5, 0, 5, 20, 25, 100});
    QCOMPARE(r[0], QVector<double>({-5, 0, 5, 20, 25, 100}));
    QCOMPARE(r[1], QVector<double>({0, 1, 2, 4, 4, 4}));
    // A single point gives its height at every x.
    const TData single = Algos::interpolate({{3}, {7}}, {0, 3, 9});
    QCOMPARE(single[1], QVector<double>({7, 7, 7}));
}

void TestGaussFilter::trimEdgesKeepsBothEnds()
{
    TData t{{0, 1, 2, 3, 4, 5, 6}, {10, 11, 12, 13, 14, 15, 16}, {7, 7, 7, 7, 7, 7, 7}};
    // A cutoff of 2 trims half, 1, from each end, and only the first two columns are returned.
    const TData trimmed = Algos::trimEdges(t, 2);
    QCOMPARE(trimmed.size(), 2); // the third column does not follow
    QCOMPARE(trimmed[0], QVector<double>({1, 2, 3, 4, 5}));
    QCOMPARE(trimmed[1], QVector<double>({11, 12, 13, 14, 15}));
    // When the profile is no longer than the cutoff, it is returned whole, third column included.
    QCOMPARE(Algos::trimEdges(t, 6), t); // as long as the profile
    QCOMPARE(Algos::trimEdges(t, 7), t); // longer than the profile
}

ARDENTIX_TEST_MAIN(TestGaussFilter)
#include "tst_gaussfilter.moc"
