#pragma once

#include "Measurement.h"

#include <QPointF>

// Base of the tools that fit a circle: its centre and radius in plot coordinates.
class CurvatureMeasurement : public Measurement
{
    Q_OBJECT
public:
    CurvatureMeasurement(int type, Plot *plot, int reperPointCount = 0);

    QPointF centre() const { return mCentre; }
    double circleRadius() const { return mCircleRadius; }

protected:
    QPointF mCentre{0, 0};
    double mCircleRadius = 0;
};
