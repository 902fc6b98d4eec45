#pragma once

#include "Segment.h"

#include <QPointF>

// Line fits over the range a drag is still selecting. A drag step moves an end of the
// range by a few points, so the sums are updated by those points instead of walking the
// whole range again; they are taken afresh whenever the range jumps, its curve or data
// changes, or the points updated since the last full pass outnumber the range, which
// bounds the rounding the updates gather. Data changed in place (a unit change, a
// levelling) is told by the first and the last point of the range summed. Coordinates are taken relative to a point of
// the range, so the moments need no large cancelling terms. The value a tool keeps is
// fitted exactly once the range is accepted; these fits only follow the drag.
class DragFit
{
public:
    // Brings the sums to the range of s; false when the range holds no point.
    bool update(const Segment &s);
    // Least-squares line z = c0 + c1·x at x.
    double leastSquaresValue(double x) const;
    // Orthogonal (total least squares) line: centroid and unit direction ((0, 0) when
    // all points coincide), as Algos::orthogonalRegression gives them.
    QPointF centroid() const;
    QPointF direction() const;

private:
    void addRange(quint64 from, quint64 to, double sign);
    void restart(const Segment &s);
    // The first and the last point of the range summed are still there.
    bool sameEnds(const QCPCurveDataContainer &data) const;

    QCPCurve *mCurve = nullptr;
    const void *mData = nullptr;
    int mSize = -1;
    quint64 mBegin = 0;
    quint64 mEnd = 0;
    quint64 mUpdated = 0;
    QPointF mOrigin;
    QPointF mFirst;
    QPointF mLast;
    double mN = 0, mSx = 0, mSy = 0, mSxx = 0, mSyy = 0, mSxy = 0;
};
