/*
 * Places a circle of a user-given radius in one selected range. The centre of the circle fitted to
 * the range is the start point. FixedRadiusSearch then moves that centre at the fixed radius, and
 * the circle is cleared when it finds no place.
 */
#include "CircumfAGSpecified.h"

#include "FixedRadiusSearch.h"
#include "MeasurementType.h"
#include "SegmentPoints.h"
#include "Settings.h"

CircumfAGSpecified::CircumfAGSpecified(Plot *plot, double radius)
    : CurvatureMeasurement(int(E_MEASUREMENTS::CIRCUMF_AG_SPECIFIED), plot,
                           QStringLiteral("Окружность"), 1)
{
    mPlacesLabel = false;
    mCircleRadius = radius;
}

void CircumfAGSpecified::settingsChanged()
{
    // The stored radius is converted from the unit named by its suffix to the current axis unit,
    // so a unit change keeps the same length on the part.
    mCircleRadius =
        FixedRadiusSearch::radiusInUnit(mCircleRadius, mUnitSuffix, Settings::instance().axis_unit);
    CurvatureMeasurement::settingsChanged();
}

void CircumfAGSpecified::recalculate()
{
    if (!allSegmentsHaveCurve())
        return;
    // Run on every recalculation, so the radius is in the current unit before it is used.
    settingsChanged();
    const double radius = mCircleRadius;
    QPointF centre;
    double fitted = 0;
    // The fitted centre is the start; its radius is not used.
    if (!fitFirstRange(&centre, &fitted, false))
        return;
    const SegmentPoints range(*segment(0));
    if (!FixedRadiusSearch::place(range.begin, range.end, &centre, radius,
                                  FixedRadiusSearch::Cost::Distance)) {
        setNoResult();
        return;
    }
    setCircle(centre, radius);
}
