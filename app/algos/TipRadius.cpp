#include "TipRadius.h"

#include "ProfileTransforms.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <vector>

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
    // Written so that it compiles to a min/max instruction: no branch to mispredict. The
    // first of equal values stays, as with a plain "if better" (it matters for ±0 only).
    auto pick = [](double v, double value) {
        if (Upper)
            return v > value ? v : value;
        return v < value ? v : value;
    };
    // With x ascending the scan can go outward from each point and stop once no further
    // point can win: s only shrinks with distance and no height passes the window's extreme.
    // The result is the same as scanning the whole window in the order k, right side, left
    // side (every comparison is exact; the order decides which of +0 and −0 stays).
    const bool outward = isAscending(x);

    const double *xs = x.constData();
    const double *zs = z.constData();
    QVector<double> result(n);
    double *out = result.data();
    // Points enter and leave the window in index order, so the window is always the index
    // range [first, next): both ends only move forward.
    int first = 0;
    int next = 0;
    // Indices of the window whose heights are its running extremes, front at head. Every
    // index goes in once, so n slots are enough.
    std::vector<int> extremes(n);
    int head = 0;
    int tail = 0;
    // s by offset j − k, kept with the dx it came from (NaN: none yet).
    constexpr int cacheReach = 512;
    std::vector<double> cachedDx(2 * cacheReach + 1, NAN);
    std::vector<double> cachedS(cachedDx.size());
    for (int k = 0; k < n; ++k) {
        const double xk = xs[k];
        while (first < next && xs[first] < xk - radius)
            ++first;
        while (next < n && xs[next] <= xk + radius) {
            // A NaN height never wins, so it takes no part in the extremes either.
            const double zn = zs[next];
            if (!std::isnan(zn)) {
                while (tail > head && !better(zs[extremes[tail - 1]], zn))
                    --tail;
                extremes[tail++] = next;
            }
            ++next;
        }
        while (tail > head && extremes[head] < first)
            ++head;

        // Point k is always in its window, so the value is always replaced.
        double value = Upper ? -DBL_MAX : DBL_MAX;
        // Rounding can make r² − dx² slightly negative at the window's edge: the NaN it gives
        // fails every comparison, so it never becomes the value, and it ends an outward scan,
        // as every further point is past the edge too.
        auto distanceTerm = [&](int j) {
            const double dx = xk - xs[j];
            const unsigned slot = unsigned(j - k + cacheReach);
            if (slot < unsigned(cachedDx.size())) {
                // s depends on dx alone: on an even grid one square root per offset serves
                // every point.
                if (cachedDx[slot] == dx)
                    return cachedS[slot];
                cachedDx[slot] = dx;
                return cachedS[slot] = std::sqrt(r2 - dx * dx);
            }
            return std::sqrt(r2 - dx * dx);
        };
        auto heightAt = [&](int j, double s) { return Upper ? zs[j] + s : zs[j] - s; };
        if (!outward) {
            for (int j = first; j < next; ++j)
                value = pick(heightAt(j, distanceTerm(j)), value);
        } else if (tail > head) {
            const double extreme = zs[extremes[head]];
            value = pick(heightAt(k, distanceTerm(k)), value);
            auto mayWin = [&](double s) { return better(Upper ? extreme + s : extreme - s, value); };
            // Four points between checks: fewer branches. Points taken past the one where the
            // scan could have stopped cannot win, so the value stays the same.
            int j = k + 1;
            for (; j + 3 < next; j += 4) {
                double s = 0;
                for (int i = j; i < j + 4; ++i)
                    value = pick(heightAt(i, s = distanceTerm(i)), value);
                // The last s bounds every point further out.
                if (!mayWin(s))
                    break;
            }
            if (j + 3 >= next) {
                for (; j < next; ++j)
                    value = pick(heightAt(j, distanceTerm(j)), value);
            }
            j = k - 1;
            for (; j - 3 >= first; j -= 4) {
                double s = 0;
                for (int i = j; i > j - 4; --i)
                    value = pick(heightAt(i, s = distanceTerm(i)), value);
                if (!mayWin(s))
                    break;
            }
            if (j - 3 < first) {
                for (; j >= first; --j)
                    value = pick(heightAt(j, distanceTerm(j)), value);
            }
        } else {
            // Every height of the window is NaN: nothing wins.
        }
        out[k] = value;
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
