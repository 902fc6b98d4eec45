#include "RegularRadiusMeasurement.h"

#include "CurveCircleFit.h"
#include "MeasurementType.h"
#include "SegmentPoints.h"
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
    if (!allSegmentsHaveCurve())
        return;
    const SegmentPoints range(*segment(0));
    if (range.isEmpty())
        return;
    QPointF centre(qQNaN(), qQNaN());
    double radius = qQNaN();
    Algos::fitCircle(range.begin, range.end, &centre, &radius);
    if (isUsableCircle(centre, radius))
        setResult(centre, radius);
    else
        setNoResult();
}
