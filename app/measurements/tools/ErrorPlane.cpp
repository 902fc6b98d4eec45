#include "ErrorPlane.h"

#include "DrawingShapes.h"
#include "ErrorGraph.h"
#include "MeasurementType.h"
#include "ValueMeasurement.h"

#include <cmath>

namespace {

const QString straightnessName = QStringLiteral("Отклонение от прямой");

} // namespace

ErrorPlane::ErrorPlane(Plot *plot)
    : ErrorMeasurement(int(E_MEASUREMENTS::ERROR_PLANE), plot, straightnessName, 1)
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
    if (!prepareGraphBox())
        return;
    // The drawings as they lie now, gathered once for all points: the distance of each
    // point is distanceToDrawing's.
    const DrawingGeometry drawing = drawingGeometry(plot());
    if (drawing.isEmpty()) {
        // The drawing measured against may have been removed: its graph goes with it.
        graph()->clear();
        label()->setVisible(false);
        return setNoResult();
    }
    const TData points = pointsOf(firstCurve(), mSpanBegin, mSpanEnd);
    QVector<double> distances;
    distances.reserve(points[0].size());
    double sum = 0;
    for (int i = 0; i < points[0].size(); ++i) {
        const double d = std::sqrt(drawing.squaredDistance(points[0][i], points[1][i]));
        distances.append(d);
        sum += d;
    }
    showResult(sum / distances.size(), points[0], distances);
}
