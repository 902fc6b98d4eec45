#pragma once

#include "Types.h"

// Spacing, slope and length parameters of a profile: columns 0 (x) and 1 (z) in µm, x
// ascending. Sampling lengths, mean lines and residuals as for the amplitude parameters;
// an invalid profile or one shorter than the sampling length l gives 0.
namespace Algos {

// Mean width of the profile elements over the whole profile (one mean line). An element
// runs to a downward crossing of the mean line and counts when it is wider than 0.01·l and
// higher than 0.1·Rz; otherwise it runs on to the next crossing.
double calcRSm(const TData &profile, double l);
// Mean height of the profile elements, each sampling length scanned about its own mean line.
double calcRc(const TData &profile, double l);
// Mean spacing of the local maxima of the heights as measured, whole profile; 0 with fewer
// than two maxima. A flat top of equal heights is no maximum.
double calcS(const TData &profile);
// Peaks (returns to or below the mean line after being above it) per 10000 µm, that is per
// centimetre (unit "1/см"), mean over the sampling lengths.
double calcD(const TData &profile, double l);
// Root-mean-square slope of the heights as measured, mean over the sampling lengths, the
// slope ratio scaled by 180/π (no arctangent).
double calcRDeltaQ(const TData &profile, double l);
// Mean absolute slope, scaled like calcRDeltaQ.
double calcRDeltaA(const TData &profile, double l);
// 2π·Rq over the root-mean-square slope in radians; 0 when either is 0.
double calcLambdaQ(const TData &profile, double l);
// 2π·Ra over the mean absolute slope in radians; 0 when either is 0.
double calcLambdaA(const TData &profile, double l);

// Length of the polyline through the points; 0 for fewer than three points.
double developedLength(const TData &profile);
// Mean developed length of the sampling lengths (those with at least two points).
double calcL0Big(const TData &profile, double l);
// Mean ratio of developed length to traced length of the sampling lengths.
double calcL0Small(const TData &profile, double l);

// Runs of residuals (whole-profile mean line) above level per 10000 µm of traced length.
double levelCrossingDensity(const TData &profile, double level);
// Share (0 to 1) of the points whose residual is above level.
double fractionAboveLevel(const TData &profile, double level);

} // namespace Algos
