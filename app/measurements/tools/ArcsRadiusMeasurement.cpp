/*
 * Fits one circle to two selected arcs together. It needs exactly two ranges with curves;
 * otherwise it asks for two arcs in the status text. The fitted circle is shown only if it passes
 * isUsableCircle; otherwise the shown result is cleared.
 */
#include "ArcsRadiusMeasurement.h"

#include "CurveCircleFit.h"
#include "MeasurementType.h"
#include "SegmentPoints.h"
#include "ValueMeasurement.h"

namespace {

const QString arcsRadiusName = QStringLiteral("Радиус (A)");

} // namespace

ArcsRadiusMeasurement::ArcsRadiusMeasurement(Plot *plot)
    : CurvatureMeasurement(int(E_MEASUREMENTS::ARCS_RADIUS), plot, arcsRadiusName, 2)
{
    ValueMeasurement::logInfo(QStringLiteral("ArcsRadiusMeasurement started"));
}

void ArcsRadiusMeasurement::recalculate()
{
    if (!allSegmentsHaveCurve() || segmentCount() != 2) {
        emit statusText(QStringLiteral("Выделите две арки"));
        return;
    }
    const SegmentPoints first(*segment(0));
    const SegmentPoints second(*segment(1));
    // An empty range leaves the previous result untouched rather than clearing it.
    if (first.isEmpty() || second.isEmpty())
        return;
    // Centre and radius start as NaN, so if the fit sets neither, isUsableCircle sees non-finite
    // values.
    QPointF centre(qQNaN(), qQNaN());
    double radius = qQNaN();
    Algos::fitCircleToTwoRanges(first.begin, first.end, second.begin, second.end, &centre, &radius);
    if (isUsableCircle(centre, radius))
        setResult(centre, radius);
    else
        setNoResult();
}
