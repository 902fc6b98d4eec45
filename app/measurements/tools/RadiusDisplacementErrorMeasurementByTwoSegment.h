#pragma once

#include "RadiusDisplacementErrorMeasurement.h"

// Roundness over n ranges of one circle fitted to all of them, the gaps between them
// included; `filtered` smooths the deviations by a moving median of 0.25 mm first.
class RadiusDisplacementErrorMeasurementByTwoSegment : public RadiusDisplacementErrorMeasurement
{
    Q_OBJECT
public:
    RadiusDisplacementErrorMeasurementByTwoSegment(Plot *plot, int n, bool filtered = false);
    void recalculate() override;
    QString groupName() const override
    {
        return QStringLiteral("Отклонения от окружности с фильтрацией");
    }

private:
    int mCount;
    bool mFiltered;
};
