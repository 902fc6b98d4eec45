#pragma once

#include "RadiusDisplacementErrorMeasurement.h"

// Roundness over n ranges of one circle fitted to all of them, the gaps between them
// included.
class RadiusDisplacementErrorMeasurementByTwoSegment : public RadiusDisplacementErrorMeasurement
{
    Q_OBJECT
public:
    RadiusDisplacementErrorMeasurementByTwoSegment(Plot *plot, int n);
    void recalculate() override;
    QString groupName() const override
    {
        return QStringLiteral("Отклонения от окружности с фильтрацией");
    }

protected:
    // `filtered` smooths the deviations by a moving median of 0.25 mm first.
    RadiusDisplacementErrorMeasurementByTwoSegment(Plot *plot, int n, bool filtered);

private:
    int mCount;
    bool mFiltered;
};

// Roundness over n ranges, the deviations smoothed by a moving median of 0.25 mm.
class RDEMFilterByTwoSegment : public RadiusDisplacementErrorMeasurementByTwoSegment
{
    Q_OBJECT
public:
    RDEMFilterByTwoSegment(Plot *plot, int n)
        : RadiusDisplacementErrorMeasurementByTwoSegment(plot, n, true)
    {
    }
};
