#include "CircumfAGMeasurement.h"

#include "CurveCircleFit.h"
#include "MeasurementType.h"
#include "SegmentPoints.h"
#include "ValueMeasurement.h"

CircumfAGMeasurement::CircumfAGMeasurement(Plot *plot)
    : CurvatureMeasurement(int(E_MEASUREMENTS::CIRCUMF_AG), plot, QStringLiteral("Окружность"), 1)
{
    mPlacesLabel = false;
    ValueMeasurement::logInfo(QStringLiteral("CircumfAGMeasurement started"));
}

void CircumfAGMeasurement::recalculate()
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
        setCircle(centre, radius);
    else
        setNoResult();
}
