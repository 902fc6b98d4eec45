#pragma once

#include "Types.h"

namespace Algos {

// Where the sampling lengths of a profile lie, and which points fall into them. The
// parameter functions walk the profile through it instead of copying it apart.
class SamplingGrid
{
public:
    static constexpr int maxCount = 5;

    // Points are columns 0 and 1 as far as both reach.
    SamplingGrid(const TData &profile, double samplingLength);

    int count() const { return m_count; }
    int pointCount() const { return m_points; }

    // Calls f(k, i) for every point i that falls into sampling length k, in profile order
    // (so k never decreases). The cursor only moves forward: once a point lies past the
    // last range, every later point is dropped too.
    template <class F>
    void forEachPoint(const double *x, F &&f) const
    {
        int k = 0;
        for (int i = 0; i < m_points; ++i) {
            while (k < m_count && x[i] > m_end[k])
                ++k;
            if (k == m_count)
                return;
            if (x[i] >= m_start[k])
                f(k, i);
        }
    }

private:
    int m_points = 0;
    int m_count = 0;
    double m_start[maxCount] = {};
    double m_end[maxCount] = {};
};

} // namespace Algos
