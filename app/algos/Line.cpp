/*
 * Evaluates a Line along x or y by scaling its direction, returning the point's own coordinate
 * when the direction is nearly parallel to that axis.
 */
#include "Line.h"

#include <cmath>

namespace Algos {

Line::Line(QPointF point, QVector2D direction)
    : point(point)
    , direction(direction)
{
}

double Line::xAt(double y) const
{
    if (std::abs(direction.y()) < 1e-10)
        return point.x();
    return point.x() + (y - point.y()) / direction.y() * direction.x();
}

double Line::yAt(double x) const
{
    if (std::abs(direction.x()) < 1e-10)
        return point.y();
    return point.y() + (x - point.x()) / direction.x() * direction.y();
}

} // namespace Algos
