#pragma once

namespace Algos {

// Running sums of a least-squares straight line z = c0 + c1·x.
struct LineSums
{
    int n = 0;
    double sx = 0, sz = 0, sxx = 0, sxz = 0;

    void add(double x, double z)
    {
        ++n;
        sx += x;
        sz += z;
        sxx += x * x;
        sxz += x * z;
    }
    // No guard: with fewer than two distinct x the slope is infinite or NaN.
    double slope() const { return (n * sxz - sx * sz) / (n * sxx - sx * sx); }
    double intercept(double slope) const { return (sz - sx * slope) / n; }
};

} // namespace Algos
