/*
 * Reads a line or a circle out of a tool and hands the geometry to the intersection routines. If
 * either tool is not a usable shape of the kind needed, the result is an empty list.
 */
#include "MeasurementIntersections.h"

#include "ClickDistanceMeasurement.h"
#include "CurvatureMeasurement.h"
#include "Intersections.h"
#include "MeasurementType.h"

#include <cfloat>
#include <cmath>

namespace {

bool isFiniteValue(double v)
{
    // NaN fails this comparison and infinity exceeds DBL_MAX, so both count as not finite.
    return std::abs(v) <= DBL_MAX;
}

} // namespace

bool measurementLine(const Measurement *m, QPointF *point, QPointF *direction)
{
    // A null tool also fails the cast and gives false.
    const auto *line = dynamic_cast<const ClickDistanceMeasurement *>(m);
    if (!line)
        return false;
    *point = line->linePoint();
    *direction = line->lineDirection();
    // A zero direction has length 0 and is rejected, and so is one whose length overflows to
    // infinity.
    const double length = std::hypot(direction->x(), direction->y());
    return isFiniteValue(point->x()) && isFiniteValue(point->y()) && isFiniteValue(direction->x())
        && isFiniteValue(direction->y()) && isFiniteValue(length) && length > 0;
}

bool measurementCircle(const Measurement *m, QPointF *centre, double *radius)
{
    if (!m)
        return false;
    const int type = m->type();
    // The code is checked before the cast, so a tool of any other code is rejected even if the
    // cast would succeed.
    if (type != int(E_MEASUREMENTS::CIRCUMF_AG) && type != int(E_MEASUREMENTS::CIRCUMF_AG_SPECIFIED))
        return false;
    const auto *circle = dynamic_cast<const CurvatureMeasurement *>(m);
    // A tool that ended without a circle keeps the numbers of an earlier one.
    if (!circle || !circle->hasResult())
        return false;
    *centre = circle->centre();
    *radius = circle->circleRadius();
    // A radius of 0 is accepted.
    return isFiniteValue(centre->x()) && isFiniteValue(centre->y()) && isFiniteValue(*radius) && *radius >= 0;
}

QList<QPointF> intersectCircles(const Measurement *a, const Measurement *b)
{
    QPointF c1, c2;
    double r1 = 0, r2 = 0;
    if (!measurementCircle(a, &c1, &r1) || !measurementCircle(b, &c2, &r2))
        return {};
    return Algos::intersectCircles(c1, r1, c2, r2);
}

QList<QPointF> intersectLineCircle(const Measurement *a, const Measurement *b)
{
    QPointF c;
    double r = 0;
    const Measurement *line = b;
    // If a is a circle, b is read as the line; otherwise b must be the circle and a the line.
    if (!measurementCircle(a, &c, &r)) {
        if (!measurementCircle(b, &c, &r))
            return {};
        line = a;
    }
    QPointF p, v;
    if (!measurementLine(line, &p, &v))
        return {};
    return Algos::intersectLineCircle(p, v, c, r);
}

QList<QPointF> intersectLines(const Measurement *a, const Measurement *b)
{
    QPointF p, u, q, w;
    if (!measurementLine(a, &p, &u) || !measurementLine(b, &q, &w))
        return {};
    return Algos::intersectLines(p, u, q, w);
}
