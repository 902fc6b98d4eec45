#include "CircumfAGSpecified.h"

#include "CurveCircleFit.h"
#include "FixedRadiusSearch.h"
#include "MeasurementType.h"
#include "SegmentPoints.h"
#include "Settings.h"

namespace {

// Size of one display unit in nanometres; -1 for an unknown unit.
double unitInNm(const QString &suffix)
{
    if (suffix == QStringLiteral("мм"))
        return 1e6;
    if (suffix == QStringLiteral("мкм"))
        return 1e3;
    if (suffix == QStringLiteral("нм"))
        return 1;
    return -1;
}

double unitInNm(int axisUnit)
{
    switch (axisUnit) {
    case 0:
        return 1e6;
    case 1:
        return 1e3;
    case 2:
        return 1;
    default:
        return -1;
    }
}

} // namespace

CircumfAGSpecified::CircumfAGSpecified(Plot *plot, double radius)
    : CurvatureMeasurement(int(E_MEASUREMENTS::CIRCUMF_AG_SPECIFIED), plot,
                           QStringLiteral("Окружность"), 1)
{
    mPlacesLabel = false;
    mCircleRadius = radius;
}

void CircumfAGSpecified::settingsChanged()
{
    const double from = unitInNm(mUnitSuffix);
    const double to = unitInNm(Settings::instance().axis_unit);
    if (from > 0 && to > 0 && from != to)
        mCircleRadius *= from / to;
    CurvatureMeasurement::settingsChanged();
}

void CircumfAGSpecified::recalculate()
{
    if (!allSegmentsHaveCurve())
        return;
    settingsChanged();
    const SegmentPoints range(*segment(0));
    if (range.isEmpty())
        return;
    const double radius = mCircleRadius;
    QPointF centre(qQNaN(), qQNaN());
    double fitted = qQNaN();
    Algos::fitCircle(range.begin, range.end, &centre, &fitted);
    if (!FixedRadiusSearch::place(range.begin, range.end, &centre, radius,
                                  FixedRadiusSearch::Cost::Distance)) {
        setNoResult();
        return;
    }
    setCircle(centre, radius);
}
