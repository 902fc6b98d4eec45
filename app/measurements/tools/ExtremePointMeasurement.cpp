#include "ExtremePointMeasurement.h"

#include "MeasurementType.h"
#include "Plot.h"

#include <QMouseEvent>

#include <cmath>

AdditionalGeometrySelection::AdditionalGeometrySelection(int type, Plot *plot, const QString &name)
    : Measurement(type, plot, 1)
    , mToolName(name)
{
    addConnection(connect(plot, &QCustomPlot::mouseRelease, this,
                          &AdditionalGeometrySelection::onPlotMouseRelease));
}

void AdditionalGeometrySelection::recalculate()
{
    if (segmentCount() == 0 || !allSegmentsHaveCurve())
        return;
    const Segment &s = segments().first();
    const auto data = s.curve->data();
    const quint64 end = qMin(s.end, quint64(data->size()));
    if (s.begin >= end)
        return;
    auto it = data->constBegin() + int(s.begin);
    QPointF best(it->key, it->value);
    for (const auto stop = data->constBegin() + int(end); it != stop; ++it) {
        if (replaces(it->value, best.y()))
            best = QPointF(it->key, it->value);
    }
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
