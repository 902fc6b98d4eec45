/*
 * Roundness about the fitted circle of one range, optionally median-filtered. The flag chooses the
 * log line and the group name, and is passed to measureFittedCircle on each recalculation.
 */
#include "RDEMeasurement.h"

#include "MeasurementType.h"
#include "ValueMeasurement.h"

// The public constructor is the unfiltered tool.
RDEMeasurement::RDEMeasurement(Plot *plot)
    : RDEMeasurement(plot, false)
{
}

RDEMeasurement::RDEMeasurement(Plot *plot, bool filtered)
    : RadiusDisplacementErrorMeasurement(int(E_MEASUREMENTS::RDE), plot,
                                         QStringLiteral("Отклонение от окружности"), 1)
    , mFiltered(filtered)
{
    ValueMeasurement::logInfo(filtered ? QStringLiteral("RadiusDisplacementFilterErrorMeasurement start")
                                       : QStringLiteral("RadiusDisplacementErrorMeasurement start"));
}

QString RDEMeasurement::groupName() const
{
    return mFiltered ? QStringLiteral("Отклонения от радиуса с фильтрацией")
                     : QStringLiteral("Отклонения");
}

void RDEMeasurement::recalculate()
{
    measureFittedCircle(mFiltered);
}
