#pragma once

#include <QList>
#include <QPointF>

namespace Algos {

// Relative tolerance of a scale s: s·2⁻⁴⁶, or 2⁻¹⁰⁶⁸ for a scale that is not a normal
// positive number.
double intersectionTolerance(double scale);

// Points where the circles (c1, r1) and (c2, r2) meet: none, one when they touch, or
// two, the first on the left of the direction from c1 to c2.
QList<QPointF> intersectCircles(const QPointF &c1, double r1, const QPointF &c2, double r2);

// Points where the line through p along v meets the circle (c, r), in the order of
// the line's parameter; one for a tangent, none for a zero direction.
QList<QPointF> intersectLineCircle(const QPointF &p, const QPointF &v, const QPointF &c, double r);

// Crossing of the line through p along u with the line through q along w; none for
// parallel lines.
QList<QPointF> intersectLines(const QPointF &p, const QPointF &u, const QPointF &q,
                              const QPointF &w);

} // namespace Algos
