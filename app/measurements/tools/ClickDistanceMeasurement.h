#pragma once

#include "Measurement.h"

#include <QPointF>
#include <QString>
#include <QVector>

// Base of the tools that draw a straight line: the line's point and direction serve
// the intersection search, its coefficients the equidistant lines.
class ClickDistanceMeasurement : public Measurement
{
    Q_OBJECT
public:
    ClickDistanceMeasurement(int type, Plot *plot, const QString &name);

    QString name() const override { return mName; }

    // A point of the line and its direction (any non-zero length), plot coordinates.
    virtual QPointF linePoint() const = 0;
    virtual QPointF lineDirection() const = 0;

    // [0] the slope (0 for horizontal and vertical lines), [1] the offset: y of a
    // horizontal line, x of a vertical one, the intercept of a sloped one.
    QVector<double> coefficients;

private:
    QString mName;
};
