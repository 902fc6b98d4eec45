// Where the program's parameters are not computed as ISO 4287 / ISO 13565-2 / ISO 3274 define
// them. Each test computes the standard's value beside the program's on a made-up profile, so
// that the differences the README states stay true of the code.
#include "AmplitudeParams.h"
#include "Constants.h"
#include "DistributionCurves.h"
#include "FilterRoughnessProfileProcessor.h"
#include "MaterialRatioParams.h"
#include "ProfileKind.h"
#include "ProfileTrace.h"
#include "SamplingLengths.h"
#include "TestEnvironment.h"

#include <algorithm>
#include <functional>
#include <cmath>
#include <memory>

using namespace Algos;

namespace {

TData sampled(double length, double step, const std::function<double(double)> &z)
{
    TData profile(2);
    for (int i = 0; i * step <= length + 1e-9; ++i) {
        profile[0].append(i * step);
        profile[1].append(z(i * step));
    }
    return profile;
}

double relativeDifference(double a, double b)
{
    return std::abs(a - b) / std::max(std::abs(a), std::abs(b));
}

} // namespace

class TestIsoDeviations : public QObject
{
    Q_OBJECT

private slots:
    // ISO 4287 takes heights about the mean line of the λc filter, which for the roughness
    // profile is z = 0. The program fits a least-squares line to each sampling length and
    // takes heights about it, which removes what of a wave near λc looks like a slope.
    void eachSamplingLengthHasItsOwnMeanLine()
    {
        const double cutoff = 800;
        ProfileTrace trace;
        trace.filter = cutoff;
        trace.tool_head_radius = 0;
        // Roughness of 40 µm, and a wave at the cut-off, which the filter passes by half.
        trace.setRawData(sampled(8 * cutoff, 0.5, [&](double x) {
            return std::sin(2 * M_PI * x / 40) + 2 * std::sin(2 * M_PI * x / cutoff);
        }));
        const TData &roughness = trace.filteredProfile(cutoff, ROUGHNESS, 0);
        QVERIFY(roughness.size() == 2 && roughness[0].size() > 1000);

        // The standard's values over the same sampling lengths, about z = 0.
        const QVector<TData> lengths = splitIntoSamplingLengths(roughness, cutoff);
        QCOMPARE(lengths.size(), 5);
        double sumAbs = 0;
        int points = 0;
        double rz = 0;
        for (const TData &part : lengths) {
            for (double z : part[1])
                sumAbs += std::abs(z);
            points += part[1].size();
            const auto [low, high] = std::minmax_element(part[1].cbegin(), part[1].cend());
            rz += *high - *low;
        }
        const double isoRa = sumAbs / points;
        const double isoRz = rz / lengths.size();

        const double ra = calcRa(roughness, cutoff);
        const double rz5 = calcRz(roughness, cutoff);
        qInfo("Ra %.4f µm (about one line per sampling length) against %.4f µm (about the filter's mean line)",
              ra, isoRa);
        qInfo("Rz %.4f µm against %.4f µm", rz5, isoRz);
        QVERIFY2(isoRa - ra > 0.05 * isoRa, "the per-length mean lines should take out part of the long wave");
        QVERIFY(isoRz - rz5 > 0.05 * isoRz);

        // Without a wave near the cut-off the two agree: the difference is the mean lines'.
        const TData fine = sampled(5 * cutoff, 0.5, [](double x) { return std::sin(2 * M_PI * x / 40); });
        double fineAbs = 0;
        for (double z : fine[1])
            fineAbs += std::abs(z);
        QVERIFY(relativeDifference(calcRa(fine, cutoff), fineAbs / fine[1].size()) < 0.005);
    }

