#include "DistributionCurves.h"

#include "ProfileTransforms.h"

#include <algorithm>
#include <cmath>

namespace Algos {

namespace {

// The window levels zLow + k / 100 · span, k = 0 .. 100, as the windows compute them.
struct Levels
{
    Levels(double zLow, double zHigh)
    {
        const double span = zHigh - zLow;
        for (int k = 0; k <= 100; ++k)
            at[k] = zLow + k / 100.0 * span;
    }
    double at[101];
};

// For every level k: how many heights lie at or below it (atOrBelow) and strictly below
// it (below). NaN lies in no window and is not counted. One pass, no sorting: a pan of a
// long profile recomputes this on every replot.
struct LevelCounts
{
    LevelCounts(const QVector<double> &z, const Levels &levels, double zLow, double zHigh)
    {
        int firstAtOrAbove[102] = {};
        int firstAbove[102] = {};
        const double *begin = levels.at;
        const double *end = levels.at + 101;
        // Unordered levels (a range given upside down) leave searching nothing to go by.
        const bool ordered = std::is_sorted(begin, end);
        const double scale = 100 / (zHigh - zLow);
        const bool direct = ordered && std::isfinite(scale) && scale > 0;
        for (double v : z) {
            if (std::isnan(v))
                continue;
            if (direct) {
                // The level just below v from its position in the range, then put right
                // against the levels themselves: exact, and no branch to mispredict on a
                // noise-like profile as a binary search has.
                const double position = (v - zLow) * scale;
                int k = position < 0 ? 0 : position > 100 ? 100 : int(position);
                int lower = k;
                while (lower > 0 && levels.at[lower - 1] >= v)
                    --lower;
                while (lower <= 100 && levels.at[lower] < v)
                    ++lower;
                int upper = lower;
                while (upper <= 100 && levels.at[upper] <= v)
                    ++upper;
                ++firstAtOrAbove[lower];
                ++firstAbove[upper];
            } else if (ordered) {
                ++firstAtOrAbove[std::lower_bound(begin, end, v) - begin];
                ++firstAbove[std::upper_bound(begin, end, v) - begin];
            } else {
                for (int k = 0; k <= 100; ++k) {
                    atOrBelow[k] += v <= levels.at[k];
                    below[k] += v < levels.at[k];
                }
            }
        }
        if (ordered) {
            int le = 0;
            int lt = 0;
            for (int k = 0; k <= 100; ++k) {
                le += firstAtOrAbove[k];
                lt += firstAbove[k];
                atOrBelow[k] = le;
                below[k] = lt;
            }
        }
    }
    int atOrBelow[101] = {};
    int below[101] = {};
};

// histogramInRange over the heights z; n is the number of points to divide by.
TData histogramOfHeights(const QVector<double> &z, int n, int density, double zLow, double zHigh)
{
    TData result(2);
    const Levels levels(zLow, zHigh);
    const LevelCounts counts(z, levels, zLow, zHigh);
    int lo = 0;
    int hi = 1;
    for (;;) {
        const double lowLevel = levels.at[lo];
        const double highLevel = levels.at[hi];
        const int window = lo;
        if (hi - lo > density || hi == 100)
            ++lo;
        // The heights from lowLevel to highLevel, both included.
        const int count = std::max(0, counts.atOrBelow[hi] - counts.below[window]);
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
    return histogramOfHeights(profile[1], profile[1].size(), density, zLow, zHigh);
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
    // One pass for the points inside and the extremes of all: a pan of a long profile
    // runs this on every replot.
    QVector<double> inside(x.size());
    int n = 0;
    double low = z.first();
    double high = z.first();
    for (int i = 0; i < x.size(); ++i) {
        const double v = z[i];
        // As std::minmax_element: a NaN never replaces an extreme, one at the start stays.
        if (v < low)
            low = v;
        if (high < v)
            high = v;
        inside[n] = v;
        n += x[i] > xRange.first && x[i] < xRange.second && v > zRange.first && v < zRange.second;
    }
    if (n < 2)
        return {};
    inside.resize(n);
    return histogramOfHeights(inside, n, density, std::max(zRange.first, low), std::min(zRange.second, high));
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
