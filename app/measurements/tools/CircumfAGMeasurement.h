#pragma once

#include "CurvatureMeasurement.h"

// A construction circle fitted to one selected range; its centre and radius serve the
// intersection snap points. It places no label.
class CircumfAGMeasurement : public CurvatureMeasurement
{
    Q_OBJECT
public:
    explicit CircumfAGMeasurement(Plot *plot);
    void recalculate() override;
};
