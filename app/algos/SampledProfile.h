#pragma once

#include "MeanLine.h"
#include "SamplingGrid.h"
#include "Types.h"

namespace Algos {

// A profile walked through its sampling lengths, with the mean line, the point count and
// the first and last point of each sampling length. Used by the parameter functions.
class SampledProfile
{
public:
    // profile must be a valid profile (two columns of equal length).
    SampledProfile(const TData &profile, double samplingLength);

    int count() const { return m_grid.count(); }
    int points(int k) const { return m_points[k]; }
    // x(last) − x(first) of sampling length k (0 when it holds no point).
    double tracedLength(int k) const { return m_points[k] ? m_x[m_last[k]] - m_x[m_first[k]] : 0; }

    double x(int i) const { return m_x[i]; }
    double z(int i) const { return m_z[i]; }
    double residual(int k, int i) const { return m_lines[k].residual(m_x[i], m_z[i]); }

    // f(k, i) for every point i of sampling length k, in profile order.
    template <class F>
    void forEachPoint(F &&f) const
    {
        m_grid.forEachPoint(m_x, f);
    }

    // f(k, previous, i) for every two consecutive points of sampling length k.
    template <class F>
    void forEachPair(F &&f) const
    {
        int current = -1;
        int previous = -1;
        forEachPoint([&](int k, int i) {
            if (k != current) {
                current = k;
                previous = -1;
            }
            if (previous >= 0)
                f(k, previous, i);
            previous = i;
        });
    }

    // Mean of value(k) over the sampling lengths k for which counts(k) holds; 0 when
    // none does.
    template <class Counts, class Value>
    double meanOverLengths(Counts counts, Value value) const
    {
        double sum = 0;
        int counted = 0;
        for (int k = 0; k < count(); ++k) {
            if (counts(k)) {
                sum += value(k);
                ++counted;
            }
        }
        return counted ? sum / counted : 0;
    }

private:
    const double *m_x;
    const double *m_z;
    SamplingGrid m_grid;
    int m_points[SamplingGrid::maxCount] = {};
    int m_first[SamplingGrid::maxCount] = {};
    int m_last[SamplingGrid::maxCount] = {};
    MeanLine m_lines[SamplingGrid::maxCount];
};

} // namespace Algos
