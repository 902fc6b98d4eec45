#include "DerivationMeasurement.h"

#include "ErrorGraph.h"
#include "MeasurementType.h"
#include "ProfileTransforms.h"
#include "Settings.h"

DerivationMeasurement::DerivationMeasurement(Plot *plot, unsigned degree)
    : ErrorMeasurement(int(E_MEASUREMENTS::DERIVATION_1), plot,
                       QStringLiteral("Производная степени ") + QString::number(degree), 1)
    , mDegree(degree)
{
    setHighlighted(true);
}

void DerivationMeasurement::setHighlighted(bool on)
{
    graph()->setHighlighted(on);
}

void DerivationMeasurement::recalculate()
{
    if (!allSegmentsHaveCurve() || !prepareGraphBox())
        return;
    // The smoothing works in micrometres.
    const int unit = Settings::instance().axis_unit;
    const double k = unit == 0 ? 1000 : unit == 2 ? 0.001 : 1;
    TData points = pointsOf(firstCurve(), mSpanBegin, mSpanEnd);
    for (QVector<double> &column : points)
        for (double &v : column)
            v *= k;
    TData d = Algos::smoothedDerivative(points, int(mDegree));
    // A range shorter than the smoothing leaves no derivative (or gives the range back).
    if (d.size() < 2 || d[0].size() < 2 || points[0].size() < 2)
        return setNoResult();
    // x back to display units; dz/dx is unit-free, d²z/dx² is per display unit.
    const double perUnit = mDegree >= 2 ? k : 1;
    for (double &x : d[0])
        x /= k;
    for (double &v : d[1])
        v *= perUnit;
    showResult(spread(d[1]), d[0], d[1]);
}
