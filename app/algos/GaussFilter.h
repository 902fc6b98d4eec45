#pragma once

#include "Types.h"

#include <QVector>

#include <complex>

// Gaussian profile filter (mean line of ISO 16610-21) and the pieces it is built from.
// Lengths, x and cut-offs share one unit (µm). A long cut-off of DBL_MAX means
// "no long cut-off": the filter is then a low-pass at the short cut-off.
namespace Algos {

using Complex = std::complex<double>;
using Spectrum = QVector<Complex>;

// Weighting constant of the Gaussian filter, rounded as the instruments have always used it.
constexpr double gaussAlpha = 0.4697;
// Wavelength given to the mean-value bin.
constexpr double meanWavelength = 1e9;

// Keeps the wavelengths between shortCutoff and longCutoff (band-pass), or above
// shortCutoff when longCutoff is DBL_MAX (low-pass): wavelength λ passes with
// |exp(-π(α·shortCutoff/λ)²) - exp(-π(α·longCutoff/λ)²)|, so the mean line of a cut-off
// passes 50 % at the cut-off. The heights are resampled to 2^k evenly spaced points,
// filtered in the frequency domain and interpolated back to the input's own x values, less
// half the effective cut-off at each end. Empty for an invalid profile or a table with a
// third column.
TData gaussFilter(const TData &profile, double longCutoff, double shortCutoff);

// The profile on 2^k evenly spaced x (the next power of two above the point count), or a
// copy when the count is already a power of two. Exactly two columns of one non-zero
// length are required; otherwise empty.
TData resampleToPowerOfTwo(const TData &profile);

// Heights of a two-column profile at newX (ascending), linear between points; before the
// first point along the first segment, after the last point the last height.
TData interpolate(const TData &profile, const QVector<double> &newX);

// Multiplies bin k by |h - g|, the band between the two Gaussian transmissions at
// wavelengths[k]; an infinite wavelength gets 0.
void applyGaussianWeights(Spectrum &spectrum, const QVector<double> &wavelengths,
                          double longCutoff, double shortCutoff);

// Both leave a spectrum whose size is not a power of two unchanged.
void bitReversePermute(Spectrum &spectrum);

// Iterative in-place radix-2 transform. The forward transform uses exp(+i·2πkn/N); the
// inverse includes the 1/N scaling.
void fft(Spectrum &spectrum, bool inverse);
void forwardFft(Spectrum &spectrum);
void inverseFft(Spectrum &spectrum);

// Drops half a cut-off at each end (the points within cutoff/2 of the first or last x).
// A profile no longer than the cut-off comes back unchanged.
TData trimEdges(TData profile, double cutoff);

} // namespace Algos
