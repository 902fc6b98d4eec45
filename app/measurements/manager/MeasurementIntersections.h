#pragma once

#include <QList>
#include <QPointF>

class Measurement;

// A line tool's point and direction; false for another tool or a line that is not
// finite. Both outputs are written whenever the tool is a line tool.
bool measurementLine(const Measurement *m, QPointF *point, QPointF *direction);
// A circle tool's (codes 23, 24) centre and radius; false for another tool, or a
// circle whose centre or radius is not finite or whose radius is negative.
bool measurementCircle(const Measurement *m, QPointF *centre, double *radius);

QList<QPointF> intersectCircles(const Measurement *a, const Measurement *b);
// Line and circle in either order.
QList<QPointF> intersectLineCircle(const Measurement *a, const Measurement *b);
QList<QPointF> intersectLines(const Measurement *a, const Measurement *b);
