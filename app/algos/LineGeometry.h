#pragma once

#include "Line.h"
#include "Types.h"

#include <QPointF>

namespace Algos {

// Crossing point of two lines; (NaN, NaN) for parallel or degenerate lines.
QPointF lineIntersection(const Line &a, const Line &b);

// p turned by angle (radians, counter-clockwise with y up) about (cx, cy). An angle of
// exactly 0 returns p unchanged.
QPointF rotatePoint(float cx, float cy, float angle, const QPointF &p);

// Foot of the perpendicular from p on the line through a and b; NaN when a = b.
QPointF projectOnLine(const QPointF &p, const QPointF &a, const QPointF &b);

double squaredDistanceToSegment(const QPointF &p, const QPointF &a, const QPointF &b);

// Squared distance from p to the arc of the circle (centre, radius) that runs
// counter-clockwise from startAngle to endAngle (radians). NaN for non-finite angles.
double squaredDistanceToArc(const QPointF &p, const QPointF &centre, double radius,
                            double startAngle, double endAngle);

double squaredDistance(double x1, double y1, double x2, double y2);
double squaredDistance(const QPointF &a, const QPointF &b);

// Angle of the vector from -> to, radians in (−π, π].
double directionAngle(const QPointF &from, const QPointF &to);

// Sum over the points (columns 0 and 1) of other of the distance to the nearest point of
// reference. With an empty reference every point counts √DBL_MAX; an empty other gives 0.
double sumOfNearestDistances(const TData &reference, const TData &other);

} // namespace Algos
