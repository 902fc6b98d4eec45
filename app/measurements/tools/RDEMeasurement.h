#pragma once

#include "RadiusDisplacementErrorMeasurement.h"

// Roundness of one range about its fitted circle.
class RDEMeasurement : public RadiusDisplacementErrorMeasurement
{
    Q_OBJECT
public:
    explicit RDEMeasurement(Plot *plot);
    void recalculate() override;
    QString groupName() const override;

protected:
    // `filtered` smooths the deviations by a moving median of 0.25 mm first.
    RDEMeasurement(Plot *plot, bool filtered);

private:
    bool mFiltered;
};

// Roundness of one range about its fitted circle, the deviations smoothed by a moving
// median of 0.25 mm.
class RadiusDisplacementFilterErrorMeasurement : public RDEMeasurement
{
    Q_OBJECT
public:
    explicit RadiusDisplacementFilterErrorMeasurement(Plot *plot)
        : RDEMeasurement(plot, true)
    {
    }
};
