#include "MaterialRatioParams.h"

#include "LineSums.h"
#include "SamplingLengths.h"

#include <cmath>
#include <limits>

namespace Algos {

namespace {

constexpr double coreSpan = 40; // percent of material ratio

// Material length and traced length of each sampling length with at least three points,
// summed by add(materialLength, tracedLength), then divided by all sampling lengths.
template <class Add>
double meanOverSamplingLengths(const TData &profile, double l, double level, Add add)
{
    if (profile.isEmpty())
        return 0;
    const QVector<TData> parts = splitIntoSamplingLengths(profile, l);
    if (parts.isEmpty())
        return 0;
    double sum = 0;
    for (const TData &part : parts) {
        if (part[0].size() >= 3)
            sum += add(materialLength(part, level), part[0].last() - part[0].first());
    }
    return sum / parts.size();
}

// The curve's core line, or nothing when the curve is too short or has no core line.
struct Core
{
    bool valid = false;
    double atFirst = 0; // core line level at the first ratio
    double atLast = 0;  // and at the last

    explicit Core(const TData &curve)
    {
        if (curve.size() < 2 || curve[0].size() < 2 || curve[1].size() != curve[0].size())
            return;
        const RMS line = fitCoreLine(curve);
        if (!line.isValid())
            return;
        atFirst = line.value(curve[0].first());
        atLast = line.value(curve[0].last());
        valid = std::isfinite(atFirst) && std::isfinite(atLast);
    }
};

// Ratio of the first row whose level is at or below level; 0 when none.
double firstRatioAtOrBelow(const TData &curve, double level)
{
    for (int k = 0; k < curve[1].size(); ++k) {
        if (curve[1][k] <= level)
            return curve[0][k];
    }
    return 0;
}

} // namespace

double materialLength(const TData &profile, double level)
{
    if (profile.size() < 2 || profile[0].size() < 2)
        return 0;
    const QVector<double> &x = profile[0];
    const QVector<double> &z = profile[1];
    const int n = std::min(x.size(), z.size());
    double sum = 0;
    bool inside = false;
    double opened = 0;
    for (int i = 0; i < n; ++i) {
        if (!inside && z[i] > level) {
            inside = true;
            opened = x[i];
        } else if (inside && z[i] < level) {
            inside = false;
            sum += x[i] - opened;
        }
    }
    // A profile ending above the level carries material up to its last point.
    if (inside)
        sum += x[n - 1] - opened;
    return sum;
}

double calcDp(const TData &histogram, double level)
{
    if (histogram.size() < 2 || histogram[0].size() != histogram[1].size() || histogram[0].size() < 2)
        return 0;
    for (int k = 0; k < histogram[0].size(); ++k) {
        if (histogram[0][k] > level)
            return histogram[1][k];
    }
    return 0;
}

double calcEtaP(const TData &profile, double l, double level)
{
    return meanOverSamplingLengths(profile, l, level, [](double length, double) { return length; });
}

double calcTp(const TData &profile, double l, double level)
{
    return meanOverSamplingLengths(profile, l, level, [](double length, double traced) {
        // Points stacked on one x trace no length: no ratio to take.
        return traced > 0 ? 100 * length / traced : 0;
    });
}

RMS fitCoreLine(const TData &curve)
{
    RMS best;
    if (curve.size() < 2 || curve[0].isEmpty())
        return best;
    const QVector<double> &ratio = curve[0];
    const QVector<double> &level = curve[1];
    const int n = std::min(ratio.size(), level.size());

    // For every first row, the shortest run from it that spans the core width. The least
    // gradient, not the level at 0 %, picks the line: a constant added to every height
    // must move the core line, not choose another one.
    double leastGradient = std::numeric_limits<double>::max();
    int first = 0;
    for (int last = 0; last < n; ++last) {
        while (first < last && ratio[last] - ratio[first] >= coreSpan) {
            LineSums sums;
            for (int k = first; k <= last; ++k)
                sums.add(ratio[k], level[k]);
            const double slope = sums.slope();
            if (std::abs(slope) < leastGradient) {
                leastGradient = std::abs(slope);
                best = RMS(QVector<double>{sums.intercept(slope), slope});
            }
            ++first;
        }
    }
    return best;
}

double calcRk(const TData &curve)
{
    const Core core(curve);
    return core.valid ? core.atFirst - core.atLast : 0;
}

double calcRpk(const TData &curve)
{
    const Core core(curve);
    return core.valid ? curve[1].first() - core.atFirst : 0;
}

double calcRvk(const TData &curve)
{
    const Core core(curve);
    return core.valid ? core.atLast - curve[1].last() : 0;
}

double calcMr1(const TData &curve)
{
    const Core core(curve);
    return core.valid ? firstRatioAtOrBelow(curve, core.atFirst) : 0;
}

double calcMr2(const TData &curve)
{
    const Core core(curve);
    return core.valid ? firstRatioAtOrBelow(curve, core.atLast) : 0;
}

} // namespace Algos
