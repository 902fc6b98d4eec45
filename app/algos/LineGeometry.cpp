/*
 * Plane-geometry helpers for lines, points, segments and arcs. Distances are worked in squares
 * through squaredDistance; the segment case projects onto the infinite line and falls back to the
 * nearer endpoint, and the arc case brings the point's angle into the arc's range first.
 * sumOfNearestDistances compares each point of one table with every point of the other, O(n·m).
 */
#include "LineGeometry.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>

namespace Algos {

namespace {

constexpr double twoPi = 6.283185307179586;

// Points of a table: columns 0 and 1 as far as both reach.
int pointCount(const TData &data)
{
    return data.size() >= 2 ? std::min(data[0].size(), data[1].size()) : 0;
}

} // namespace

QPointF lineIntersection(const Line &a, const Line &b)
{
    // Single precision on purpose: the directions are floats.
    const float crossF = a.direction.x() * b.direction.y() - b.direction.x() * a.direction.y();
    const double cross = crossF;
    // Parallel or zero directions give a NaN point rather than an empty result.
    if (std::abs(cross) < 1e-10) {
        const double nan = std::numeric_limits<double>::quiet_NaN();
        return QPointF(nan, nan);
    }
    // t runs along a's direction; e.g. a through (0,0) along (1,0), b through (2,5) along (0,1):
    // cross=1, t=2, point (2,0).
    const double t = ((b.point.x() - a.point.x()) * b.direction.y()
                      - b.direction.x() * (b.point.y() - a.point.y()))
        / cross;
    return QPointF(a.point.x() + t * a.direction.x(), a.point.y() + t * a.direction.y());
}

QPointF rotatePoint(float cx, float cy, float angle, const QPointF &p)
{
    // Returns p itself, skipping the subtract-and-add of the centre, which could round it.
    if (angle == 0)
        return p;
    const double x0 = cx;
    const double y0 = cy;
    const double c = std::cos(double(angle));
    const double s = std::sin(double(angle));
    return QPointF((p.x() - x0) * c - s * (p.y() - y0) + x0, s * (p.x() - x0) + c * (p.y() - y0) + y0);
}

QPointF projectOnLine(const QPointF &p, const QPointF &a, const QPointF &b)
{
    // Foot of the perpendicular from p to the infinite line through a and b; e.g. a=(0,0),
    // b=(2,0), p=(1,3) gives e=-2, c=0, f=4 and (1,0).
    const double dx = a.x() - b.x();
    const double dy = a.y() - b.y();
    const double e = p.x() * dx + p.y() * dy;
    const double c = a.x() * b.y() - b.x() * a.y();
    const double f = dx * dx + dy * dy;
    return QPointF((dx * e - dy * c) / f, (dx * c + dy * e) / f);
}

double squaredDistanceToSegment(const QPointF &p, const QPointF &a, const QPointF &b)
{
    const QPointF f = projectOnLine(p, a, b);
    const double eps = 1e-8;
    // The foot is on the segment when it lies in the segment's bounding box, with 1e-8 slack; a
    // NaN foot, as for a equal to b, fails and falls to the endpoints.
    if (std::min(a.x(), b.x()) - eps <= f.x() && f.x() <= std::max(a.x(), b.x()) + eps
        && std::min(a.y(), b.y()) - eps <= f.y() && f.y() <= std::max(a.y(), b.y()) + eps)
        return squaredDistance(p, f);
    return std::min(squaredDistance(p, a), squaredDistance(p, b));
}

double squaredDistanceToArc(const QPointF &p, const QPointF &centre, double radius,
                            double startAngle, double endAngle)
{
    // Turning towards an infinite angle would never end.
    if (!std::isfinite(startAngle) || !std::isfinite(endAngle))
        return std::numeric_limits<double>::quiet_NaN();

    // phi is raised to at least startAngle, then lowered while above endAngle; e.g. arc 0..π/2 and
    // angle 3π/4 ends at -5π/4, outside, so the endpoints decide.
    double phi = std::atan2(p.y() - centre.y(), p.x() - centre.x());
    // Angles many turns away: jump most of the way, then step as for nearby ones.
    const double turnsUp = std::ceil((startAngle - phi) / twoPi);
    // Jumping to one turn short keeps the loop below to a step or two.
    if (turnsUp > 64)
        phi += (turnsUp - 1) * twoPi;
    while (phi < startAngle)
        phi += twoPi;
    const double turnsDown = std::ceil((phi - endAngle) / twoPi);
    if (turnsDown > 64)
        phi -= (turnsDown - 1) * twoPi;
    while (phi > endAngle)
        phi -= twoPi;

    // Within the arc's angles the nearest point lies radially, at |p−centre| − radius.
    if (startAngle <= phi && phi <= endAngle) {
        const double d = std::sqrt(squaredDistance(p, centre)) - radius;
        return d * d;
    }
    const QPointF endPoint(centre.x() + radius * std::cos(endAngle), centre.y() + radius * std::sin(endAngle));
    const QPointF startPoint(centre.x() + radius * std::cos(startAngle),
                             centre.y() + radius * std::sin(startAngle));
    return std::min(squaredDistance(p, endPoint), squaredDistance(p, startPoint));
}

double squaredDistance(double x1, double y1, double x2, double y2)
{
    const double dx = x1 - x2;
    const double dy = y1 - y2;
    return dx * dx + dy * dy;
}

double squaredDistance(const QPointF &a, const QPointF &b)
{
    return squaredDistance(a.x(), a.y(), b.x(), b.y());
}

double directionAngle(const QPointF &from, const QPointF &to)
{
    return std::atan2(to.y() - from.y(), to.x() - from.x());
}

double sumOfNearestDistances(const TData &reference, const TData &other)
{
    const int nRef = pointCount(reference);
    const int nOther = pointCount(other);
    double sum = 0;
    // An empty reference leaves best at DBL_MAX, so each point adds sqrt(DBL_MAX).
    for (int i = 0; i < nOther; ++i) {
        const double x = other[0][i];
        const double z = other[1][i];
        double best = DBL_MAX;
        for (int j = 0; j < nRef; ++j)
            best = std::min(best, squaredDistance(x, z, reference[0][j], reference[1][j]));
        sum += std::sqrt(best);
    }
    return sum;
}

} // namespace Algos
