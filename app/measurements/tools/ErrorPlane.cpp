#include "ErrorPlane.h"

#include "ErrorGraph.h"
#include "MeasurementType.h"
#include "ValueMeasurement.h"

namespace {

const QString straightnessName = QStringLiteral("Отклонение от прямой");
// What the distance search answers when no drawing item exists.
constexpr double noDrawing = 1e50;

} // namespace

ErrorPlane::ErrorPlane(Plot *plot, DistanceToDrawing distance)
    : ErrorMeasurement(int(E_MEASUREMENTS::ERROR_PLANE), plot, straightnessName, 1)
    , mDistance(std::move(distance))
{
    setHighlighted(true);
    ValueMeasurement::logInfo(QStringLiteral("ErrorPlane started"));
}

void ErrorPlane::setHighlighted(bool on)
{
    graph()->setHighlighted(on);
}

void ErrorPlane::recalculate()
{
    if (!prepareGraphBox() || !mDistance)
        return;
    const TData points = pointsOf(firstCurve(), mSpanBegin, mSpanEnd);
    QVector<double> distances;
    distances.reserve(points[0].size());
    double sum = 0;
    for (int i = 0; i < points[0].size(); ++i) {
        const double d = mDistance(points[0][i], points[1][i]);
        if (!(d < noDrawing))
            return setNoResult();
        distances.append(d);
        sum += d;
    }
    showResult(sum / distances.size(), points[0], distances);
}
