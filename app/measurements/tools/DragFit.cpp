/*
 * Keeps running moments (count, sums of x, y, x², y² and xy) of a curve's points over an index
 * range, taken relative to the range's first point, and turns them into a least-squares line
 * value, a centroid and a principal direction. update() is called on each drag step with the new
 * range. It either adds and removes only the points that entered or left, or calls restart() to
 * sum the whole range afresh. The stored curve, data pointer, size and sameEnds() decide whether
 * the old sums still describe the same data.
 */
#include "DragFit.h"

#include "CurveFitters.h"

#include <cmath>

namespace {

QPointF pointAt(const QCPCurveDataContainer &data, quint64 i)
{
    const auto it = data.constBegin() + int(i);
    return QPointF(it->key, it->value);
}

} // namespace

bool DragFit::update(const Segment &s)
{
    if (!s.curve)
        return false;
    const auto data = s.curve->data();
    const quint64 n = quint64(data->size());
    // Ends past the data are clamped. For example, with 10 points, the range [8, 15) becomes [8,
    // 10).
    const quint64 begin = qMin(s.begin, n);
    const quint64 end = qMin(s.end, n);
    if (begin >= end)
        return false;
    const bool sameData = s.curve == mCurve && data.data() == mData && int(n) == mSize && sameEnds(*data);
    const bool overlaps = begin < mEnd && mBegin < end;
    // Points to add or remove. For example, moving from [10, 50) to [12, 55) gives 2 + 5 = 7.
    const quint64 changed = (begin > mBegin ? begin - mBegin : mBegin - begin)
        + (end > mEnd ? end - mEnd : mEnd - end);
    // For example, with range [12, 55) of 43 points, mUpdated 40 and changed 7, 47 > 43 forces a
    // full pass.
    if (!sameData || !overlaps || mUpdated + changed > end - begin) {
        restart(Segment{begin, end, s.curve});
        return true;
    }
    // Grow first, then shrink, so the sums never pass through an empty range.
    if (begin < mBegin)
        addRange(begin, mBegin, 1);
    if (end > mEnd)
        addRange(mEnd, end, 1);
    if (begin > mBegin)
        addRange(mBegin, begin, -1);
    if (end < mEnd)
        addRange(end, mEnd, -1);
    mBegin = begin;
    mEnd = end;
    mUpdated += changed;
    // Recorded so the next sameEnds() can tell data changed in place.
    mFirst = pointAt(*data, begin);
    mLast = pointAt(*data, end - 1);
    // A point that is not finite spoils running sums for good once it has passed.
    if (!std::isfinite(mSx + mSy + mSxx + mSyy + mSxy))
        restart(Segment{begin, end, s.curve});
    return true;
}

void DragFit::restart(const Segment &s)
{
    const auto data = s.curve->data();
    mCurve = s.curve;
    mData = data.data();
    mSize = data->size();
    // The range's first point becomes the origin that all moments are taken from.
    const auto first = data->constBegin() + int(s.begin);
    mOrigin = QPointF(first->key, first->value);
    mN = mSx = mSy = mSxx = mSyy = mSxy = 0;
    addRange(s.begin, s.end, 1);
    mBegin = s.begin;
    mEnd = s.end;
    mUpdated = 0;
    mFirst = mOrigin;
    mLast = pointAt(*data, s.end - 1);
}

bool DragFit::sameEnds(const QCPCurveDataContainer &data) const
{
    // Compared exactly: NaN never equals itself, and then the sums start afresh.
    const auto same = [](const QPointF &a, const QPointF &b) { return a.x() == b.x() && a.y() == b.y(); };
    return mEnd > mBegin && same(pointAt(data, mBegin), mFirst) && same(pointAt(data, mEnd - 1), mLast);
}

void DragFit::addRange(quint64 from, quint64 to, double sign)
{
    const auto data = mCurve->data();
    const double ox = mOrigin.x();
    const double oy = mOrigin.y();
    for (auto it = data->constBegin() + int(from), stop = data->constBegin() + int(to); it != stop; ++it) {
        const double x = it->key - ox;
        const double y = it->value - oy;
        mN += sign;
        mSx += sign * x;
        mSy += sign * y;
        mSxx += sign * x * x;
        mSyy += sign * y * y;
        mSxy += sign * x * y;
    }
}

double DragFit::leastSquaresValue(double x) const
{
    // For example, points (0,1) and (1,3) about origin (0,1) give n=2, Sx=1, Sy=2, Sxx=1, Sxy=2,
    // so the slope is (4−2)/(2−1)=2 and the intercept is 0. The value at x=1 is 1+0+2=3.
    const double slope = (mN * mSxy - mSx * mSy) / (mN * mSxx - mSx * mSx);
    const double intercept = (mSy - mSx * slope) / mN;
    return mOrigin.y() + intercept + slope * (x - mOrigin.x());
}

QPointF DragFit::centroid() const
{
    return mOrigin + QPointF(mSx / mN, mSy / mN);
}

QPointF DragFit::direction() const
{
    // These are the centred second moments. Rounding can leave a tiny negative variance, so it is
    // clamped to zero.
    const double sxx = mSxx - mSx * mSx / mN;
    const double syy = mSyy - mSy * mSy / mN;
    const double sxy = mSxy - mSx * mSy / mN;
    return Algos::principalDirection(qMax(sxx, 0.0), qMax(syy, 0.0), sxy);
}
