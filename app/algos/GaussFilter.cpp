#include "GaussFilter.h"

#include "ProfileTransforms.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <memory>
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

// Values carried through all their short passes while they stay in the core's cache.
constexpr int cacheBlock = 2048;
// Twiddles of a long pass are coarse[j / fineCount] · fine[j % fineCount].
constexpr int fineCount = 64;

// The passes of the iterative radix-2 transform on n interleaved complex values, in
// place. Decimation in time takes bit-reversed order to natural order, decimation in
// frequency natural order to bit-reversed order. The forward sign is exp(+iθ); the inverse
// uses the conjugate twiddles and leaves the 1/n scaling to the caller. Passes run two at
// a time on four values, the short ones block by block while the block stays in the cache.
class Radix2
{
public:
    explicit Radix2(int n)
        : m_n(n)
        , m_block(std::min(n, cacheBlock))
    {
        // Twiddles of the short passes, laid out pass by pass so that each reads them in
        // order: table[l/2 + j] = exp(i·2πj/l) for the passes of length l up to a block.
        std::vector<double> longest(2 * std::max(m_block, 1));
        fillTwiddles(longest.data(), std::max(m_block, 1), twoPi / m_block);
        m_short.resize(2 * std::max(m_block, 1));
        for (int l = 2; l <= m_block; l <<= 1) {
            for (int j = 0; j < l / 2; ++j) {
                m_short[2 * (l / 2 + j)] = longest[2 * j * (m_block / l)];
                m_short[2 * (l / 2 + j) + 1] = longest[2 * j * (m_block / l) + 1];
            }
        }
        // Those of the paired passes l and 2l, side by side for each j: w_l^j, w_2l^j and
        // w_2l^3j at quad[3l + 6j].
        m_quad.resize(3 * std::max(m_block, 2));
        for (int l = 2; 2 * l <= m_block; l <<= 1) {
            const int stride = m_block / (2 * l);
            for (int j = 0; j < l / 2; ++j) {
                double *w = m_quad.data() + 3 * l + 6 * j;
                for (int t = 0; t < 3; ++t) {
                    const int k = (t == 0 ? 2 * j : t == 1 ? j : 3 * j) * stride;
                    w[2 * t] = longest[2 * k];
                    w[2 * t + 1] = longest[2 * k + 1];
                }
            }
        }
        if (n > m_block) {
            m_fine.resize(2 * fineCount);
            m_coarse.resize(2 * (n / 2 / fineCount));
        }
    }

    template <bool Inverse>
    void inTime(double *a)
    {
        for (int s = 0; s < m_n; s += m_block) {
            int l = 2;
            for (; 2 * l <= m_block; l *= 4)
                shortPasses<Inverse, false>(a + 2 * s, l, true);
            if (l <= m_block)
                shortPasses<Inverse, false>(a + 2 * s, l, false);
        }
        int len = 2 * m_block;
        for (; 2 * len <= m_n; len *= 4)
            longPasses<Inverse, false>(a, len, true);
        if (len <= m_n)
            longPasses<Inverse, false>(a, len, false);
    }

    template <bool Inverse>
    void inFrequency(double *a)
    {
        int len = m_n;
        for (; len / 2 > m_block; len /= 4)
            longPasses<Inverse, true>(a, len / 2, true);
        if (len > m_block) {
            longPasses<Inverse, true>(a, len, false);
            len /= 2;
        }
        for (int s = 0; s < m_n; s += m_block) {
            int l = m_block;
            for (; l >= 4; l /= 4)
                shortPasses<Inverse, true>(a + 2 * s, l / 2, true);
            if (l == 2)
                shortPasses<Inverse, true>(a + 2 * s, l, false);
        }
    }

private:
    // (p, q) -> (p + w·q, p - w·q) in time, (p + q, (p - q)·w) in frequency.
    template <bool Inverse, bool Frequency>
    static inline void butterfly(double &pr, double &pi, double &qr, double &qi, double wr,
                                 double wi)
    {
        if (Inverse)
            wi = -wi;
        if (Frequency) {
            const double dr = pr - qr, di = pi - qi;
            pr += qr;
            pi += qi;
            qr = dr * wr - di * wi;
            qi = dr * wi + di * wr;
        } else {
            const double vr = qr * wr - qi * wi;
            const double vi = qr * wi + qi * wr;
            qr = pr - vr;
            qi = pi - vi;
            pr += vr;
            pi += vi;
        }
    }

