/*
 * Places up to maxCount sampling lengths over the span of x, separated by equal gaps so that the
 * first starts at the first point and the last ends at the last point.
 */
#include "SamplingGrid.h"

#include <algorithm>
#include <cmath>

namespace Algos {

SamplingGrid::SamplingGrid(const TData &profile, double samplingLength)
{
    // Without two columns or with no points, count stays 0.
    if (profile.size() < 2)
        return;
    m_points = std::min(profile[0].size(), profile[1].size());
    if (m_points == 0)
        return;

    const QVector<double> &x = profile[0];
    const double length = x[m_points - 1] - x[0];
    // A zero or NaN sampling length gives no finite quotient, and no sampling length.
    const double whole = std::floor(length / samplingLength);
    if (!std::isfinite(whole) || whole < 1)
        return;

    double gap = 0;
    // Length 12 with sampling length 2 gives whole 6, so 5 lengths with gap (12 − 10)·0.25 = 0.5:
    // starts 0, 2.5, 5, 7.5, 10.
    if (whole >= 6) {
        m_count = maxCount;
        gap = (length - maxCount * samplingLength) * 0.25;
    } else {
        m_count = int(whole);
        // A single length gets no gap and starts at the first point.
        if (m_count > 1)
            gap = (length - m_count * samplingLength) / (m_count - 1);
    }

    double a = x[0];
    for (int k = 0; k < m_count; ++k) {
        m_start[k] = a;
        m_end[k] = a + samplingLength;
        a += samplingLength + gap;
    }
}

} // namespace Algos
