#pragma once

#include "RadiusDisplacementErrorMeasurement.h"

// Roundness of one range about its fitted circle; `filtered` smooths the deviations by a
// moving median of 0.25 mm first.
class RDEMeasurement : public RadiusDisplacementErrorMeasurement
{
    Q_OBJECT
public:
    explicit RDEMeasurement(Plot *plot, bool filtered = false);
    void recalculate() override;
    QString groupName() const override;

private:
    bool mFiltered;
};
