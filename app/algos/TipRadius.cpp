#include "TipRadius.h"

#include "ProfileTransforms.h"

#include <cfloat>
#include <cmath>

namespace Algos {

void eliminateTipRadius(TData &table, double radius, int mode)
{
    // A negative or NaN radius is no ball: the window would miss the point itself and
    // heights would become ±DBL_MAX.
    if (!isValidProfile(table) || !(radius >= 0))
        return;

    const QVector<double> &x = table.at(0);
    const QVector<double> &z = table.at(1);
    const int n = z.size();
    const bool lower = mode == 1;
    const double r2 = radius * radius;

    QVector<double> result(n);
    // Points enter and leave the window in index order, so the window is always the index
    // range [first, next): both ends only move forward.
    int first = 0;
    int next = 0;
    for (int k = 0; k < n; ++k) {
        while (first < next && x[first] < x[k] - radius)
            ++first;
        while (next < n && x[next] <= x[k] + radius)
            ++next;

        // Point k is always in its window, so the value is always replaced.
        double value = lower ? DBL_MAX : -DBL_MAX;
        for (int j = first; j < next; ++j) {
            const double dx = x[k] - x[j];
            // Rounding can make r² − dx² slightly negative at the window's edge: the NaN it
            // gives fails both comparisons and so never becomes the value.
            const double s = std::sqrt(r2 - dx * dx);
            const double v = lower ? z[j] - s : z[j] + s;
            if (lower ? v < value : v > value)
                value = v;
        }
        result[k] = value;
    }
    table[1] = result;
}

} // namespace Algos
