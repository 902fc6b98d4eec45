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
        mDrawing = DrawingGeometry();
        mPoints.clear();
        mDistances.clear();
        return setNoResult();
    }
    TData points = pointsOf(firstCurve(), mSpanBegin, mSpanEnd);
    if (drawing != mDrawing || points != mPoints) {
        QVector<double> distances = drawing.squaredDistances(points[0], points[1]);
        double sum = 0;
        for (double &d : distances) {
            d = std::sqrt(d);
            sum += d;
        }
        mDrawing = drawing;
        mPoints = std::move(points);
        mDistances = std::move(distances);
        mMean = sum / mDistances.size();
    }
    showResult(mMean, mPoints[0], mDistances);
}
