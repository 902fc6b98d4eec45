#pragma once

#include "Types.h"

#include <vector>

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
// third column. The least-squares line of the heights is taken out before the transform,
// which treats the heights as periodic, so that the step from the last height back to the
// first does not leak into either end; a line passes the mean line unchanged, so it is
// added back where the filter passes the mean line (the low-pass).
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

// The steps of gaussFilter around its transform, for a filter built on another transform.
// The three that take a profile require a valid one (two columns of one length, two
// points at least).

// The 2^k evenly spaced x that the filter resamples to: the next power of two at or above
// the point count, from the first x to the last.
struct PowerOfTwoGrid
{
    int count = 0;
    double first = 0;
    double step = 0;

    double x(int i) const { return step * i + first; }
};
PowerOfTwoGrid powerOfTwoGrid(const TData &profile);
// A straight line over the grid: height = offset + slope·i at grid point i.
struct GridLine
{
    double offset = 0;
    double slope = 0;

    double at(int i) const { return offset + slope * i; }
};
// Subtracts the least-squares line of the count heights from them and returns it.
GridLine removeLine(double *heights, int count);
// The share of a straight line that the filter passes: 1 for a low-pass, 0 for a band-pass
// or high-pass.
double lineGain(double longCutoff, double shortCutoff);
// The profile's heights at the grid's x (as interpolate places them) into heights, which
// holds grid.count values; the heights as they are when the grid has the profile's point
// count.
void resampleOnto(const TData &profile, const PowerOfTwoGrid &grid, double *heights);
// The grid's heights, each times scale plus the line's height, at the profile's own x (as
// interpolate places them), without the points within cutoff/2 of either end (as trimEdges
// drops them).
TData backToProfileX(const TData &profile, const PowerOfTwoGrid &grid, const double *heights,
                     double scale, const GridLine &line, double cutoff);
// The cut-off whose half is dropped at each end: the long one, for a low-pass the short one.
double effectiveCutoff(double longCutoff, double shortCutoff);
// Wavelength of bin k of the spectrum of n real values dx apart: n·dx / k, and
// meanWavelength for the mean value's bin 0.
double binWavelength(int k, int n, double dx);
// The band |h - g| between the two Gaussian transmissions at a wavelength; 0 for an
// infinite one.
double gaussianWeight(double wavelength, double longCutoff, double shortCutoff);
// gaussianWeight of the bins 0 .. count-1 of the spectrum of n real values dx apart, within
// a few roundings (two exp() per run of 64 bins instead of two per bin).
std::vector<double> binWeights(int count, int n, double dx, double longCutoff, double shortCutoff);

// Drops half a cut-off at each end (the points within cutoff/2 of the first or last x).
// A profile no longer than the cut-off comes back unchanged.
TData trimEdges(TData profile, double cutoff);

} // namespace Algos
