/*
 * Stitches the (x, z) tables of two traces into one. unite copies both working tables and converts
 * the overlap from mm to µm. cutOverlaps then takes the end of the left table and the beginning of
 * the right. The right part is aligned first-point to first-point and thinned by thinOut.
 * findBestShift refines the offset by calling searchShift on x and then z, repeatedly. The total
 * offset is applied to the whole right table, and mergeTables joins the two tables.
 */
#include "TraceUniter.h"

#include "AbstractTrace.h"
#include "LineGeometry.h"
#include "ValueHelpers.h"

#include <QDebug>
#include <QString>

#include <algorithm>
#include <cmath>

namespace {

// Columns 0 and 1 of a working table; empty columns when it has no usable points.
TData xz(const AbstractTrace *trace)
{
    TData table(2);
    // A trace without data gives two empty columns, which unite rejects through pointCount.
    if (!trace || !trace->data)
        return table;
    const TData data = trace->dataSnapshot();
    // The x and z columns must have the same length, because every step indexes both with one
    // index.
    if (data.size() < 2 || data[0].size() != data[1].size())
        return table;
    table[0] = data[0];
    table[1] = data[1];
    return table;
}

int pointCount(const TData &table)
{
    return table.size() < 2 ? 0 : std::min(table[0].size(), table[1].size());
}

void appendPoint(TData &table, const TData &from, int i)
{
    table[0].append(from[0][i]);
    table[1].append(from[1][i]);
}

} // namespace

TData TraceUniter::unite(const AbstractTrace *left, const AbstractTrace *right, double overlap)
{
    const TData L = xz(left);
    TData R = xz(right);
    if (pointCount(L) < 2 || pointCount(R) < 1)
        return {};
    // Example: an overlap of 2.5 mm becomes ov = 2500, in the µm units of x.
    const double ov = overlap * 1000;

    QPair<TData, TData> parts = cutOverlaps(L, R, ov);
    const TData &LT = parts.first;
    TData &RH = parts.second;
    // A part without points (an overlap of zero or less) gives nothing to align.
    if (pointCount(LT) == 0 || pointCount(RH) == 0)
        return {};

    // Coarse alignment: this offset moves the right part's first point onto the left part's first
    // point. It is added again, with the fine shift, when R itself is moved.
    const double dx0 = LT[0].first() - RH[0].first();
    const double dz0 = LT[1].first() - RH[1].first();
    Algos::addToEach(RH[0], dx0);
    Algos::addToEach(RH[1], dz0);

    // The fine search runs on a thinned copy to make each error sum cheaper; the shift it finds is
    // applied to the full table afterwards.
    TData T = thinOut(RH, ov);
    const QPair<double, double> shift = findBestShift(LT, T);

    // R has not been moved yet (only its copy RH was), so the coarse and fine offsets are applied
    // here once, together.
    Algos::addToEach(R[0], dx0 + shift.first);
    Algos::addToEach(R[1], dz0 + shift.second);
    return mergeTables(L, R);
}

QPair<TData, TData> TraceUniter::cutOverlaps(const TData &left, const TData &right, double ov)
{
    TData end(2);
    const int n = pointCount(left);
    if (n > 0) {
        const double last = left[0][n - 1];
        // Every index is tested: x need not ascend. The first point is never taken.
        for (int i = 1; i < n; ++i) {
            // Example: last x 10000 and ov 2500 select the points with x above 7500.
            if (last - left[0][i] < ov)
                appendPoint(end, left, i);
        }
    }
    TData beginning(2);
    const int m = pointCount(right);
    if (m > 0) {
        const double first = right[0][0];
        for (int i = 0; i < m; ++i) {
            if (right[0][i] - first < ov)
                appendPoint(beginning, right, i);
        }
    }
    return {end, beginning};
}

TData TraceUniter::thinOut(const TData &table, double ov)
{
    TData thin(2);
    const int n = pointCount(table);
    if (n == 0)
        return thin;
    // Example: ov 2500 gives d = 25, keeping points at offsets reaching 0, 25, 50 and so on. The
    // threshold rises only when a point is kept, so after a gap wider than d it lags behind the x
    // values.
    const double d = ov / 100;
    const double first = table[0][0];
    double threshold = 0;
    for (int i = 0; i < n; ++i) {
        if (table[0][i] - first >= threshold) {
            appendPoint(thin, table, i);
            threshold += d;
        }
    }
    return thin;
}

QPair<double, double> TraceUniter::findBestShift(const TData &reference, TData &moving)
{
    // e is the error at the start of each round; the searches below move `moving` in place.
    double e = Algos::sumOfNearestDistances(reference, moving);
    double sx = 0;
    double sz = 0;
    for (;;) {
        const QPair<double, double> x = searchShift(moving, reference, 0);
        const QPair<double, double> z = searchShift(moving, reference, 1);
        // f is the lowest of the two axis errors and the previous error. The z search starts from
        // the table the x search already moved.
        const double f = std::min({z.second, x.second, e});
        sx += x.first;
        sz += z.first;
        // The errors are compared as text rounded to three decimals, so the loop ends when a round
        // improves the error by less than about 0.0005.
        if (QString::number(e, 'f', 3) == QString::number(f, 'f', 3))
            return {sx, sz};
        qDebug() << "beforeError = " << e << "minimalError = " << f;
        e = f;
    }
}

QPair<double, double> TraceUniter::searchShift(TData &moving, const TData &reference, int axis)
{
    QVector<double> &column = moving[axis];
    double A = Algos::sumOfNearestDistances(reference, moving);
    double B = 0;
    if (column.isEmpty())
        return {B, A};
    const auto [lo, hi] = std::minmax_element(column.cbegin(), column.cend());
    // The first step is 5% of the column's span, and the search stops once the step falls to 0.1%
    // of it. A constant column gives w0 = 0, so the loop never runs and the shift is 0.
    const double w0 = 0.05 * std::abs(*hi - *lo);
    double w = w0;
    while (w > 0.001 * w0) {
        // Probes +w, then -w, from the current position; after H is computed the column sits at
        // -w.
        Algos::addToEach(column, w);
        const double G = Algos::sumOfNearestDistances(reference, moving);
        Algos::addToEach(column, -2 * w);
        const double H = Algos::sumOfNearestDistances(reference, moving);
        // +w is better: move back up by 2w to that position and keep it.
        if (G < A && G < H) {
            Algos::addToEach(column, 2 * w);
            A = G;
            B += w;
        } else if (H < A && H < G) {
            A = H;
            B -= w;
        } else {
            // Neither probe helps: return to the centre and halve the step.
            Algos::addToEach(column, w);
            w /= 2;
        }
    }
    return {B, A};
}

TData TraceUniter::mergeTables(const TData &left, const TData &right)
{
    TData merged(2);
    const int m = pointCount(right);
    const int n = pointCount(left);
    for (int i = 0; i < n; ++i) {
        // When left x ascends, this keeps the left points before the right table's first x, and
        // the right table supplies the overlap. The test is made per point, so a left table that
        // turns back keeps later points too.
        if (m == 0 || left[0][i] < right[0][0])
            appendPoint(merged, left, i);
    }
    // mid(0, m) limits both columns to their common length.
    merged[0] += right[0].mid(0, m);
    merged[1] += right[1].mid(0, m);
    return merged;
}
