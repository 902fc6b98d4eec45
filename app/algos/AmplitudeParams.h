#pragma once

#include "Types.h"

// Amplitude (height) parameters of a profile: columns 0 (x) and 1 (z) in µm, x ascending.
// Each takes the sampling length l in µm, cuts the profile with splitIntoSamplingLengths and
// fits a mean line to every sampling length; residuals are heights about that line. One
// function serves the R, W and P parameter alike. An invalid profile (fewer than two
// columns, columns of unequal length, fewer than two points) or one shorter than l gives 0.
namespace Algos {

// Mean absolute residual over the points of all sampling lengths together.
double calcRa(const TData &profile, double l);
// Root-mean-square residual, pooled like Ra.
double calcRq(const TData &profile, double l);
// Skewness Σr³/N / Rq³; 0 when Rq is 0.
double calcRsk(const TData &profile, double l);
// Kurtosis Σr⁴/N / Rq⁴; 0 when Rq is 0.
double calcRku(const TData &profile, double l);

// The following are a value per sampling length, averaged with equal weight. A sampling
// length holding fewer points than the value reads is left out of the mean.

// Highest minus lowest residual.
double calcRz(const TData &profile, double l);
// Same as calcRz.
double calcRm(const TData &profile, double l);
// Highest minus lowest height as measured, no mean line removed.
double calcRmax(const TData &profile, double l);
// Highest residual.
double calcRp(const TData &profile, double l);
// Depth of the lowest residual (positive).
double calcRv(const TData &profile, double l);
// Third-highest minus third-lowest residual (at least three points).
double calcR3z(const TData &profile, double l);
// Mean of the five highest minus mean of the five lowest residuals (at least ten points).
double calcRz10(const TData &profile, double l);

// Highest minus lowest residual about one mean line of the whole profile.
double calcRt(const TData &profile);

} // namespace Algos
