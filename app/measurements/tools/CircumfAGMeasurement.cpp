/*
 * Fits one circle to the single selected range and shows it as a construction circle. A failed fit
 * leaves it unchanged.
 */
#include "CircumfAGMeasurement.h"

#include "MeasurementType.h"
#include "ValueMeasurement.h"

CircumfAGMeasurement::CircumfAGMeasurement(Plot *plot)
    : CurvatureMeasurement(int(E_MEASUREMENTS::CIRCUMF_AG), plot, QStringLiteral("Окружность"), 1)
{
    mPlacesLabel = false;
    ValueMeasurement::logInfo(QStringLiteral("CircumfAGMeasurement started"));
}

void CircumfAGMeasurement::recalculate()
{
    QPointF centre;
    double radius = 0;
    if (fitFirstRange(&centre, &radius))
        setCircle(centre, radius);
}
