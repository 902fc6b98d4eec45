/*
 * Measures the radius of one range by fitting a circle to the first range through the curvature
 * base.
 */
#include "RegularRadiusMeasurement.h"

#include "MeasurementType.h"
#include "ValueMeasurement.h"

namespace {

const QString radiusName = QStringLiteral("Радиус");

} // namespace

RegularRadiusMeasurement::RegularRadiusMeasurement(Plot *plot)
    : CurvatureMeasurement(int(E_MEASUREMENTS::REGULAR_RADIUS), plot, radiusName, 1)
{
    ValueMeasurement::logInfo(QStringLiteral("RegularRadiusMeasurement started"));
}

void RegularRadiusMeasurement::recalculate()
{
    QPointF centre;
    double radius = 0;
    // setResult runs only when the fit reports success, so a failed fit draws nothing new.
    if (fitFirstRange(&centre, &radius))
        setResult(centre, radius);
}
