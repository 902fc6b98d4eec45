#include "TipRadius.h"

#include "ProfileTransforms.h"

#include <cfloat>
#include <cmath>
#include <deque>

namespace Algos {

namespace {

bool isAscending(const QVector<double> &x)
{
    for (int i = 1; i < x.size(); ++i) {
        if (!(x[i - 1] <= x[i]))
            return false;
    }
    return true;
}

// One envelope; Upper picks the largest z + s, the lower envelope the smallest z − s.
template<bool Upper>
QVector<double> envelope(const QVector<double> &x, const QVector<double> &z, double radius)
{
    const int n = z.size();
    const double r2 = radius * radius;
    auto better = [](double a, double b) { return Upper ? a > b : a < b; };
    // With x ascending the scan can go outward from each point and stop once no further
    // point can win: s only shrinks with distance and no height passes the window's extreme.
    // The result is the same as scanning the whole window (every comparison is exact).
    const bool outward = isAscending(x);

    QVector<double> result(n);
    // Points enter and leave the window in index order, so the window is always the index
    // range [first, next): both ends only move forward.
    int first = 0;
    int next = 0;
    std::deque<int> extremes; // indices of the window whose heights are its running extremes
    for (int k = 0; k < n; ++k) {
        while (first < next && x[first] < x[k] - radius)
            ++first;
        while (next < n && x[next] <= x[k] + radius) {
            // A NaN height never wins, so it takes no part in the extremes either.
            if (!std::isnan(z[next])) {
                while (!extremes.empty() && !better(z[extremes.back()], z[next]))
                    extremes.pop_back();
                extremes.push_back(next);
            }
            ++next;
        }
        while (!extremes.empty() && extremes.front() < first)
            extremes.pop_front();

        // Point k is always in its window, so the value is always replaced.
        double value = Upper ? -DBL_MAX : DBL_MAX;
        auto visit = [&](int j) {
            const double dx = x[k] - x[j];
            // Rounding can make r² − dx² slightly negative at the window's edge: the NaN it
            // gives fails every comparison and so never becomes the value nor stops the scan.
            const double s = std::sqrt(r2 - dx * dx);
            const double v = Upper ? z[j] + s : z[j] - s;
            if (better(v, value))
                value = v;
            if (!outward || extremes.empty())
                return true;
            const double bound = Upper ? z[extremes.front()] + s : z[extremes.front()] - s;
            return better(bound, value);
        };
        if (outward) {
            visit(k);
            for (int j = k + 1; j < next && visit(j); ++j) {
            }
            for (int j = k - 1; j >= first && visit(j); --j) {
            }
        } else {
            for (int j = first; j < next; ++j)
                visit(j);
        }
        result[k] = value;
    }
    return result;
}

} // namespace

void eliminateTipRadius(TData &table, double radius, int mode)
{
    // A negative or NaN radius is no ball: the window would miss the point itself and
    // heights would become ±DBL_MAX.
    if (!isValidProfile(table) || !(radius >= 0))
        return;
    const QVector<double> &x = table.at(0);
    const QVector<double> &z = table.at(1);
    table[1] = mode == 1 ? envelope<false>(x, z, radius) : envelope<true>(x, z, radius);
}

} // namespace Algos
