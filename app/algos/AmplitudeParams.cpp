/*
 * Computes amplitude parameters from residuals about the mean line of each sampling length that
 * SampledProfile cuts. Ra, Rq, Rsk and Rku pool a term of every residual into one mean through
 * pooledMean; Rsk and Rku also call calcRq, so they sample the profile twice. The peak-to-valley
 * family feeds each sampling length's residuals, or raw heights for Rmax, into an Extremes
 * collector, then averages a value of those extremes over the lengths with enough points. Rt alone
 * uses one mean line of the whole profile.
 */
#include "AmplitudeParams.h"

#include "ProfileTransforms.h"
#include "SampledProfile.h"

#include <algorithm>
#include <cmath>

namespace Algos {

namespace {

// The k highest and the k lowest values of a stream, highest and lowest first. Order
// statistics without sorting a whole sampling length.
template <int K>
struct Extremes
{
    // The arrays are not initialised: only the first min(seen, K) slots hold values, and readers
    // rely on minPoints to stay within them.
    double highest[K];
    double lowest[K];
    int seen = 0;

    void add(double v)
    {
        insert(highest, v, [](double a, double b) { return a > b; });
        insert(lowest, v, [](double a, double b) { return a < b; });
        // Incremented only after both inserts, which must see the same count of earlier values.
        ++seen;
    }

private:
    template <class Before>
    void insert(double *list, double v, Before before)
    {
        // A full list takes v only when v beats its last slot, then v sinks into place: with K = 3
        // and highest {5, 3, 1}, adding 4 starts at j = 2, shifts 3 down, stops under 5 and gives
        // {5, 4, 3}. A value equal to the last slot is dropped.
        int j = std::min(seen, K - 1);
        if (seen >= K && !before(v, list[K - 1]))
            return;
        while (j > 0 && before(v, list[j - 1])) {
            list[j] = list[j - 1];
            --j;
        }
        list[j] = v;
    }
};

// Mean over all points of all sampling lengths of term(residual).
template <class Term>
double pooledMean(const TData &profile, double l, Term term)
{
    if (!isValidProfile(profile))
        return 0;
    const SampledProfile sampled(profile, l);
    double sum = 0;
    int n = 0;
    sampled.forEachPoint([&](int k, int i) {
        sum += term(sampled.residual(k, i));
        ++n;
    });
    return n ? sum / n : 0;
}

// Mean over the sampling lengths with at least minPoints points of value(extremes), the
// extremes taken of the residuals or, without a mean line, of the heights.
enum class Heights { Residuals, AsMeasured };

// K is how many extremes each length keeps; callers pass a minPoints of at least K, so the value
// reads only filled slots.
template <int K, class Value>
double meanOverSamplingLengths(const TData &profile, double l, int minPoints, Heights heights, Value value)
{
    if (!isValidProfile(profile))
        return 0;
    const SampledProfile sampled(profile, l);
    // One collector per sampling length index k, filled in a single pass over the points.
    Extremes<K> extremes[SamplingGrid::maxCount];
    if (heights == Heights::Residuals)
        sampled.forEachPoint([&](int k, int i) { extremes[k].add(sampled.residual(k, i)); });
    else
        sampled.forEachPoint([&](int k, int i) { extremes[k].add(sampled.z(i)); });
    // Lengths with fewer than minPoints points are left out of the mean, so a short last piece
    // cannot read unset extremes.
    return sampled.meanOverLengths([&](int k) { return sampled.points(k) >= minPoints; },
                                   [&](int k) { return value(extremes[k]); });
}

} // namespace

double calcRa(const TData &profile, double l)
{
    return pooledMean(profile, l, [](double r) { return std::abs(r); });
}

double calcRq(const TData &profile, double l)
{
    return std::sqrt(pooledMean(profile, l, [](double r) { return r * r; }));
}

double calcRsk(const TData &profile, double l)
{
    const double rq = calcRq(profile, l);
    // Rq is 0 for a flat profile or an invalid one, and the ratio below would divide by zero.
    if (rq == 0)
        return 0;
    return pooledMean(profile, l, [](double r) { return r * r * r; }) / (rq * rq * rq);
}

double calcRku(const TData &profile, double l)
{
    const double rq = calcRq(profile, l);
    if (rq == 0)
        return 0;
    const double rq2 = rq * rq;
    return pooledMean(profile, l, [](double r) { return r * r * r * r; }) / (rq2 * rq2);
}

double calcRz(const TData &profile, double l)
{
    return meanOverSamplingLengths<1>(profile, l, 1, Heights::Residuals,
                                      [](const Extremes<1> &e) { return e.highest[0] - e.lowest[0]; });
}

double calcRm(const TData &profile, double l)
{
    return calcRz(profile, l);
}

double calcRmax(const TData &profile, double l)
{
    return meanOverSamplingLengths<1>(profile, l, 1, Heights::AsMeasured,
                                      [](const Extremes<1> &e) { return e.highest[0] - e.lowest[0]; });
}

double calcRp(const TData &profile, double l)
{
    return meanOverSamplingLengths<1>(profile, l, 1, Heights::Residuals,
                                      [](const Extremes<1> &e) { return e.highest[0]; });
}

double calcRv(const TData &profile, double l)
{
    return meanOverSamplingLengths<1>(profile, l, 1, Heights::Residuals,
                                      [](const Extremes<1> &e) { return std::abs(e.lowest[0]); });
}

double calcR3z(const TData &profile, double l)
{
    return meanOverSamplingLengths<3>(profile, l, 3, Heights::Residuals,
                                      [](const Extremes<3> &e) { return e.highest[2] - e.lowest[2]; });
}

double calcRz10(const TData &profile, double l)
{
    return meanOverSamplingLengths<5>(profile, l, 10, Heights::Residuals, [](const Extremes<5> &e) {
        double peaks = 0;
        double valleys = 0;
        // Summed in the order of the descending sort: highest first, lowest last.
        for (int j = 0; j < 5; ++j) {
            peaks += e.highest[j];
            valleys += e.lowest[4 - j];
        }
        return peaks / 5 - valleys / 5;
    });
}

double calcRt(const TData &profile)
{
    if (!isValidProfile(profile))
        return 0;
    // One line for the whole profile rather than one per sampling length, so Rt takes no sampling
    // length.
    const MeanLine line = wholeProfileMeanLine(profile);
    const QVector<double> &x = profile[0];
    const QVector<double> &z = profile[1];
    double highest = line.residual(x[0], z[0]);
    double lowest = highest;
    for (int i = 1; i < x.size(); ++i) {
        const double r = line.residual(x[i], z[i]);
        highest = std::max(highest, r);
        lowest = std::min(lowest, r);
    }
    return highest - lowest;
}

} // namespace Algos
