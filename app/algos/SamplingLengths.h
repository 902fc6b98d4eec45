#pragma once

#include "Types.h"

#include <QVector>

namespace Algos {

// Cuts a profile (x ascending) into at most five sampling lengths of length
// samplingLength, spread evenly from its first to its last point (a single one starts at
// the first point). Each result holds the two columns (x, z) of the points inside its
// range; points in the gaps between ranges belong to none. A point on the boundary of two
// touching ranges goes to the earlier one. Empty for a table without points, a profile
// shorter than one sampling length, or a sampling length that is not positive.
QVector<TData> splitIntoSamplingLengths(const TData &profile, double samplingLength);

// How many whole sampling lengths (0 to 5) fit into the span of x; 0 for no x.
int samplingLengthCount(const QVector<double> &x, double samplingLength);

} // namespace Algos
