#pragma once

#include <QPointF>

class QCPCurve;

// Nearest-point and nearest-segment search on a curve's data in pixels, answering
// exactly what a scan over every point answers (the same distances, the first of
// equally near points) while reading the coordinates of only a few blocks of
// points: the data is cut into runs of consecutive points, each bounded by its
// box in data coordinates, and a run whose box lies farther on screen than the
// best found so far is never mapped to pixels. A curve's points usually lie near
// their neighbours, so the boxes are small and few runs are looked into.
namespace CurvePointSearch {

struct Result
{
    // Index of the first point at the least squared pixel distance, or the data
    // size when no point has a distance (all NaN).
    int index = -1;
    // That least squared distance; DBL_MAX when there is none.
    double pointDistanceSquared = 0;
    // The least squared distance to a segment between neighbouring points
    // (QCPVector2D::distanceSquaredToLine); DBL_MAX when there is none. Only
    // looked for when asked.
    double lineDistanceSquared = 0;
    // All points with non-NaN coordinates lie inside the visible key and value
    // ranges.
    bool insideRanges = false;
};

// False (and nothing computed) for an empty curve, a curve without axes or with
// an axis that is not linear.
bool search(const QCPCurve *curve, const QPointF &pixel, bool lines, Result *result);

} // namespace CurvePointSearch