    // Passes l and 2l on the values j, j + l/2, j + l, j + 3l/2 (p0 points at j; offsets in
    // doubles): (0, 1) and (2, 3) with w1 = w_l^j, (0, 2) with w2 = w_2l^j and (1, 3) with
    // w3 = w_2l^(j + l/2); in time the pass l comes first, in frequency the pass 2l.
    template <bool Inverse, bool Frequency>
    static inline void fourPoint(double *p0, int l, double w1r, double w1i, double w2r,
                                 double w2i, double w3r, double w3i)
    {
        double *p1 = p0 + l, *p2 = p0 + 2 * l, *p3 = p0 + 3 * l;
        double a0r = p0[0], a0i = p0[1], a1r = p1[0], a1i = p1[1];
        double a2r = p2[0], a2i = p2[1], a3r = p3[0], a3i = p3[1];
        if (Frequency) {
            butterfly<Inverse, true>(a0r, a0i, a2r, a2i, w2r, w2i);
            butterfly<Inverse, true>(a1r, a1i, a3r, a3i, w3r, w3i);
            butterfly<Inverse, true>(a0r, a0i, a1r, a1i, w1r, w1i);
            butterfly<Inverse, true>(a2r, a2i, a3r, a3i, w1r, w1i);
        } else {
            butterfly<Inverse, false>(a0r, a0i, a1r, a1i, w1r, w1i);
            butterfly<Inverse, false>(a2r, a2i, a3r, a3i, w1r, w1i);
            butterfly<Inverse, false>(a0r, a0i, a2r, a2i, w2r, w2i);
            butterfly<Inverse, false>(a1r, a1i, a3r, a3i, w3r, w3i);
        }
        p0[0] = a0r;
        p0[1] = a0i;
        p1[0] = a1r;
        p1[1] = a1i;
        p2[0] = a2r;
        p2[1] = a2i;
        p3[0] = a3r;
        p3[1] = a3i;
    }

    // The same two passes as one radix-4 step: with w = w_2l^j the values at j + l/2,
    // j + l and j + 3l/2 are taken times w², w and w³ (in time; in frequency the results
    // at those places): three multiplications instead of four. w holds w², w and w³.
    template <bool Inverse, bool Frequency>
    static inline void radix4(double *p0, int l, const double *w)
    {
        double *p1 = p0 + l, *p2 = p0 + 2 * l, *p3 = p0 + 3 * l;
        const double w1r = w[0], w1i = Inverse ? -w[1] : w[1];
        const double w2r = w[2], w2i = Inverse ? -w[3] : w[3];
        const double w3r = w[4], w3i = Inverse ? -w[5] : w[5];
        const double a0r = p0[0], a0i = p0[1], a1r = p1[0], a1i = p1[1];
        const double a2r = p2[0], a2i = p2[1], a3r = p3[0], a3i = p3[1];
        if (Frequency) {
            const double s0r = a0r + a2r, s0i = a0i + a2i, d0r = a0r - a2r, d0i = a0i - a2i;
            const double s1r = a1r + a3r, s1i = a1i + a3i, d1r = a1r - a3r, d1i = a1i - a3i;
            // i·d1, or -i·d1 inverse
            const double rr = Inverse ? d1i : -d1i, ri = Inverse ? -d1r : d1r;
            const double er = s0r - s1r, ei = s0i - s1i;
            const double fr = d0r + rr, fi = d0i + ri;
            const double gr = d0r - rr, gi = d0i - ri;
            p0[0] = s0r + s1r;
            p0[1] = s0i + s1i;
            p1[0] = er * w1r - ei * w1i;
            p1[1] = er * w1i + ei * w1r;
            p2[0] = fr * w2r - fi * w2i;
            p2[1] = fr * w2i + fi * w2r;
            p3[0] = gr * w3r - gi * w3i;
            p3[1] = gr * w3i + gi * w3r;
        } else {
            const double u1r = a1r * w1r - a1i * w1i, u1i = a1r * w1i + a1i * w1r;
            const double u2r = a2r * w2r - a2i * w2i, u2i = a2r * w2i + a2i * w2r;
            const double u3r = a3r * w3r - a3i * w3i, u3i = a3r * w3i + a3i * w3r;
            const double s0r = a0r + u1r, s0i = a0i + u1i, d0r = a0r - u1r, d0i = a0i - u1i;
            const double s1r = u2r + u3r, s1i = u2i + u3i, d1r = u2r - u3r, d1i = u2i - u3i;
            const double rr = Inverse ? d1i : -d1i, ri = Inverse ? -d1r : d1r;
            p0[0] = s0r + s1r;
            p0[1] = s0i + s1i;
            p2[0] = s0r - s1r;
            p2[1] = s0i - s1i;
            p1[0] = d0r + rr;
            p1[1] = d0i + ri;
            p3[0] = d0r - rr;
            p3[1] = d0i - ri;
        }
    }

