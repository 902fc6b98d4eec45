#include "GaussFilter.h"

#include "ProfileTransforms.h"

#include <cfloat>
#include <cmath>
#include <vector>

namespace Algos {

namespace {

constexpr double twoPi = 6.283185307179586;

bool isPowerOfTwo(int n)
{
    return n > 0 && (n & (n - 1)) == 0;
}

// Powers w^0 .. w^(count-1) of w = exp(i·angle), one complex multiplication each. An exact
// value every 64 steps keeps the rounding of the recurrence from growing with the count.
void fillTwiddles(double *out, int count, double angle)
{
    const double stepRe = std::cos(angle);
    const double stepIm = std::sin(angle);
    for (int k = 0; k < count; ++k) {
        if ((k & 63) == 0) {
            out[2 * k] = std::cos(angle * k);
            out[2 * k + 1] = std::sin(angle * k);
        } else {
            const double re = out[2 * k - 2];
            const double im = out[2 * k - 1];
            out[2 * k] = re * stepRe - im * stepIm;
            out[2 * k + 1] = re * stepIm + im * stepRe;
        }
    }
}

// The butterfly passes of the radix-2 transform on bit-reversed input, in place.
// a holds n interleaved complex values; sign +1 forward, -1 inverse.
void butterflies(double *a, int n, double sign)
{
    if (n < 2)
        return;
    for (int s = 0; s < 2 * n; s += 4) { // len 2: the twiddle is 1
        const double ur = a[s], ui = a[s + 1], vr = a[s + 2], vi = a[s + 3];
        a[s] = ur + vr;
        a[s + 1] = ui + vi;
        a[s + 2] = ur - vr;
        a[s + 3] = ui - vi;
    }
    if (n < 4)
        return;
    // The twiddles of the largest pass; a pass of length len uses every (n/len)-th one.
    std::vector<double> table(n);
    fillTwiddles(table.data(), n / 2, sign * twoPi / n);
    const double *tw = table.data();
    for (int len = 4; len <= n; len <<= 1) {
        const int half = len / 2;
        const int stride = n / len;
        for (int s = 0; s < n; s += len) {
            double *p = a + 2 * s;
            double *q = p + 2 * half;
            for (int j = 0; j < half; ++j) {
                const double wr = tw[2 * j * stride];
                const double wi = tw[2 * j * stride + 1];
                const double qr = q[2 * j], qi = q[2 * j + 1];
                const double vr = qr * wr - qi * wi;
                const double vi = qr * wi + qi * wr;
                const double ur = p[2 * j], ui = p[2 * j + 1];
                p[2 * j] = ur + vr;
                p[2 * j + 1] = ui + vi;
                q[2 * j] = ur - vr;
                q[2 * j + 1] = ui - vi;
            }
        }
    }
}

double *raw(Spectrum &spectrum)
{
    return reinterpret_cast<double *>(spectrum.data());
}

} // namespace

void bitReversePermute(Spectrum &spectrum)
{
    const int n = spectrum.size();
    if (n < 2)
        return;
    Complex *a = spectrum.data();
    int j = 0;
    for (int i = 1; i < n; ++i) {
        int bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap(a[i], a[j]);
    }
}

void fft(Spectrum &spectrum, bool inverse)
{
    bitReversePermute(spectrum);
    const int n = spectrum.size();
    double *a = raw(spectrum);
    butterflies(a, n, inverse ? -1.0 : 1.0);
    if (inverse && n > 0) {
        const double scale = 1.0 / n;
        for (int i = 0; i < 2 * n; ++i)
            a[i] *= scale;
    }
}

void forwardFft(Spectrum &spectrum)
{
    fft(spectrum, false);
}

void inverseFft(Spectrum &spectrum)
{
    fft(spectrum, true);
}

void applyGaussianWeights(Spectrum &spectrum, const QVector<double> &wavelengths,
                          double longCutoff, double shortCutoff)
{
    const int count = std::min(spectrum.size(), wavelengths.size());
    const double pi = twoPi / 2;
    Complex *bins = spectrum.data();
    for (int k = 0; k < count; ++k) {
        const double w = wavelengths[k];
        if (w > DBL_MAX) {
            bins[k] = Complex(0, 0);
            continue;
        }
        const double a = gaussAlpha * longCutoff / w;
        const double b = gaussAlpha * shortCutoff / w;
        const double g = std::exp(-pi * a * a);
        const double h = std::exp(-pi * b * b);
        bins[k] *= std::fabs(h - g);
    }
}

TData interpolate(const TData &profile, const QVector<double> &newX)
{
    if (profile.size() != 2 || profile[0].size() != profile[1].size() || profile[0].isEmpty())
        return {};
    const QVector<double> &x = profile[0];
    const QVector<double> &z = profile[1];
    const int n = x.size();
    QVector<double> heights(newX.size());
    int i = 1;
    for (int k = 0; k < newX.size(); ++k) {
        const double d = newX[k];
        while (i < n && !(d <= x[i]))
            ++i;
        heights[k] = i < n ? (d - x[i - 1]) / (x[i] - x[i - 1]) * (z[i] - z[i - 1]) + z[i - 1]
                           : z[n - 1];
    }
    return {newX, heights};
}

TData resampleToPowerOfTwo(const TData &profile)
{
    if (profile.size() != 2 || profile[0].size() != profile[1].size() || profile[0].isEmpty())
        return {};
    const int n = profile[0].size();
    if (isPowerOfTwo(n))
        return profile;
    int m = 1;
    while (m <= n)
        m <<= 1;
    const double first = profile[0].first();
    const double step = (profile[0].last() - first) / (m - 1);
    QVector<double> grid(m);
    for (int i = 0; i < m; ++i)
        grid[i] = step * i + first;
    return interpolate(profile, grid);
}

TData trimEdges(TData profile, double cutoff)
{
    if (!isValidProfile(profile))
        return profile;
    const QVector<double> &x = profile[0];
    const QVector<double> &z = profile[1];
    const int n = x.size();
    const double length = x.last() - x.first();
    if (cutoff > length)
        return profile;
    const double lo = x.first() + cutoff / 2;
    const double hi = x.last() - cutoff / 2;
    if (lo >= hi)
        return profile;
    const double expected = std::floor((hi - lo) / (length / n));
    const int room = expected > 0 ? int(std::min<double>(expected, n)) : 0;
    TData result(2);
    result[0].reserve(room);
    result[1].reserve(room);
    for (int i = 0; i < n; ++i) {
        if (x[i] >= lo && x[i] <= hi) {
            result[0].append(x[i]);
            result[1].append(z[i]);
        }
    }
    return result;
}

TData gaussFilter(const TData &profile, double longCutoff, double shortCutoff)
{
    if (!isValidProfile(profile))
        return {};
    const TData resampled = resampleToPowerOfTwo(profile);
    if (resampled.isEmpty() || resampled[0].isEmpty())
        return {};

    // The n real heights are transformed as n/2 complex points (even samples as real,
    // odd samples as imaginary parts) and split into bins 0 .. n/2 of the n-point
    // spectrum; the other bins mirror them and take the same weights.
    const int n = resampled[0].size();
    const int half = n / 2;
    const double *z = resampled[1].constData();
    Spectrum packed(half);
    double *c = raw(packed);
    for (int i = 0; i < n; ++i)
        c[i] = z[i];
    fft(packed, false);

    std::vector<double> twiddle(2 * (half + 1));
    fillTwiddles(twiddle.data(), half + 1, twoPi / n);
    const double *w = twiddle.data();

    Spectrum bins(half + 1);
    double *b = raw(bins);
    for (int k = 0; k <= half; ++k) {
        const int p = k % half;
        const int q = (half - k) % half;
        const double cr = c[2 * p], ci = c[2 * p + 1];
        const double mr = c[2 * q], mi = -c[2 * q + 1];
        // even part E = (C[k] + conj C[-k]) / 2, odd part O = (C[k] - conj C[-k]) / 2i
        const double er = (cr + mr) / 2, ei = (ci + mi) / 2;
        const double or_ = (ci - mi) / 2, oi = -(cr - mr) / 2;
        const double wr = w[2 * k], wi = w[2 * k + 1];
        b[2 * k] = er + or_ * wr - oi * wi;
        b[2 * k + 1] = ei + or_ * wi + oi * wr;
    }

    // Bins k and n - k both hold the wavelength n·dx / k, dx being the spacing of the
    // resampled grid; bin 0 is the mean value.
    const double first = profile[0].first();
    const double dx = (profile[0].last() - first) / (n - 1);
    QVector<double> wavelengths(half + 1);
    wavelengths[0] = meanWavelength;
    for (int k = 1; k <= half; ++k)
        wavelengths[k] = n * dx / k;
    applyGaussianWeights(bins, wavelengths, longCutoff, shortCutoff);

    // Back to the packed half-size spectrum: E = (Z[k] + Z[k + n/2]) / 2,
    // O = (Z[k] - Z[k + n/2]) / 2 · conj(w^k), C = E + i·O, with Z[k + n/2] = conj Z[n/2 - k].
    for (int k = 0; k < half; ++k) {
        const double zr = b[2 * k], zi = b[2 * k + 1];
        const double yr = b[2 * (half - k)], yi = -b[2 * (half - k) + 1];
        const double er = (zr + yr) / 2, ei = (zi + yi) / 2;
        const double dr = (zr - yr) / 2, di = (zi - yi) / 2;
        const double wr = w[2 * k], wi = -w[2 * k + 1];
        const double or_ = dr * wr - di * wi, oi = dr * wi + di * wr;
        c[2 * k] = er - oi;
        c[2 * k + 1] = ei + or_;
    }
    fft(packed, true);

    TData filtered(2);
    filtered[0].resize(n);
    filtered[1].resize(n);
    double *fx = filtered[0].data();
    double *fz = filtered[1].data();
    for (int j = 0; j < n; ++j) {
        fx[j] = dx * j + first;
        fz[j] = c[j];
    }
    const TData atInput = interpolate(filtered, profile[0]);
    return trimEdges(atInput, longCutoff == DBL_MAX ? shortCutoff : longCutoff);
}

} // namespace Algos
