#pragma once

#include "RadiusDisplacementErrorMeasurement.h"

// Roundness of one range about a circle of a given radius (display unit) set onto it.
class RDEMSpecified : public RadiusDisplacementErrorMeasurement
{
    Q_OBJECT
public:
    RDEMSpecified(Plot *plot, double radius);
    void recalculate() override;
    QString groupName() const override
    {
        return QStringLiteral("Отклонения от окружности указанного радиуса");
    }
    // Converts the given radius to a new display unit.
    void settingsChanged() override;
    double specifiedRadius() const { return mSpecifiedRadius; }

private:
    double mSpecifiedRadius;
};