    // Passes 2 and 4, whose twiddles are 1, 1 and ±i: no multiplication.
    template <bool Inverse, bool Frequency>
    static inline void shortestPair(double *p)
    {
        double a0r = p[0], a0i = p[1], a1r = p[2], a1i = p[3];
        double a2r = p[4], a2i = p[5], a3r = p[6], a3i = p[7];
        const auto plain = [](double &xr, double &xi, double &yr, double &yi) {
            const double dr = xr - yr, di = xi - yi;
            xr += yr;
            xi += yi;
            yr = dr;
            yi = di;
        };
        // (x, y) -> (x + i·y, x - i·y) in time; (x + y, (x - y)·i) in frequency (-i inverse)
        const auto turned = [](double &xr, double &xi, double &yr, double &yi) {
            if (Frequency) {
                const double dr = xr - yr, di = xi - yi;
                xr += yr;
                xi += yi;
                yr = Inverse ? di : -di;
                yi = Inverse ? -dr : dr;
            } else {
                const double vr = Inverse ? yi : -yi, vi = Inverse ? -yr : yr;
                yr = xr - vr;
                yi = xi - vi;
                xr += vr;
                xi += vi;
            }
        };
        if (Frequency) {
            plain(a0r, a0i, a2r, a2i);
            turned(a1r, a1i, a3r, a3i);
            plain(a0r, a0i, a1r, a1i);
            plain(a2r, a2i, a3r, a3i);
        } else {
            plain(a0r, a0i, a1r, a1i);
            plain(a2r, a2i, a3r, a3i);
            plain(a0r, a0i, a2r, a2i);
            turned(a1r, a1i, a3r, a3i);
        }
        p[0] = a0r;
        p[1] = a0i;
        p[2] = a1r;
        p[3] = a1i;
        p[4] = a2r;
        p[5] = a2i;
        p[6] = a3r;
        p[7] = a3i;
    }

    // The pass l within one block, or with pair the passes l and 2l.
    template <bool Inverse, bool Frequency>
    void shortPasses(double *a, int l, bool pair)
    {
        const int half = l / 2;
        const double *w1 = m_short.data() + l;
        if (!pair) {
            for (int s = 0; s < m_block; s += l) {
                double *p = a + 2 * s;
                double *q = p + 2 * half;
                for (int j = 0; j < half; ++j)
                    butterfly<Inverse, Frequency>(p[2 * j], p[2 * j + 1], q[2 * j], q[2 * j + 1],
                                                  w1[2 * j], w1[2 * j + 1]);
            }
            return;
        }
        if (l == 2) {
            for (int s = 0; s < m_block; s += 4)
                shortestPair<Inverse, Frequency>(a + 2 * s);
            return;
        }
        const double *w = m_quad.data() + 3 * l;
        for (int s = 0; s < m_block; s += 2 * l) {
            double *p = a + 2 * s;
            for (int j = 0; j < half; ++j)
                radix4<Inverse, Frequency>(p + 2 * j, l, w + 6 * j);
        }
    }

