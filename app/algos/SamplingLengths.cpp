/*
 * Copies the points of each grid range into its own (x, z) table, and separately counts how many
 * whole sampling lengths fit a span.
 */
#include "SamplingLengths.h"

#include "SamplingGrid.h"

namespace Algos {

QVector<TData> splitIntoSamplingLengths(const TData &profile, double samplingLength)
{
    const SamplingGrid grid(profile, samplingLength);
    // A nonzero count implies two columns, so the columns below exist.
    if (grid.count() == 0)
        return {};

    const double *x = profile[0].constData();
    const double *z = profile[1].constData();

    // Sized first, then filled: appending a million points one by one costs more than the rest.
    int sizes[SamplingGrid::maxCount] = {};
    grid.forEachPoint(x, [&](int k, int) { ++sizes[k]; });

    QVector<TData> result(grid.count());
    double *xOut[SamplingGrid::maxCount] = {};
    double *zOut[SamplingGrid::maxCount] = {};
    // Write cursors into each preallocated column; the second pass visits the same points, so it
    // writes exactly sizes[k] values into each.
    for (int k = 0; k < grid.count(); ++k) {
        result[k] = TData{QVector<double>(sizes[k]), QVector<double>(sizes[k])};
        xOut[k] = result[k][0].data();
        zOut[k] = result[k][1].data();
    }
    grid.forEachPoint(x, [&](int k, int i) {
        *xOut[k]++ = x[i];
        *zOut[k]++ = z[i];
    });
    return result;
}

int samplingLengthCount(const QVector<double> &x, double samplingLength)
{
    if (x.isEmpty())
        return 0;
    const double length = x.last() - x.first();
    // Span 7 with sampling length 2: i = 4 gives 8 > 7, so 3. A zero sampling length never exceeds
    // a non-negative span and yields 5.
    for (int i = 1; i <= 5; ++i) {
        if (i * samplingLength > length)
            return i - 1;
    }
    return 5;
}

} // namespace Algos
