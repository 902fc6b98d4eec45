#pragma once

#include "CurvatureMeasurement.h"

// The radius of one circle fitted to two selected arcs together.
class ArcsRadiusMeasurement : public CurvatureMeasurement
{
    Q_OBJECT
public:
    explicit ArcsRadiusMeasurement(Plot *plot);
    void recalculate() override;
};