    // The pass len over the whole array, or with pair the passes len and 2·len. The twiddle
    // t = w^j of the longer pass is one complex product of two short tables, both advanced
    // by multiplication with an exact value every 64 steps, instead of a table of n/2
    // values that every call would fill; with a pair, w_len^j = t² and
    // w_2len^(j + len/2) = i·t.
    template <bool Inverse, bool Frequency>
    void longPasses(double *a, int len, bool pair)
    {
        const int half = len / 2;
        const int span = pair ? 2 * len : len;
        const double angle = twoPi / span;
        fillTwiddles(m_fine.data(), fineCount, angle);
        fillTwiddles(m_coarse.data(), half / fineCount, angle * fineCount);
        for (int s = 0; s < m_n; s += span) {
            double *p = a + 2 * s;
            double *q = p + 2 * half;
            for (int c = 0; c < half / fineCount; ++c) {
                const double cr = m_coarse[2 * c], ci = m_coarse[2 * c + 1];
                for (int f = 0; f < fineCount; ++f) {
                    const double fr = m_fine[2 * f], fi = m_fine[2 * f + 1];
                    const double tr = cr * fr - ci * fi, ti = cr * fi + ci * fr;
                    const int j = 2 * (c * fineCount + f);
                    if (pair)
                        fourPoint<Inverse, Frequency>(p + j, len, tr * tr - ti * ti,
                                                      2 * tr * ti, tr, ti, -ti, tr);
                    else
                        butterfly<Inverse, Frequency>(p[j], p[j + 1], q[j], q[j + 1], tr, ti);
                }
            }
        }
    }

    const int m_n;
    const int m_block;
    std::vector<double> m_short;
    std::vector<double> m_quad;
    std::vector<double> m_fine;
    std::vector<double> m_coarse;
};

// Bit-reversal reordering of n interleaved complex values, n a power of two.
void bitReverse(double *a, int n)
{
    int j = 0;
    for (int i = 1; i < n; ++i) {
        int bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j) {
            std::swap(a[2 * i], a[2 * j]);
            std::swap(a[2 * i + 1], a[2 * j + 1]);
        }
    }
}

// Transmission exp(-π (α·cutoff / wavelength)²) of the Gaussian weighting function.
// Below -746 exp() is 0 anyway; testing first spares its slow underflow path, which most
// bins of a long cut-off take.
inline double transmission(double cutoff, double wavelength)
{
    const double a = gaussAlpha * cutoff / wavelength;
    const double e = -(twoPi / 2) * a * a;
    return e < -746 ? 0.0 : std::exp(e);
}

// Heights of the polyline through (xs(i), zs(i)), i < n, at the positions at(k), k < count,
// handed to put(k, position, height): linear between points, before the first point along
// the first segment, after the last point the last height. The search only moves forward,
// so ascending positions take one pass.
template <class Xs, class Zs, class At, class Put>
inline void interpolateAlong(int n, Xs xs, Zs zs, int count, At at, Put put)
{
    for (int i = 1, k = 0; k < count; ++k) {
        const double d = at(k);
        while (i < n && !(d <= xs(i)))
            ++i;
        put(k, d,
            i < n ? (d - xs(i - 1)) / (xs(i) - xs(i - 1)) * (zs(i) - zs(i - 1)) + zs(i - 1) : zs(n - 1));
    }
}

// The x that stay when half a cut-off is dropped at each end of [first, last]: all of them
// when the profile is no longer than the cut-off.
struct KeptRange
{
    bool trims;
    double lo;
    double hi;

