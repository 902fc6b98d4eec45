#pragma once

#include "Measurement.h"

#include <QString>

// Base of the tools that compare the contour with a drawing: a name, no snap points.
class ComparePlaneMeasurement : public Measurement
{
    Q_OBJECT
public:
    ComparePlaneMeasurement(int type, Plot *plot, QString name);

    QString name() const override { return measurementName; }

protected:
    QString measurementName;
};
