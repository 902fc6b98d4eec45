/*
 * Finds where two circles, a line and a circle, or two lines cross, returning an empty list, one
 * point or two. Each near-miss test compares against intersectionTolerance of a size taken from
 * the inputs, so touching, tangent and parallel cases are judged relative to the magnitudes
 * involved.
 */
#include "Intersections.h"

#include <cfloat>
#include <cmath>

namespace Algos {

double intersectionTolerance(double scale)
{
    // DBL_MIN is the smallest normal positive double, so zero, negatives, subnormals and NaN all
    // take the fixed floor.
    if (scale > DBL_MIN)
        return scale * std::ldexp(1.0, -46);
    return std::ldexp(1.0, -1068);
}

QList<QPointF> intersectCircles(const QPointF &c1, double r1, const QPointF &c2, double r2)
{
    const double dx = c2.x() - c1.x();
    const double dy = c2.y() - c1.y();
    const double d = std::hypot(dx, dy);
    const double tol = intersectionTolerance(std::fmax(d, std::fmax(r1, r2)));
    // Coincident centres, circles too far apart and one circle inside the other give no points;
    // tol lets circles that only touch still meet.
    if (d <= tol || d > r1 + r2 + tol || d < std::abs(r1 - r2) - tol)
        return {};
    // a runs from c1 along the centre line to the chord's foot; e.g. c1=(0,0), r1=5, c2=(8,0),
    // r2=5 gives a=4, h=3 and points (4,3) then (4,-3).
    const double a = (r1 * r1 - r2 * r2 + d * d) / (2 * d);
    const double h2 = r1 * r1 - a * a;
    const double h = h2 > 0 ? std::sqrt(h2) : 0;
    const QPointF foot(c1.x() + a / d * dx, c1.y() + a / d * dy);
    const QPointF offset(h / d * -dy, h / d * dx);
    QList<QPointF> points{foot + offset};
    if (h > tol)
        points.append(foot - offset);
    return points;
}

QList<QPointF> intersectLineCircle(const QPointF &p, const QPointF &v, const QPointF &c, double r)
{
    // Solves |p + t·v - c|² = r² as qa·t² + qb·t + qc = 0.
    const double qa = v.x() * v.x() + v.y() * v.y();
    const double qb = 2 * (v.x() * (p.x() - c.x()) + v.y() * (p.y() - c.y()));
    const double qc = (p.x() - c.x()) * (p.x() - c.x()) + (p.y() - c.y()) * (p.y() - c.y()) - r * r;
    const double disc = qb * qb - 4 * qa * qc;
    const double tol = intersectionTolerance(qb * qb + std::abs(4 * qa * qc));
    // !(qa > 0) also rejects a NaN direction.
    if (!std::isfinite(disc) || disc < -tol || !(qa > 0))
        return {};
    const double s = disc > 0 ? std::sqrt(disc) : 0;
    // The form without cancellation between qb and the root.
    const double h = -(qb + std::copysign(s, qb)) / 2;
    double t1, t2;
    if (h != 0) {
        t1 = h / qa;
        t2 = qc / h;
    } else {
        // h is zero only when qb and s are both zero, so the double root is -qb/(2qa).
        t1 = t2 = -qb / (2 * qa);
    }
    const double tmin = std::fmin(t1, t2);
    const double tmax = std::fmax(t1, t2);
    QList<QPointF> points{p + tmin * v};
    // tol bounds disc, so its square root is the matching bound on s; below it the line is a
    // tangent with one point.
    if (s > std::sqrt(tol))
        points.append(p + tmax * v);
    return points;
}

QList<QPointF> intersectLines(const QPointF &p, const QPointF &u, const QPointF &q,
                              const QPointF &w)
{
    const double cross = w.y() * u.x() - w.x() * u.y();
    const double lu = std::hypot(u.x(), u.y());
    const double lw = std::hypot(w.x(), w.y());
    // The cross product over |u|·|w| is the sine of the angle between the lines, tested against
    // 2⁻⁴⁶.
    if (!std::isfinite(cross) || std::abs(cross) <= lu * lw * std::ldexp(1.0, -46))
        return {};
    // Cramer's rule for p + t·u = q + s·w.
    const double t = (w.y() * (q.x() - p.x()) - (q.y() - p.y()) * w.x()) / cross;
    const QPointF point = p + t * u;
    // Lines that are only just not parallel can push the point past the double range.
    if (!std::isfinite(point.x()) || !std::isfinite(point.y()))
        return {};
    return {point};
}

} // namespace Algos
