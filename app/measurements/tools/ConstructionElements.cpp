#include "ConstructionElements.h"

#include "CurveFitters.h"
#include "MeasurementType.h"
#include "Plot.h"
#include "RMS.h"

#include <QMouseEvent>

#include <cmath>

namespace {

bool finite(const QPointF &p)
{
    return std::isfinite(p.x()) && std::isfinite(p.y());
}

// The point the selection marker picks; a null curve when it picks none.
CurvePoint markedPoint(Plot *plot)
{
    return CurvePoint{plot->markedDataIndex(), plot->markedCurve()};
}

bool isLeftClickOnACurve(QMouseEvent *event, Plot *plot)
{
    // Without a marked point there is nothing to build on: the tool keeps waiting.
    return event->button() == Qt::LeftButton && plot->markedCurve();
}

// 100 times the widest x extent among the plot's curves, at least 1.
double drawingHalfWidth(Plot *plot)
{
    double widest = 0;
    for (int i = 0; i < plot->curveCount(); ++i) {
        QCPCurve *c = plot->curve(i);
        if (!c || c->data()->isEmpty())
            continue;
        const double w = std::abs((c->data()->constEnd() - 1)->key - c->data()->constBegin()->key);
        if (std::isfinite(w))
            widest = qMax(widest, w);
    }
    return widest > 0 ? 100 * widest : 1;
}

} // namespace

ClickHorizontalLine::ClickHorizontalLine(Plot *plot)
    : ClickDistanceMeasurement(int(E_MEASUREMENTS::CLICK_HORIZONTAL_LINE), plot,
                               QStringLiteral("Горизонтальная прямая"))
{
    addConnection(connect(plot, &QCustomPlot::mouseRelease, this, &ClickHorizontalLine::onPlotMouseRelease));
}

ClickHorizontalLine::ClickHorizontalLine(Plot *plot, const QVector<double> &c)
    : ClickHorizontalLine(plot)
{
    disconnectAll();
    coefficients = {0, c.value(1)};
    drawLine(QPointF(0, coefficients[1]), QPointF(1, coefficients[1]));
    finish();
    emit measurementFinished();
}

void ClickHorizontalLine::recalculate()
{
    if (!mClicked.curve)
        return;
    const QPointF p = mClicked.toPointF();
    coefficients = {0, p.y()};
    drawLine(QPointF(0, p.y()), QPointF(1, p.y()));
}

void ClickHorizontalLine::onPlotMouseRelease(QMouseEvent *event)
{
    if (!isLeftClickOnACurve(event, plot()))
        return;
    mClicked = markedPoint(plot());
    recalculate();
    finish();
    emit measurementFinished();
}

ClickVerticalLine::ClickVerticalLine(Plot *plot)
    : ClickDistanceMeasurement(int(E_MEASUREMENTS::CLICK_VERTICAL_LINE), plot,
                               QStringLiteral("Вертикальная прямая"))
{
    addConnection(connect(plot, &QCustomPlot::mouseRelease, this, &ClickVerticalLine::onPlotMouseRelease));
}

ClickVerticalLine::ClickVerticalLine(Plot *plot, const QVector<double> &c)
    : ClickVerticalLine(plot)
{
    disconnectAll();
    coefficients = {0, c.value(1)};
    drawLine(QPointF(coefficients[1], 0), QPointF(coefficients[1], 1));
    finish();
    emit measurementFinished();
}

void ClickVerticalLine::recalculate()
{
    if (!mClicked.curve)
        return;
    const QPointF p = mClicked.toPointF();
    coefficients = {0, p.x()};
    drawLine(QPointF(p.x(), 0), QPointF(p.x(), 1));
}

void ClickVerticalLine::onPlotMouseRelease(QMouseEvent *event)
{
    if (!isLeftClickOnACurve(event, plot()))
        return;
    mClicked = markedPoint(plot());
    recalculate();
    finish();
    emit measurementFinished();
}

ClickDoubleLine::ClickDoubleLine(Plot *plot)
    : ClickDistanceMeasurement(int(E_MEASUREMENTS::CLICK_DOUBLE_LINE), plot,
                               QStringLiteral("Прямая по двум точкам"))
{
    addConnection(connect(plot, &QCustomPlot::mouseMove, this, &ClickDoubleLine::onPlotMouseMove));
    addConnection(connect(plot, &QCustomPlot::mouseRelease, this, &ClickDoubleLine::onPlotMouseRelease));
}

ClickDoubleLine::ClickDoubleLine(Plot *plot, const QVector<double> &c)
    : ClickDoubleLine(plot)
{
    disconnectAll();
    const double k = c.value(0), b = c.value(1);
    const double h = drawingHalfWidth(plot);
    drawThrough(QPointF(-h, b - k * h), QPointF(h, b + k * h), false);
    coefficients = {k, b};
    finish();
    emit measurementFinished();
}

void ClickDoubleLine::drawThrough(const QPointF &a, const QPointF &b, bool store)
{
    const QPointF points[2] = {a, b};
    const Algos::RMS fit(points, points + 2);
    const double c0 = fit.coeff(0), c1 = fit.coeff(1);
    if (store)
        coefficients = {c1, c0};
    // Two points of one x have no such line: it stays hidden and is no line for
    // the intersections (its coefficients are not finite).
    drawLine(QPointF(0, c0), QPointF(1, c0 + c1));
}

void ClickDoubleLine::recalculate()
{
    if (!mFirst.curve || !mSecond.curve)
        return;
    drawThrough(mFirst.toPointF(), mSecond.toPointF(), true);
}

