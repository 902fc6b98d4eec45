/*
 * Marks the highest or lowest data point of a dragged range with a snap point. recalculate finds
 * both extremes of the first range through rangeExtremes and moves snap point 0 to the one the
 * subclass picks. A left mouse release over a valid range stops the selection, redraws the plot
 * and finishes the tool. The two subclasses differ only in type, name and which extreme they mark.
 */
#include "ExtremePointMeasurement.h"

#include "MeasurementType.h"
#include "Plot.h"
#include "SegmentPoints.h"

#include <QMouseEvent>

#include <cmath>

AdditionalGeometrySelection::AdditionalGeometrySelection(int type, Plot *plot, const QString &name)
    : Measurement(type, plot, 1)
    , mToolName(name)
{
    addConnection(connect(plot, &QCustomPlot::mouseRelease, this,
                          &AdditionalGeometrySelection::onPlotMouseRelease));
}

bool rangeExtremes(const Segment &range, QPointF *high, QPointF *low)
{
    const SegmentPoints points(range);
    if (points.isEmpty())
        return false;
    *high = *low = QPointF(points.begin->key, points.begin->value);
    for (auto it = points.begin; it != points.end; ++it) {
        // Both comparisons are strict, so a NaN value never wins; if the first point's value is
        // NaN, it stays as both extremes.
        if (it->value > high->y())
            *high = QPointF(it->key, it->value);
        if (it->value < low->y())
            *low = QPointF(it->key, it->value);
    }
    return true;
}

void AdditionalGeometrySelection::recalculate()
{
    QPointF high, low;
    // The conditions are checked in order, so extremes are only looked for once there is a first
    // range with a curve.
    if (segmentCount() == 0 || !allSegmentsHaveCurve() || !rangeExtremes(segments().first(), &high, &low))
        return;
    const QPointF best = marksHighest() ? high : low;
    // A non-finite extreme, as from a NaN first point, leaves the snap point where it was.
    if (std::isfinite(best.x()) && std::isfinite(best.y()))
        moveReperPoint(0, best);
}

void AdditionalGeometrySelection::onPlotMouseRelease(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    if (!isLastSegmentValid()) {
        emit statusText(QStringLiteral("Выделите участок профиля"));
        return;
    }
    // Selection stops and the plot is redrawn before the tool is finished and reports that it is
    // done.
    emit stopSelection();
    plot()->replot(QCustomPlot::rpRefreshHint);
    finish();
    emit measurementFinished();
}

FindMaxPoint::FindMaxPoint(Plot *plot)
    : AdditionalGeometrySelection(int(E_MEASUREMENTS::FIND_MAX_POINT), plot,
                                  QStringLiteral("Точка максимума"))
{
}

FindMinPoint::FindMinPoint(Plot *plot)
    : AdditionalGeometrySelection(int(E_MEASUREMENTS::FIND_MIN_POINT), plot,
                                  QStringLiteral("Точка минимума"))
{
}
