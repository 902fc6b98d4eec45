#include "SpacingParams.h"

#include "AmplitudeParams.h"
#include "ProfileTransforms.h"
#include "SampledProfile.h"

#include <algorithm>
#include <cmath>

namespace Algos {

namespace {

constexpr double degreesPerRadian = 57.29577951308232;
constexpr double radiansPerDegree = 0.017453292519943295;
constexpr double twoPi = 6.283185307179586;
// D and the level-crossing density count per 10000 µm.
constexpr double densityLength = 10000;

// Profile elements of one run of points: each element ends at a downward crossing of the
// mean line (residual at or below 0 after residuals above it). An element too narrow or
// too low is not closed but grows on to the next crossing.
struct ElementScan
{
    double widthThreshold;
    double heightThreshold;

    bool above = false;
    double elementStart = 0;
    double highest = 0;
    double lowest = 0;

    double widthSum = 0;
    double heightSum = 0;
    int count = 0;

    // Elements must be wider than 0.01·l and higher than 0.1·Rz.
    ElementScan(double l, double rz)
        : widthThreshold(0.01 * l)
        , heightThreshold(0.1 * rz)
    {
    }

    void begin(double x, double r)
    {
        above = false;
        elementStart = x;
        highest = lowest = r;
    }

    void step(double x, double r)
    {
        if (above) {
            if (r <= 0) {
                above = false;
                if (x - elementStart > widthThreshold && highest - lowest > heightThreshold) {
                    widthSum += x - elementStart;
                    heightSum += highest - lowest;
                    ++count;
                    elementStart = x;
                    highest = lowest = r;
                }
            }
        } else if (r > 0) {
            above = true;
        }
        highest = std::max(highest, r);
        lowest = std::min(lowest, r);
    }
};

// A scan starts at the first of the points 0 to n − 2 below the mean line, else at the last.
bool isScanStart(int j, int n, double r)
{
    return (j <= n - 2 && r < 0) || j == n - 1;
}

// Mean over the sampling lengths of a slope value. term(dz, dx) is summed over the pairs
// of consecutive points of a sampling length and finish(sum / pairs) gives its value.
// Pairs on one x have no slope and are skipped; a sampling length without a pair is left out.
template <class Term, class Finish>
double meanSlope(const TData &profile, double l, Term term, Finish finish)
{
    if (!isValidProfile(profile))
        return 0;
    const SampledProfile sampled(profile, l);
    double sums[SamplingGrid::maxCount] = {};
    int pairs[SamplingGrid::maxCount] = {};
    sampled.forEachPair([&](int k, int previous, int i) {
        const double dx = sampled.x(i) - sampled.x(previous);
        if (dx != 0) {
            sums[k] += term(sampled.z(i) - sampled.z(previous), dx);
            ++pairs[k];
        }
    });
    return sampled.meanOverLengths([&](int k) { return pairs[k] > 0; },
                                   [&](int k) { return finish(sums[k] / pairs[k]); })
         * degreesPerRadian;
}

// 2π·height over a slope given in degrees; 0 when either is 0.
double slopeWavelength(double height, double slopeDegrees)
{
    if (height == 0 || slopeDegrees == 0)
        return 0;
    return twoPi * height / (slopeDegrees * radiansPerDegree);
}

// Developed length of every sampling length; 0 for one of fewer than three points.
void developedLengths(const SampledProfile &sampled, double *lengths)
{
    double sums[SamplingGrid::maxCount] = {};
    sampled.forEachPair([&](int k, int previous, int i) {
        const double dx = sampled.x(i) - sampled.x(previous);
        const double dz = sampled.z(i) - sampled.z(previous);
        sums[k] += std::sqrt(dx * dx + dz * dz);
    });
    for (int k = 0; k < sampled.count(); ++k)
        lengths[k] = sampled.points(k) >= 3 ? sums[k] : 0;
}

} // namespace

double calcRSm(const TData &profile, double l)
{
    if (!isValidProfile(profile))
        return 0;
    const double rz = calcRz(profile, l);
    if (!(rz > 0))
        return 0;
    ElementScan scan(l, rz);

    const MeanLine line = wholeProfileMeanLine(profile);
    const QVector<double> &x = profile[0];
    const QVector<double> &z = profile[1];
    const int n = x.size();
    int s = 0;
    while (!isScanStart(s, n, line.residual(x[s], z[s])))
        ++s;
    scan.begin(x[s], line.residual(x[s], z[s]));
    for (int i = s; i < n; ++i)
        scan.step(x[i], line.residual(x[i], z[i]));
    return scan.count ? scan.widthSum / scan.count : 0;
}

double calcRc(const TData &profile, double l)
{
    if (!isValidProfile(profile))
        return 0;
    const double rz = calcRz(profile, l);
    if (!(rz > 0))
        return 0;
    ElementScan scan(l, rz);

    const SampledProfile sampled(profile, l);
    int current = -1;
    int j = 0;
    bool started = false;
    sampled.forEachPoint([&](int k, int i) {
        if (k != current) {
            current = k;
            j = 0;
            started = false;
        }
        const double r = sampled.residual(k, i);
        if (!started && isScanStart(j, sampled.points(k), r)) {
            started = true;
            scan.begin(sampled.x(i), r);
        }
        if (started)
            scan.step(sampled.x(i), r);
        ++j;
    });
    return scan.count ? scan.heightSum / scan.count : 0;
}

double calcS(const TData &profile)
{
    if (profile.size() < 2 || profile[0].size() != profile[1].size())
        return 0;
    const QVector<double> &x = profile[0];
    const QVector<double> &z = profile[1];
    int maxima = 0;
    double first = 0;
    double last = 0;
    for (int i = 1; i + 1 < z.size(); ++i) {
        if (z[i] > z[i - 1] && z[i] > z[i + 1]) {
            if (maxima == 0)
                first = x[i];
            last = x[i];
            ++maxima;
        }
    }
    return maxima >= 2 ? (last - first) / (maxima - 1) : 0;
}

double calcD(const TData &profile, double l)
{
    if (!isValidProfile(profile))
        return 0;
    const SampledProfile sampled(profile, l);
    int peaks[SamplingGrid::maxCount] = {};
    int current = -1;
    bool started = false;
    bool above = false;
    sampled.forEachPoint([&](int k, int i) {
        if (k != current) {
            current = k;
            started = false;
            above = false;
        }
        const double r = sampled.residual(k, i);
        // Counting starts at the first point below the mean line.
        started = started || r < 0;
        if (!started)
            return;
        if (!above) {
            above = r > 0;
        } else if (r <= 0) {
            ++peaks[k];
            above = false;
        }
    });

    // A sampling length without extent has no density.
    return sampled.meanOverLengths([&](int k) { return sampled.tracedLength(k) > 0; },
                                   [&](int k) { return peaks[k] / (sampled.tracedLength(k) / densityLength); });
}

double calcRDeltaQ(const TData &profile, double l)
{
    return meanSlope(
        profile, l,
        [](double dz, double dx) {
            const double s = dz / dx;
            return s * s;
        },
        [](double meanSquare) { return std::sqrt(meanSquare); });
}

double calcRDeltaA(const TData &profile, double l)
{
    return meanSlope(
        profile, l, [](double dz, double dx) { return std::abs(dz) / dx; }, [](double mean) { return mean; });
}

double calcLambdaQ(const TData &profile, double l)
{
    if (!isValidProfile(profile))
        return 0;
    return slopeWavelength(calcRq(profile, l), calcRDeltaQ(profile, l));
}

double calcLambdaA(const TData &profile, double l)
{
    if (!isValidProfile(profile))
        return 0;
    return slopeWavelength(calcRa(profile, l), calcRDeltaA(profile, l));
}

double developedLength(const TData &profile)
{
    // Both columns are read: a table without heights has no length.
    if (profile.size() < 2)
        return 0;
    const QVector<double> &x = profile[0];
    const QVector<double> &z = profile[1];
    const int n = std::min(x.size(), z.size());
    if (x.size() < 3 || n < 3)
        return 0;
    double length = 0;
    for (int i = 1; i < n; ++i) {
        const double dx = x[i] - x[i - 1];
        const double dz = z[i] - z[i - 1];
        length += std::sqrt(dx * dx + dz * dz);
    }
    return length;
}

double calcL0Big(const TData &profile, double l)
{
    if (!isValidProfile(profile))
        return 0;
    const SampledProfile sampled(profile, l);
    double lengths[SamplingGrid::maxCount] = {};
    developedLengths(sampled, lengths);
    return sampled.meanOverLengths([&](int k) { return sampled.points(k) >= 2; },
                                   [&](int k) { return lengths[k]; });
}

double calcL0Small(const TData &profile, double l)
{
    if (!isValidProfile(profile))
        return 0;
    const SampledProfile sampled(profile, l);
    double lengths[SamplingGrid::maxCount] = {};
    developedLengths(sampled, lengths);
    // Two points on one x have no traced length to divide by.
    return sampled.meanOverLengths([&](int k) { return sampled.points(k) >= 2 && sampled.tracedLength(k) > 0; },
                                   [&](int k) { return lengths[k] / sampled.tracedLength(k); });
}

double levelCrossingDensity(const TData &profile, double level)
{
    if (!isValidProfile(profile))
        return 0;
    const MeanLine line = wholeProfileMeanLine(profile);
    const QVector<double> &x = profile[0];
    const QVector<double> &z = profile[1];
    int runs = 0;
    bool inRun = false;
    for (int i = 0; i < x.size(); ++i) {
        const double r = line.residual(x[i], z[i]);
        if (r > level) {
            if (!inRun)
                ++runs;
            inRun = true;
        } else if (r < level) {
            inRun = false;
        }
    }
    const double traced = x.last() - x.first();
    if (traced == 0)
        return 0;
    return runs / traced * densityLength;
}

double fractionAboveLevel(const TData &profile, double level)
{
    if (!isValidProfile(profile))
        return 0;
    const MeanLine line = wholeProfileMeanLine(profile);
    const QVector<double> &x = profile[0];
    const QVector<double> &z = profile[1];
    int above = 0;
    for (int i = 0; i < x.size(); ++i) {
        if (line.residual(x[i], z[i]) > level)
            ++above;
    }
    return double(above) / x.size();
}

} // namespace Algos
