#pragma once

#include "Types.h"

#include <QPair>

// How the heights of a profile (columns 0 x and 1 z, µm) are distributed.
namespace Algos {

// Amplitude histogram over the heights zLow to zHigh. Column 0 holds the middle of each
// height window (ascending), column 1 the share of all points inside it, in percent
// (both window ends included). Row j covers max(0, j − density) % to min(j + 1, 100) %
// of the range, so there are 100 + density rows for a density of 0 to 99; a negative
// density acts as 0, one of 99 or more gives 199 rows. Empty (no columns) for an invalid
// profile.
TData histogramInRange(const TData &profile, int density, double zLow, double zHigh);
// The same over the profile's own lowest to highest height.
TData histogram(const TData &profile, int density);
// The histogram of the points strictly inside the rectangle, over the part of the height
// range the profile reaches; percentages of the points inside. Empty when fewer than two
// points are inside or the profile is invalid. Ranges are (lower, upper).
TData histogramInRect(const TData &profile, int density, const QPair<double, double> &xRange,
                      const QPair<double, double> &zRange);

// Bearing-ratio curve: 100 rows, column 0 the material ratio in percent (ascending),
// column 1 the level in µm (descending). Row k is the level zmin + (zmax − zmin)·(99 − k)/100
// and the share of heights at or above it; the last row is the lowest point, ratio 100.
// Two empty columns when the profile has no height column or all heights are equal.
TData bearingCurve(const TData &profile);

} // namespace Algos
