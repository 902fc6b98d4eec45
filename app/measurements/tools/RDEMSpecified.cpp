/*
 * Roundness about a circle of fixed radius. recalculate first converts the radius to the current
 * display unit, then seeds the centre with a free circle fit of the first range. FixedRadiusSearch
 * then places the given radius there, and the span's deviations about the placed circle are shown.
 */
#include "RDEMSpecified.h"

#include "CurveCircleFit.h"
#include "FixedRadiusSearch.h"
#include "MeasurementType.h"
#include "SegmentPoints.h"
#include "Settings.h"
#include "ValueMeasurement.h"

RDEMSpecified::RDEMSpecified(Plot *plot, double radius)
    : RadiusDisplacementErrorMeasurement(int(E_MEASUREMENTS::RDE), plot,
                                         QStringLiteral("Отклонение от окружности"), 1)
    , mSpecifiedRadius(radius)
{
    ValueMeasurement::logInfo(QStringLiteral("RDEMSpecified start"));
}

void RDEMSpecified::settingsChanged()
{
    mSpecifiedRadius =
        FixedRadiusSearch::radiusInUnit(mSpecifiedRadius, unitText(), Settings::instance().axis_unit);
    updateUnit();
}

void RDEMSpecified::recalculate()
{
    // The radius is converted on every recalculation, before it is used.
    settingsChanged();
    if (!firstSegmentUsable())
        return;
    const SegmentPoints range(segments().first());
    QPointF centre(qQNaN(), qQNaN());
    double fitted = qQNaN();
    // If the fit yields nothing, centre stays NaN and place rejects it, which clears the result.
    Algos::fitCircle(range.begin, range.end, &centre, &fitted);
    const double r = mSpecifiedRadius;
    if (!FixedRadiusSearch::place(range.begin, range.end, &centre, r,
                                  FixedRadiusSearch::Cost::SquaredDistance)) {
        clearResult();
        return;
    }
    if (!prepareGraphBox())
        return;
    showRoundness(centre, r, circleDeviations(firstCurve(), mSpanBegin, mSpanEnd, centre, r), false);
}