void ClickDoubleLine::onPlotMouseMove(QMouseEvent *)
{
    if (plot()->markedCurve())
        mSecond = markedPoint(plot());
    if (mClickCount == 1 && mFirst.curve && mSecond.curve)
        drawThrough(mFirst.toPointF(), mSecond.toPointF(), false);
}

void ClickDoubleLine::onPlotMouseRelease(QMouseEvent *event)
{
    if (!isLeftClickOnACurve(event, plot()))
        return;
    if (mClickCount == 0) {
        mFirst = markedPoint(plot());
        mClickCount = 1;
        return;
    }
    mSecond = markedPoint(plot());
    recalculate();
    finish();
    emit measurementFinished();
}

ClickPoint::ClickPoint(Plot *plot)
    : ClickDistanceMeasurement(int(E_MEASUREMENTS::CLICK_POINT), plot, QStringLiteral("Точка на трассе"))
{
    createReperPoints(1);
    addConnection(connect(plot, &QCustomPlot::mouseMove, this, &ClickPoint::onPlotMouseMove));
    addConnection(connect(plot, &QCustomPlot::mouseRelease, this, &ClickPoint::onPlotMouseRelease));
}

void ClickPoint::recalculate()
{
    if (!mClicked.curve)
        return;
    const QPointF p = mClicked.toPointF();
    if (finite(p))
        moveReperPoint(0, p);
}

void ClickPoint::onPlotMouseMove(QMouseEvent *)
{
    if (!plot()->markedCurve())
        return;
    mClicked = markedPoint(plot());
    recalculate();
}

void ClickPoint::onPlotMouseRelease(QMouseEvent *event)
{
    if (!isLeftClickOnACurve(event, plot()))
        return;
    mClicked = markedPoint(plot());
    recalculate();
    finish();
    emit measurementFinished();
}

MiddlePoint::MiddlePoint(Plot *plot)
    : ClickDistanceMeasurement(int(E_MEASUREMENTS::MIDDLE_POINT), plot, QStringLiteral("Средняя точка"))
{
    createReperPoints(1);
    addConnection(connect(plot, &QCustomPlot::mouseRelease, this, &MiddlePoint::onPlotMouseRelease));
}

void MiddlePoint::recalculate()
{
    if (!mFirst.curve || !mSecond.curve)
        return;
    const QPointF m = (mFirst.toPointF() + mSecond.toPointF()) / 2;
    if (finite(m))
        moveReperPoint(0, m);
}

void MiddlePoint::onPlotMouseRelease(QMouseEvent *event)
{
    if (!isLeftClickOnACurve(event, plot()))
        return;
    if (mClickCount == 0) {
        mFirst = markedPoint(plot());
        mClickCount = 1;
        emit statusText(QStringLiteral("Укажите вторую точку"));
        return;
    }
    mSecond = markedPoint(plot());
    recalculate();
    finish();
    setReperPointsSelectable(true);
    emit measurementFinished();
}

ClickPerpendicularLine::ClickPerpendicularLine(Plot *plot)
    : ClickDistanceMeasurement(int(E_MEASUREMENTS::CLICK_PERPENDICULAR_LINE), plot,
                               QStringLiteral("Перпендикуляр"))
{
    addConnection(connect(plot, &QCustomPlot::mouseRelease, this,
                          &ClickPerpendicularLine::onPlotMouseRelease));
}

bool ClickPerpendicularLine::hasTwoPoints() const
{
    if (segmentCount() == 0 || !segments().first().curve)
        return false;
    const Segment &s = segments().first();
    const quint64 end = qMin(s.end, quint64(s.curve->data()->size()));
    return end >= s.begin + 2;
}

void ClickPerpendicularLine::recalculate()
{
    mDirection = QPointF(0, 0);
    if (!allSegmentsHaveCurve() || !hasTwoPoints()) {
        lineItem()->setVisible(false);
        return;
    }
    const Segment &s = segments().first();
    const auto data = s.curve->data();
    const quint64 end = qMin(s.end, quint64(data->size()));
    const auto fit = Algos::orthogonalRegression(data->constBegin() + int(s.begin),
                                                 data->constBegin() + int(end));
    const QPointF centroid = fit.first;
    const double length = std::hypot(fit.second.x(), fit.second.y());
    if (!finite(centroid) || !std::isfinite(length) || length <= 0) {
        lineItem()->setVisible(false);
        return;
    }
    const double dx = fit.second.x() / length, dy = fit.second.y() / length;
    mDirection = QPointF(-dy, dx);
    const double xm = ((data->constBegin() + int(s.begin))->key + (data->constBegin() + int(end) - 1)->key) / 2;
    if (std::abs(dx) > 1e-12) {
        const double t = (xm - centroid.x()) / dx;
        mFootPoint = QPointF(centroid.x() + t * dx, centroid.y() + t * dy);
    } else {
        mFootPoint = centroid;
    }
    drawLine(QPointF(mFootPoint.x() + dy, mFootPoint.y() - dx),
             QPointF(mFootPoint.x() - dy, mFootPoint.y() + dx));
    if (std::abs(mDirection.x()) > 1e-12) {
        const double k = mDirection.y() / mDirection.x();
        coefficients = {k, mFootPoint.y() - k * mFootPoint.x()};
    } else {
        coefficients = {0, mFootPoint.x()};
    }
}

void ClickPerpendicularLine::onPlotMouseRelease(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    if (!isLastSegmentValid() || !hasTwoPoints()) {
        emit statusText(QStringLiteral("Выделите участок профиля"));
        return;
    }
    recalculate();
    const double length = std::hypot(mDirection.x(), mDirection.y());
    if (std::isfinite(length) && length > 1e-12) {
        finish();
        emit measurementFinished();
        return;
    }
    emit statusText(QStringLiteral("Не удалось построить перпендикуляр для этого участка"));
}