    // ISO 13565-2: Rpk and Rvk are the heights of the triangles with the areas of the peaks
    // above and of the valleys below the core (2·A1/Mr1, 2·A2/(100 − Mr2)). The program takes
    // the bearing curve's top and bottom rows: the highest peak (less one row, 1 % of the
    // height range) above the core and the deepest valley below it.
    void rpkAndRvkAreExtremesBeyondTheCore()
    {
        // A plateau with one narrow high peak and one narrow deep valley per 400 µm.
        const TData profile = sampled(4000, 0.5, [](double x) {
            const double u = std::fmod(x, 400);
            double z = 0.3 * std::sin(2 * M_PI * x / 20);
            if (u > 100 && u < 104)
                z += 3 * std::sin(M_PI * (u - 100) / 4);
            if (u > 300 && u < 306)
                z -= 4 * std::sin(M_PI * (u - 300) / 6);
            return z;
        });
        const auto [low, high] = std::minmax_element(profile[1].cbegin(), profile[1].cend());
        const double zmin = *low;
        const double zmax = *high;

        const TData curve = bearingCurve(profile);
        const RMS core = fitCoreLine(curve);
        QVERIFY(core.isValid());
        const double upper = core.value(0);
        const double lower = core.value(100);

        // The areas of ISO 13565-2 from the heights themselves: the area between the
        // material-ratio curve and a level is 100 % times the mean excess over it.
        const int n = profile[1].size();
        double peakArea = 0, valleyArea = 0;
        int above = 0, below = 0;
        for (double z : profile[1]) {
            if (z > upper) {
                peakArea += (z - upper) * 100.0 / n;
                ++above;
            }
            if (z < lower) {
                valleyArea += (lower - z) * 100.0 / n;
                ++below;
            }
        }
        const double mr1 = 100.0 * above / n;
        const double mr2 = 100.0 - 100.0 * below / n;
        const double isoRpk = 2 * peakArea / mr1;
        const double isoRvk = 2 * valleyArea / (100 - mr2);

        const double rpk = calcRpk(curve);
        const double rvk = calcRvk(curve);
        qInfo("Rpk %.3f µm against the equal-area %.3f µm; Rvk %.3f µm against %.3f µm", rpk, isoRpk, rvk, isoRvk);

        const double range = zmax - zmin;
        // The program's values are the extremes beyond the core line.
        QVERIFY(std::abs(rpk - (zmax - upper)) <= 0.011 * range);
        QVERIFY(std::abs(rvk - (lower - zmin)) <= 1e-3 * range);
        // And they are far from the standard's on such a profile, either way: a triangle of
        // equal area may be up to twice as high as the extreme.
        QVERIFY(relativeDifference(rpk, isoRpk) > 0.2);
        QVERIFY(relativeDifference(rvk, isoRvk) > 0.2);
    }

    // ISO 3274 gives λs 2.5 µm for λc 0.08, 0.25 and 0.8 mm, 8 µm for 2.5 mm and 25 µm for
    // 8 mm. The program takes λc/300 except at 80 µm (λc/30) and 250 µm (2.5 µm).
    void shortCutoffFollowsTheProgramsRule_data()
    {
        QTest::addColumn<double>("cutoff");
        QTest::addColumn<double>("iso");
        QTest::addColumn<double>("program");
        QTest::newRow("0.08 mm") << 80.0 << 2.5 << 8.0 / 3.0;
        QTest::newRow("0.25 mm") << 250.0 << 2.5 << 2.5;
        QTest::newRow("0.8 mm") << 800.0 << 2.5 << 800.0 / 300.0;
        QTest::newRow("2.5 mm") << 2500.0 << 8.0 << 2500.0 / 300.0;
        QTest::newRow("8 mm") << 8000.0 << 25.0 << 8000.0 / 300.0;
    }
    void shortCutoffFollowsTheProgramsRule()
    {
        QFETCH(double, cutoff);
        QFETCH(double, iso);
        QFETCH(double, program);
        QVERIFY(filterCutoffs.contains(cutoff));
        const double shortCutoff = FilterRoughnessProfileProcessor::shortCutoffFor(cutoff);
        QVERIFY(std::abs(shortCutoff - program) < 1e-12);
        if (cutoff == 250)
            QCOMPARE(shortCutoff, iso);
        else
            QVERIFY(relativeDifference(shortCutoff, iso) > 0.03);
    }
};

ARDENTIX_TEST_MAIN(TestIsoDeviations)
#include "tst_isodeviations.moc"
