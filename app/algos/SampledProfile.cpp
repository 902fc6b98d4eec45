/*
 * Walks the grid's points once, keeping per sampling length the count, first and last index and
 * line sums, then builds each mean line from them.
 */
#include "SampledProfile.h"

namespace Algos {

SampledProfile::SampledProfile(const TData &profile, double samplingLength)
    : m_x(profile[0].constData())
    , m_z(profile[1].constData())
    , m_grid(profile, samplingLength)
{
    LineSums sums[SamplingGrid::maxCount];
    bool distinct[SamplingGrid::maxCount] = {};
    forEachPoint([&](int k, int i) {
        // Any later point at another x than the first marks the length's x as distinct for
        // MeanLine.
        if (m_points[k] == 0)
            m_first[k] = i;
        else if (m_x[i] != m_x[m_first[k]])
            distinct[k] = true;
        m_last[k] = i;
        ++m_points[k];
        sums[k].add(m_x[i], m_z[i]);
    });
    for (int k = 0; k < count(); ++k)
        m_lines[k] = MeanLine(sums[k], distinct[k]);
}

} // namespace Algos
