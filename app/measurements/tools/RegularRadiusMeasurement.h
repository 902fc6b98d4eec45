#pragma once

#include "CurvatureMeasurement.h"

// The radius of a circle fitted to one selected range.
class RegularRadiusMeasurement : public CurvatureMeasurement
{
    Q_OBJECT
public:
    explicit RegularRadiusMeasurement(Plot *plot);
    void recalculate() override;
};
