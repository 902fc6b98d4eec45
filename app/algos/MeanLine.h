#pragma once

#include "LineSums.h"
#include "Types.h"

namespace Algos {

// Mean line z = c0 + c1·x of a set of points. Fewer than two distinct x leave the
// least-squares slope undefined: the line is then flat at the mean height, so that a
// residual is still defined for every point.
struct MeanLine
{
    double c0 = 0, c1 = 0;

    MeanLine() = default;
    MeanLine(const LineSums &sums, bool distinctX);
    double residual(double x, double z) const { return z - (c0 + c1 * x); }
};

// Mean line of the whole profile (columns 0 and 1 of a valid profile).
MeanLine wholeProfileMeanLine(const TData &profile);

} // namespace Algos