    bool keeps(double x) const { return !trims || (x >= lo && x <= hi); }
};

KeptRange keptRange(double first, double last, double cutoff)
{
    const double lo = first + cutoff / 2;
    const double hi = last - cutoff / 2;
    return {!(cutoff > last - first) && !(lo >= hi), lo, hi};
}

// transmission(cutoff, n·dx / k) of the bins k < count, handed to put(k, value); bin 0 as
// if its wavelength followed the same rule. The exponent is -b·k², so a run of 64 bins
// takes two exp() in place of 64: exp(-b·(k0 + d)²) = exp(-b·k0²) · exp(-2b·k0)^d · exp(-b·d²),
// each value within a few dozen roundings of the direct one.
template <class Put>
void transmissionsOfBins(int count, int n, double dx, double cutoff, Put put)
{
    const double scaled = gaussAlpha * cutoff / (n * dx);
    const double b = (twoPi / 2) * scaled * scaled;
    if (!(b < DBL_MAX)) { // an endless cut-off or no spacing: the direct values
        for (int k = 0; k < count; ++k)
            put(k, transmission(cutoff, binWavelength(k, n, dx)));
        return;
    }
    constexpr int run = 64;
    double tail[run];
    for (int d = 0; d < run; ++d)
        tail[d] = std::exp(-b * d * d);
    for (int k0 = 0; k0 < count; k0 += run) {
        const double head = std::exp(-b * k0 * double(k0));
        if (head == 0) { // the values only fall from here
            for (int k = k0; k < count; ++k)
                put(k, 0.0);
            return;
        }
        const double step = std::exp(-2 * b * k0);
        const int end = std::min(run, count - k0);
        double power = 1;
        for (int d = 0; d < end; ++d) {
            put(k0 + d, head * power * tail[d]);
            power *= step;
        }
    }
}

} // namespace

std::vector<double> binWeights(int count, int n, double dx, double longCutoff, double shortCutoff)
{
    std::vector<double> weights(count);
    double *w = weights.data();
    transmissionsOfBins(count, n, dx, shortCutoff, [w](int k, double t) { w[k] = t; });
    transmissionsOfBins(count, n, dx, longCutoff,
                        [w](int k, double t) { w[k] = std::fabs(w[k] - t); });
    w[0] = gaussianWeight(binWavelength(0, n, dx), longCutoff, shortCutoff);
    return weights;
}

namespace {

double *raw(Spectrum &spectrum)
{
    return reinterpret_cast<double *>(spectrum.data());
}

// Weighs the spectrum of n = 2·half real values, given as the half-size spectrum C of their
// packing into complex points (C in bit-reversed order, as decimation in frequency leaves
// it), and leaves the weighted C in place for the inverse transform. Bins k and n - k of
// the real spectrum hold the wavelength n·dx / k (bin 0: the mean value, bin n/2: 2·dx).
// With w = exp(i·2πk/n) and C' = conj C[half - k]:
//   E = (C[k] + C') / 2,  O = (C[k] - C') / 2i,  Z[k] = E + w·O,  Z[n - k] = conj Z[k],
//   Z[half - k] = conj(E - w·O);
// and back with Z' = conj Z[half - k]: E = (Z[k] + Z') / 2, O = (Z[k] - Z') / 2 · conj w,
//   C[k] = E + i·O,  C[half - k] = conj E + i·conj O.
class RealSpectrumWeigher
{
public:
    RealSpectrumWeigher(double *c, int half, double dx, double longCutoff, double shortCutoff)
        : m_c(c)
        , m_half(half)
        , m_n(2 * half)
        , m_weights(binWeights(half + 1, 2 * half, dx, longCutoff, shortCutoff))
    {
    }

