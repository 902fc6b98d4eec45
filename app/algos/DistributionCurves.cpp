#include "DistributionCurves.h"

#include "ProfileTransforms.h"

#include <algorithm>
#include <cmath>

namespace Algos {

namespace {

// Heights sorted ascending, NaN left out (it lies in no window and breaks the ordering).
QVector<double> sortedHeights(const QVector<double> &z)
{
    QVector<double> sorted;
    sorted.reserve(z.size());
    for (double v : z) {
        if (!std::isnan(v))
            sorted.append(v);
    }
    std::sort(sorted.begin(), sorted.end());
    return sorted;
}

// histogramInRange over heights already sorted; n is the number of points to divide by.
TData histogramOfSorted(const QVector<double> &sorted, int n, int density, double zLow, double zHigh)
{
    TData result(2);
    const double span = zHigh - zLow;
    int lo = 0;
    int hi = 1;
    for (;;) {
        const double lowLevel = zLow + lo / 100.0 * span;
        const double highLevel = zLow + hi / 100.0 * span;
        if (hi - lo > density || hi == 100)
            ++lo;
        const auto first = std::lower_bound(sorted.cbegin(), sorted.cend(), lowLevel);
        const auto last = std::upper_bound(sorted.cbegin(), sorted.cend(), highLevel);
        const int count = last > first ? int(last - first) : 0;
        result[0].append(lowLevel + (highLevel - lowLevel) * 0.5);
        result[1].append(double(count) / n * 100);
        if (hi < 100)
            ++hi;
        else if (lo >= 100)
            break;
    }
    return result;
}

} // namespace

TData histogramInRange(const TData &profile, int density, double zLow, double zHigh)
{
    if (!isValidProfile(profile))
        return {};
    return histogramOfSorted(sortedHeights(profile[1]), profile[1].size(), density, zLow, zHigh);
}

TData histogram(const TData &profile, int density)
{
    if (!isValidProfile(profile))
        return {};
    const auto [low, high] = std::minmax_element(profile[1].cbegin(), profile[1].cend());
    return histogramInRange(profile, density, *low, *high);
}

TData histogramInRect(const TData &profile, int density, const QPair<double, double> &xRange,
                      const QPair<double, double> &zRange)
{
    if (!isValidProfile(profile))
        return {};
    const QVector<double> &x = profile[0];
    const QVector<double> &z = profile[1];
    TData inside(2);
    for (int i = 0; i < x.size(); ++i) {
        if (x[i] > xRange.first && x[i] < xRange.second && z[i] > zRange.first && z[i] < zRange.second) {
            inside[0].append(x[i]);
            inside[1].append(z[i]);
        }
    }
    if (inside[0].size() < 2)
        return {};
    const auto [low, high] = std::minmax_element(z.cbegin(), z.cend());
    return histogramInRange(inside, density, std::max(zRange.first, *low), std::min(zRange.second, *high));
}

TData bearingCurve(const TData &profile)
{
    constexpr int rows = 100;
    TData result(2);
    if (profile.size() < 2)
        return result;

    QVector<double> z;
    z.reserve(profile[1].size());
    for (double v : profile[1]) {
        if (!std::isnan(v))
            z.append(v);
    }
    if (z.isEmpty())
        return result;
    const auto [lowest, highest] = std::minmax_element(z.cbegin(), z.cend());
    const double zmin = *lowest;
    const double zmax = *highest;
    if (!(zmax - zmin > 0))
        return result;

    const double step = (zmax - zmin) / 100;
    double level[rows];
    for (int j = 0; j < rows; ++j)
        level[j] = step * j + zmin;

    // Each height counts towards every level at or below it: find the highest such level
    // by its bin, corrected against the levels themselves so the comparison stays exact.
    int atLevel[rows] = {};
    for (double v : qAsConst(z)) {
        int j = std::clamp(int((v - zmin) / step), 0, rows - 1);
        while (j < rows - 1 && level[j + 1] <= v)
            ++j;
        while (j > 0 && level[j] > v)
            --j;
        ++atLevel[j];
    }

    const int n = z.size();
    result[0].resize(rows);
    result[1].resize(rows);
    int count = 0;
    for (int j = rows - 1; j >= 0; --j) {
        count += atLevel[j];
        const int k = rows - 1 - j;
        result[0][k] = double(count) / n * 100;
        result[1][k] = level[j];
    }
    return result;
}

} // namespace Algos
