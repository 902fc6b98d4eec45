/*
 * Straightness of one range. lineDeviations takes the span's points, fits a least-squares line and
 * replaces each y with its residual. recalculate shows the spread of those residuals together with
 * the residual graph.
 */
#include "RMSEMeasurement.h"

#include "MeasurementType.h"
#include "RMS.h"
#include "ValueMeasurement.h"

namespace {

const QString straightnessName = QStringLiteral("Отклонение от прямой");

} // namespace

TData lineDeviations(const QCPCurve *curve, quint64 begin, quint64 end)
{
    TData points = ErrorMeasurement::pointsOf(curve, begin, end);
    const Algos::RMS fit(points);
    // Example: for a fit y = 2x + 1, the point (3, 8) becomes (3, 8 − 7 = 1).
    for (int i = 0; i < points[0].size(); ++i)
        points[1][i] -= fit.value(points[0][i]);
    return points;
}

RMSEMeasurement::RMSEMeasurement(Plot *plot)
    : ErrorMeasurement(int(E_MEASUREMENTS::RMSE), plot, straightnessName, 1)
{
    setHighlighted(true);
    ValueMeasurement::logInfo(QStringLiteral("RMSEMeasurement started"));
}

void RMSEMeasurement::recalculate()
{
    // Nothing is computed until the graph box is ready.
    if (!prepareGraphBox())
        return;
    const TData d = lineDeviations(firstCurve(), mSpanBegin, mSpanEnd);
    showResult(spread(d[1]), d[0], d[1]);
}
