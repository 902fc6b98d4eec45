/*
 * Base for tools that draw one infinite straight line. It holds the line's slope and offset, turns
 * them into a point and direction for intersection searches, and redraws the line through two
 * points. The pen follows the highlight state and is reapplied on settings changes.
 */
#include "ClickDistanceMeasurement.h"

#include "Plot.h"
#include "ValueMeasurement.h"

#include <cmath>

ClickDistanceMeasurement::ClickDistanceMeasurement(int type, Plot *plot, const QString &name)
    : Measurement(type, plot, 0)
    , mName(name)
    , mLineItem(new QCPItemStraightLine(plot))
{
    mPlacesLabel = false;
    // Nothing is drawn before the tool has its points.
    mLineItem->setVisible(false);
    applyPens();
}

ClickDistanceMeasurement::~ClickDistanceMeasurement()
{
    plot()->removeItem(mLineItem);
}

void ClickDistanceMeasurement::setHighlighted(bool on)
{
    mHighlighted = on;
    applyPens();
}

QPointF ClickDistanceMeasurement::linePoint() const
{
    // With coefficients {2, 3}, the point (0, 3) and direction (1, 2) describe y = 2x + 3.
    return QPointF(0, coefficients.value(1));
}

QPointF ClickDistanceMeasurement::lineDirection() const
{
    return QPointF(1, coefficients.value(0));
}

void ClickDistanceMeasurement::applyPens()
{
    mLineItem->setPen(ValueMeasurement::itemPen(mHighlighted));
}

void ClickDistanceMeasurement::drawLine(const QPointF &a, const QPointF &b)
{
    // Equal points also hide the line, because two distinct points are needed to define it.
    const bool finite = std::isfinite(a.x()) && std::isfinite(a.y()) && std::isfinite(b.x())
        && std::isfinite(b.y()) && a != b;
    if (finite) {
        mLineItem->point1->setCoords(a);
        mLineItem->point2->setCoords(b);
    }
    mLineItem->setVisible(finite);
}
