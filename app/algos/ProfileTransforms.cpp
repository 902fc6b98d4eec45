/*
 * Reshapes profile tables column by column, checking the table's shape first and returning an
 * empty table, a copy or two empty columns when the shape does not fit. Sorting and the median
 * filter share lessNanLast, so NaN values keep the standard algorithms within their range.
 * smoothedDerivative chains finite differences with gaussFilter and feeds each filtered result
 * into the next pass.
 */
#include "ProfileTransforms.h"

#include "GaussFilter.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <numeric>

#include <QtNumeric>

namespace Algos {

namespace {

// A strict weak order with NaN after every number: the standard sorts run off the end of
// the range when NaN breaks plain "<" (a trace file may hold "nan").
bool lessNanLast(double a, double b)
{
    return a < b || (!std::isnan(a) && std::isnan(b));
}

} // namespace

bool isValidProfile(const TData &table)
{
    return table.size() >= 2 && table[0].size() == table[1].size() && table[0].size() > 1;
}

TData sortByX(const TData &table)
{
    if (!isValidProfile(table))
        return {};
    const QVector<double> &x = table[0];
    const int n = x.size();
    QVector<int> order(n);
    std::iota(order.begin(), order.end(), 0);
    // Sorts row indices rather than values, so every column can be reordered by the same
    // permutation; a column longer than x is cut to x's length.
    std::sort(order.begin(), order.end(), [&x](int a, int b) { return lessNanLast(x[a], x[b]); });

    TData sorted(table.size());
    for (int c = 0; c < table.size(); ++c) {
        const QVector<double> &column = table[c];
        if (column.size() < n) {
            // A shorter column cannot follow the others; it stays as it was.
            sorted[c] = column;
            continue;
        }
        QVector<double> &out = sorted[c];
        out.resize(n);
        for (int i = 0; i < n; ++i)
            out[i] = column[order[i]];
    }
    return sorted;
}

TData splitDuplicateX(const TData &table)
{
    if (!isValidProfile(table))
        return table;
    const QVector<double> &x = table[0];
    const int n = x.size();
    QVector<double> spread;
    spread.reserve(n);
    int start = 0;
    while (start < n) {
        int end = start + 1;
        // Only consecutive equal x form a run, so x is expected to be sorted; x = {0, 0, 0, 3}
        // becomes {0, 1, 2, 3}, with step 3 / 3.
        while (end < n && x[end] == x[start])
            ++end;
        const double b = x[start];
        if (end == n) {
            spread.append(b); // the last run has no next x to spread towards
            break;
        }
        const int m = end - start;
        const double step = (x[end] - b) / m;
        for (int k = 0; k < m; ++k)
            spread.append(b + step * k);
        start = end;
    }

    TData result(table.size());
    result[0] = spread;
    // The other columns are cut to the new x length, which drops every row of an end run after its
    // first.
    for (int c = 1; c < table.size(); ++c)
        result[c] = table[c].mid(0, spread.size());
    return result;
}

void medianFilter(int window, TData *table)
{
    if (!table || !isValidProfile(*table) || window <= 0 || (*table)[1].size() < window)
        return;
    const QVector<double> z = (*table)[1];
    const int len = z.size();
    const int half = window / 2;
    QVector<double> filtered(len);
    QVector<double> buffer(window);
    for (int i = 0; i < len; ++i) {
        for (int k = 0; k < window; ++k) {
            // The window for point i runs from i − half to i − half + window − 1, and the size
            // check above keeps every index in range; past the end, j = len reads z[len − 1] and j
            // = len + 1 reads z[len − 2].
            const int j = i - half + k;
            if (j < 0)
                buffer[k] = z[i + 1 + k]; // at the start: the points after i, not a mirror
            else if (j >= len)
                buffer[k] = z[2 * len - 1 - j];
            else
                buffer[k] = z[j];
        }
        // Only the middle element is put in place; for an even window this is the upper of the two
        // middle values.
        std::nth_element(buffer.begin(), buffer.begin() + half, buffer.end(), lessNanLast);
        filtered[i] = buffer[half];
    }
    (*table)[1] = filtered;
}

TData subtractMovingAverage(const TData &table, double halfWidth)
{
    if (table.size() < 2 || table[0].size() != table[1].size())
        return {};
    const QVector<double> &x = table[0];
    const QVector<double> &z = table[1];
    const int n = x.size();
    // Without a positive half width no window holds a point: NaN, not a stale sum.
    if (!(halfWidth > 0))
        return {x, QVector<double>(n, qQNaN())};
    QVector<double> residual(n);
    int lo = 0;
    int hi = 0;
    double sum = 0;
    for (int i = 0; i < n; ++i) {
        // A two-pointer window over ascending x: lo drops points more than halfWidth behind, and
        // hi adds points less than halfWidth ahead. hi always moves past i, so hi − lo is at least
        // 1 and the division is defined.
        while (lo < i && x[i] - x[lo] > halfWidth)
            sum -= z[lo++];
        while (hi < n && x[hi] - x[i] < halfWidth)
            sum += z[hi++];
        residual[i] = z[i] - sum / (hi - lo);
    }
    return {x, residual};
}

TData mirrorProfile(const TData &table)
{
    if (!isValidProfile(table))
        return table;
    const QVector<double> &x = table[0];
    const int n = x.size();
    // Each x[i] maps to first + last − x[i], taken in reverse order; x = {0, 1, 3} becomes {0, 2,
    // 3}.
    const double ends = x.first() + x.last();
    TData mirrored(table.size());
    mirrored[0].resize(n);
    for (int i = 0; i < n; ++i)
        mirrored[0][i] = ends - x[n - 1 - i];
    for (int c = 1; c < table.size(); ++c) {
        mirrored[c] = table[c];
        std::reverse(mirrored[c].begin(), mirrored[c].end());
    }
    return mirrored;
}

TData extendByMirroring(const TData &table, int copies)
{
    if (copies <= 0)
        return table;
    if (table.size() != 2 || table[0].size() != table[1].size() || table[0].size() < 2)
        return {};
    const QVector<double> &x = table[0];
    const QVector<double> &z = table[1];
    const int n = x.size();
    const double first = x.first();
    const double last = x.last();
    const double length = last - first;
    const int k = copies;

    QVector<double> ex;
    QVector<double> ez;
    // There are 2k + 1 copies: even-numbered copies hold n points and mirrored copies n − 2, plus
    // two outer points when k is odd, which sums to exactly 2k(n − 1) + n.
    const int total = k * (n - 1) * 2 + n;
    ex.reserve(total);
    ez.reserve(total);
    // With odd k the outermost copies are mirrored and lack their end points, so those points are
    // added here; x = {0, 1, 2}, z = {a, b, c} and k = 1 give x from −2 to 4 and z = c, b, a, b,
    // c, b, a.
    const bool outerMirrored = k % 2 != 0;
    if (outerMirrored) {
        ex.append(first - k * length);
        ez.append(z[n - 1]);
    }
    for (int i = -k; i <= k; ++i) {
        const double shift = i * length;
        if (i % 2 == 0) {
            for (int j = 0; j < n; ++j) {
                ex.append(x[j] + shift);
                ez.append(z[j]);
            }
        } else {
            // Mirrored without its end points: the neighbouring copies supply them.
            for (int j = n - 2; j >= 1; --j) {
                ex.append(first + last + shift - x[j]);
                ez.append(z[j]);
            }
        }
    }
    if (outerMirrored) {
        ex.append(first + (k + 1) * length);
        ez.append(z[0]);
    }
    return {ex, ez};
}

TData smoothedDerivative(const TData &table, int order)
{
    if (!isValidProfile(table) || order <= 0)
        return table;
    // Columns 0 and 1 only: the filter takes no third column.
    TData current{table[0], table[1]};
    for (int pass = 0; pass < order; ++pass) {
        if (!isValidProfile(current))
            return TData(2);
        const QVector<double> &x = current[0];
        const QVector<double> &z = current[1];
        const int d = z.size();
        QVector<double> slopes(d);
        // One-sided differences at the two ends and central differences between them, so the slope
        // column keeps the length of x.
        slopes[0] = (z[1] - z[0]) / (x[1] - x[0]);
        for (int k = 1; k < d - 1; ++k)
            slopes[k] = (z[k + 1] - z[k - 1]) / (x[k + 1] - x[k - 1]);
        slopes[d - 1] = (z[d - 1] - z[d - 2]) / (x[d - 1] - x[d - 2]);
        current = gaussFilter({x, slopes}, DBL_MAX, 100);
    }
    if (current.size() != 2)
        return TData(2);
    return current;
}

} // namespace Algos