    void run()
    {
        // Bins 0 and n/2 are real and share C[0].
        const double z0 = (m_c[0] + m_c[1]) * weightOf(0);
        const double zh = (m_c[0] - m_c[1]) * weightOf(m_half);
        m_c[0] = (z0 + zh) / 2;
        m_c[1] = (z0 - zh) / 2;
        if (m_half < 2)
            return;
        // Place 1 holds bin half/2, its own partner.
        pair(m_half / 2, 2, 2, 0, 1);

        // In bit-reversed order the places [2^h, 2^(h+1)) hold the bins k with
        // k = 2^(m-1-h) · odd, and place p pairs with place 3·2^h - 1 - p, which holds
        // half - k: both ends of each octave are walked towards its middle. Stepping to the
        // next place adds 3·2^(m-1-c) - 2^m to k, c being the trailing ones of the step
        // count, so w^k advances by one multiplication with exp(2πi·that / n).
        int bits = 0;
        while ((1 << bits) < m_half)
            ++bits;
        std::vector<double> stepRe(bits + 1), stepIm(bits + 1);
        for (int c = 0; c <= bits; ++c) {
            const double delta = 3.0 * std::ldexp(1.0, bits - 1 - c) - std::ldexp(1.0, bits);
            stepRe[c] = std::cos(twoPi * delta / m_n);
            stepIm[c] = std::sin(twoPi * delta / m_n);
        }
        for (int h = 1; h < bits; ++h) {
            const int start = 1 << h;
            int k = 1 << (bits - 1 - h);
            double wr = 0, wi = 0;
            for (int t = 0; t < start / 2; ++t) {
                if ((t & 63) == 0) {
                    wr = std::cos(twoPi * k / m_n);
                    wi = std::sin(twoPi * k / m_n);
                }
                pair(k, 2 * (start + t), 2 * (2 * start - 1 - t), wr, wi);
                int c = 0;
                while (t & (1 << c))
                    ++c;
                k += 3 * (1 << (bits - 1 - c)) - (1 << bits);
                const double r = wr * stepRe[c] - wi * stepIm[c];
                wi = wr * stepIm[c] + wi * stepRe[c];
                wr = r;
            }
        }
    }

private:
    double weightOf(int k) const
    {
        return m_weights[k];
    }

    // Bins k (at ck) and half - k (at cm, offsets in doubles), w = w^k.
    void pair(int k, int pk, int pm, double wr, double wi)
    {
        double *ck = m_c + pk;
        double *cm = m_c + pm;
        const double ckr = ck[0], cki = ck[1];
        const double cmr = cm[0], cmi = -cm[1];
        const double er = (ckr + cmr) / 2, ei = (cki + cmi) / 2;
        const double or_ = (cki - cmi) / 2, oi = -(ckr - cmr) / 2;
        const double tr = wr * or_ - wi * oi, ti = wr * oi + wi * or_; // w·O
        const double gk = weightOf(k);
        const double gm = pm == pk ? gk : weightOf(m_half - k);
        const double zkr = (er + tr) * gk, zki = (ei + ti) * gk;  // weighted Z[k]
        const double ymr = (er - tr) * gm, ymi = (ei - ti) * gm;  // and conj Z[half - k]
        const double e2r = (zkr + ymr) / 2, e2i = (zki + ymi) / 2;
        const double dr = (zkr - ymr) / 2, di = (zki - ymi) / 2;
        const double o2r = dr * wr + di * wi, o2i = di * wr - dr * wi; // · conj w
        ck[0] = e2r - o2i;
        ck[1] = e2i + o2r;
        if (pm != pk) {
            cm[0] = e2r + o2i;
            cm[1] = o2r - e2i;
        }
    }

    double *const m_c;
    const int m_half;
    const int m_n;
    const std::vector<double> m_weights;
};

} // namespace

double gaussianWeight(double wavelength, double longCutoff, double shortCutoff)
{
    if (wavelength > DBL_MAX)
        return 0;
    return std::fabs(transmission(shortCutoff, wavelength) - transmission(longCutoff, wavelength));
}

double binWavelength(int k, int n, double dx)
{
    return k == 0 ? meanWavelength : n * dx / k;
}

