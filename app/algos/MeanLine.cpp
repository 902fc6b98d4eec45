/*
 * Turns running least-squares sums into a mean line and fits one over every point of a profile.
 */
#include "MeanLine.h"

namespace Algos {

MeanLine::MeanLine(const LineSums &sums, bool distinctX)
{
    if (sums.n == 0)
        return;
    if (distinctX) {
        c1 = sums.slope();
        c0 = sums.intercept(c1);
    } else {
        c0 = sums.sz / sums.n;
    }
}

MeanLine wholeProfileMeanLine(const TData &profile)
{
    const QVector<double> &x = profile[0];
    const QVector<double> &z = profile[1];
    LineSums sums;
    bool distinct = false;
    for (int i = 0; i < x.size(); ++i) {
        sums.add(x[i], z[i]);
        // Stays false when every x equals x[0], so the line is flat; a profile with no points
        // keeps c0 = c1 = 0.
        distinct = distinct || x[i] != x[0];
    }
    return MeanLine(sums, distinct);
}

} // namespace Algos
