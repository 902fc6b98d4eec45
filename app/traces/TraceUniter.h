#pragma once

#include "Types.h"

#include <QPair>

class AbstractTrace;

// Joins two contour traces whose x ranges overlap into one longer table: the right trace
// is moved in x and height so that its beginning lies on the end of the left trace as
// well as possible, and the overlap is then taken from the right trace.
// Holds no state; create it for one call. The steps are pure functions on (x, z) tables.
class TraceUniter
{
public:
    // The stitched two-column table {x, z} of the two working tables; overlap in mm.
    // Empty when the left trace has fewer than two points or the right trace none.
    // The traces are not changed.
    TData unite(const AbstractTrace *left, const AbstractTrace *right, double overlap);

    // The points of the left table whose x lies less than ov (µm) before its last x,
    // never its first point, and the points of the right table whose x lies less than ov
    // after its first x; both in table order.
    static QPair<TData, TData> cutOverlaps(const TData &left, const TData &right, double ov);
    // Keeps a point when its distance from the first x reaches a threshold that grows by
    // ov / 100 with every point kept: at most about 100 points of a part spanning ov.
    static TData thinOut(const TData &table, double ov);
    // Moves `moving` in place to lie on `reference` (searching x, then z, until the error
    // no longer drops in its third decimal); returns the total shifts {x, z}.
    static QPair<double, double> findBestShift(const TData &reference, TData &moving);
    // Pattern search along one column (0 x, 1 z) of `moving`, moved in place; returns the
    // shift made and the error reached.
    static QPair<double, double> searchShift(TData &moving, const TData &reference, int axis);
    // The left points lying before the first x of `right` (all of them when `right` is
    // empty), then all of `right`.
    static TData mergeTables(const TData &left, const TData &right);
};