double effectiveCutoff(double longCutoff, double shortCutoff)
{
    return longCutoff == DBL_MAX ? shortCutoff : longCutoff;
}

void bitReversePermute(Spectrum &spectrum)
{
    const int n = spectrum.size();
    if (n < 2 || !isPowerOfTwo(n)) // the counter would run past the end
        return;
    bitReverse(raw(spectrum), n);
}

void fft(Spectrum &spectrum, bool inverse)
{
    const int n = spectrum.size();
    if (n < 2 || !isPowerOfTwo(n))
        return;
    double *a = raw(spectrum);
    bitReverse(a, n);
    Radix2 radix2(n);
    if (inverse) {
        radix2.inTime<true>(a);
        const double scale = 1.0 / n;
        for (int i = 0; i < 2 * n; ++i)
            a[i] *= scale;
    } else {
        radix2.inTime<false>(a);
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
    double *bins = raw(spectrum);
    for (int k = 0; k < count; ++k) {
        if (wavelengths[k] > DBL_MAX) {
            bins[2 * k] = 0;
            bins[2 * k + 1] = 0;
            continue;
        }
        const double weight = gaussianWeight(wavelengths[k], longCutoff, shortCutoff);
        bins[2 * k] *= weight;
        bins[2 * k + 1] *= weight;
    }
}

TData interpolate(const TData &profile, const QVector<double> &newX)
{
    if (profile.size() != 2 || profile[0].size() != profile[1].size() || profile[0].isEmpty())
        return {};
    const double *x = profile[0].constData();
    const double *z = profile[1].constData();
    QVector<double> heights(newX.size());
    double *out = heights.data();
    interpolateAlong(
        profile[0].size(), [x](int i) { return x[i]; }, [z](int i) { return z[i]; }, newX.size(),
        [&newX](int k) { return newX[k]; }, [out](int k, double, double height) { out[k] = height; });
    return {newX, heights};
}

PowerOfTwoGrid powerOfTwoGrid(const TData &profile)
{
    const QVector<double> &x = profile[0];
    int n = 1;
    while (n < x.size())
        n <<= 1;
    return {n, x.first(), (x.last() - x.first()) / (n - 1)};
}

void resampleOnto(const TData &profile, const PowerOfTwoGrid &grid, double *heights)
{
    const QVector<double> &x = profile[0];
    const QVector<double> &z = profile[1];
    if (grid.count == x.size()) {
        std::copy(z.cbegin(), z.cend(), heights);
        return;
    }
    interpolateAlong(
        x.size(), [&x](int i) { return x[i]; }, [&z](int i) { return z[i]; }, grid.count,
        [&grid](int j) { return grid.x(j); }, [heights](int j, double, double height) { heights[j] = height; });
}

GridLine removeLine(double *heights, int count)
{
    if (count < 2)
        return {};
    // Centred indices keep the sums small; sum((i - c)·z) equals sum((i - c)(z - mean)).
    const double centre = (count - 1) / 2.0;
    double sum = 0, moment = 0;
    for (int i = 0; i < count; ++i) {
        sum += heights[i];
        moment += (i - centre) * heights[i];
    }
    const double mean = sum / count;
    const double slope = moment / (double(count) * (double(count) * count - 1) / 12);
    const GridLine line{mean - slope * centre, slope};
    for (int i = 0; i < count; ++i)
        heights[i] -= line.at(i);
    return line;
}

double lineGain(double longCutoff, double shortCutoff)
{
    // A line is an infinite wavelength: a finite cut-off's mean line passes all of it.
    const auto passes = [](double cutoff) { return cutoff == DBL_MAX ? 0.0 : 1.0; };
    return std::fabs(passes(shortCutoff) - passes(longCutoff));
}

TData backToProfileX(const TData &profile, const PowerOfTwoGrid &grid, const double *heights,
                     double scale, const GridLine &line, double cutoff)
{
    const QVector<double> &x = profile[0];
    const KeptRange range = keptRange(x.first(), x.last(), cutoff);
    int kept = x.size();
    if (range.trims) {
        kept = 0;
        for (const double d : x)
            kept += range.keeps(d);
    }
    QVector<double> keptX(kept);
    QVector<double> keptZ(kept);
    double *outX = keptX.data();
    double *outZ = keptZ.data();
    interpolateAlong(
        grid.count, [&grid](int i) { return grid.x(i); },
        [heights, scale, &line](int i) { return heights[i] * scale + line.at(i); }, x.size(),
        [&x](int k) { return x[k]; },
        [&](int, double d, double height) {
            if (range.keeps(d)) {
                *outX++ = d;
                *outZ++ = height;
            }
        });
    return {keptX, keptZ};
}

TData resampleToPowerOfTwo(const TData &profile)
{
    if (profile.size() != 2 || profile[0].size() != profile[1].size() || profile[0].isEmpty())
        return {};
    if (isPowerOfTwo(profile[0].size()))
        return profile;
    const PowerOfTwoGrid grid = powerOfTwoGrid(profile);
    QVector<double> x(grid.count);
    for (int i = 0; i < grid.count; ++i)
        x[i] = grid.x(i);
    QVector<double> z(grid.count);
    resampleOnto(profile, grid, z.data());
    return {x, z};
}

TData trimEdges(TData profile, double cutoff)
{
    if (!isValidProfile(profile))
        return profile;
    const TData &in = profile; // read through const: no copy of the shared columns
    const QVector<double> &x = in[0];
    const QVector<double> &z = in[1];
    const int n = x.size();
    const KeptRange range = keptRange(x.first(), x.last(), cutoff);
    if (!range.trims)
        return profile;
    const double expected = std::floor((range.hi - range.lo) / ((x.last() - x.first()) / n));
    const int room = expected > 0 ? int(std::min<double>(expected, n)) : 0;
    TData result(2);
    result[0].reserve(room);
    result[1].reserve(room);
    for (int i = 0; i < n; ++i) {
        if (range.keeps(x[i])) {
            result[0].append(x[i]);
            result[1].append(z[i]);
        }
    }
    return result;
}

// The filter runs the steps of resampleToPowerOfTwo, the transform, applyGaussianWeights,
// interpolate and trimEdges on one buffer, its weights within a few roundings of
// gaussianWeight: a trace of 10^6 points would otherwise allocate and fill several tables
// of 2^20 rows per call.
TData gaussFilter(const TData &profile, double longCutoff, double shortCutoff)
{
    if (profile.size() != 2 || !isValidProfile(profile))
        return {};
    // Heights on 2^k evenly spaced x. The same spacing places the filtered heights again,
    // and gives each bin its wavelength.
    const PowerOfTwoGrid grid = powerOfTwoGrid(profile);
    const int n = grid.count;
    const int half = n / 2;
    // The n real heights are transformed as n/2 complex points, even samples as real and
    // odd samples as imaginary parts.
    std::unique_ptr<double[]> packed(new double[n]);
    double *c = packed.get();
    resampleOnto(profile, grid, c);
    // The transform sees the heights as one period of a periodic profile: without their
    // line, a tilted profile's jump from its last height to its first would bend both ends.
    const GridLine line = removeLine(c, n);
    // Decimation in frequency leaves the spectrum in bit-reversed order, the weighing works
    // in that order, and decimation in time takes it back: no reordering pass is needed.
    {
        Radix2 radix2(half);
        radix2.inFrequency<false>(c);
        RealSpectrumWeigher(c, half, grid.step, longCutoff, shortCutoff).run();
        radix2.inTime<true>(c);
    }
    // The inverse's 1/n scaling is applied to the heights as they are read.
    const double gain = lineGain(longCutoff, shortCutoff);
    const GridLine passed{line.offset * gain, line.slope * gain};
    return backToProfileX(profile, grid, c, 1.0 / half, passed, effectiveCutoff(longCutoff, shortCutoff));
}

} // namespace Algos
