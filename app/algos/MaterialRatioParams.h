#pragma once

#include "RMS.h"
#include "Types.h"

// Parameters drawn from the distribution of heights: the section-level parameters Dp, ηp
// and tp, and the core-line family Rk, Rpk, Rvk, Mr1 and Mr2 of the bearing-ratio curve
// (see DistributionCurves.h). Levels and lengths in µm, ratios in percent; degenerate
// input gives 0.
namespace Algos {

// Summed x length of the stretches above level: a stretch opens at the first point above
// it and closes at the next point below it; a point exactly at the level changes nothing.
// A stretch still open at the end closes at the last point. 0 for fewer than two points.
double materialLength(const TData &profile, double level);

// The share (column 1) of the first histogram row whose level is above level; 0 when none.
double calcDp(const TData &histogram, double level);
// Mean material length at level per sampling length of l, µm. Every sampling length
// counts in the mean; those with fewer than three points add nothing.
double calcEtaP(const TData &profile, double l, double level);
// Mean material ratio at level per sampling length of l, percent, averaged like calcEtaP.
double calcTp(const TData &profile, double l, double level);

// Core line of a bearing-ratio curve: of the least-squares lines level = c0 + c1·ratio
// fitted to the shortest runs of rows spanning at least 40 % material ratio, the one with
// the least gradient |c1|. No coefficients when no run spans 40 %.
RMS fitCoreLine(const TData &bearingCurve);

// Core roughness depth: the core line's level at the first ratio minus at the last.
double calcRk(const TData &bearingCurve);
// Reduced peak height: the first level minus the core line's level at the first ratio.
double calcRpk(const TData &bearingCurve);
// Reduced valley depth: the core line's level at the last ratio minus the last level.
double calcRvk(const TData &bearingCurve);
// Ratio of the first row at or below the core line's level at the first ratio.
double calcMr1(const TData &bearingCurve);
// Ratio of the first row at or below the core line's level at the last ratio.
double calcMr2(const TData &bearingCurve);

} // namespace Algos
