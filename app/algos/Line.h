#pragma once

#include <QPointF>
#include <QVector2D>

namespace Algos {

// A straight line through a point along a direction (of unit length when fitted).
struct Line
{
    Line() = default;
    Line(QPointF point, QVector2D direction);

    // x of the line at height y; point.x for a horizontal line.
    double xAt(double y) const;
    // y of the line at abscissa x; point.y for a vertical line.
    double yAt(double x) const;

    QPointF point;
    QVector2D direction;
};

} // namespace Algos
