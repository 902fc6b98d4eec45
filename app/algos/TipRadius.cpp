#include "TipRadius.h"

#include <cfloat>
#include <cmath>

namespace {

bool isValidTable(const TData &table)
{
    return table.size() >= 2 && table.at(0).size() == table.at(1).size() && table.at(0).size() > 1;
}

} // namespace

namespace Algos {

void eliminateTipRadius(TData &table, double radius, int mode)
{
    if (!isValidTable(table))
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

        double value = lower ? DBL_MAX : -DBL_MAX;
        bool found = false;
        for (int j = first; j < next; ++j) {
            const double dx = x[k] - x[j];
            // Rounding can make r² − dx² slightly negative at the window's edge: the NaN it
            // gives fails both comparisons and so never becomes the value.
            const double s = std::sqrt(r2 - dx * dx);
            const double v = lower ? z[j] - s : z[j] + s;
            if (lower ? v < value : v > value) {
                value = v;
                found = true;
            }
        }
        // Only a negative or NaN radius or unsorted x leave no circle at all; the point then
        // keeps its height instead of becoming ±DBL_MAX.
        result[k] = found ? value : z[k];
    }
    table[1] = result;
}

} // namespace Algos
