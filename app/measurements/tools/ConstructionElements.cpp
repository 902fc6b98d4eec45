/*
 * Builds construction elements from picked trace points: lines parallel to an axis, a line through
 * two points, a snap point, a midpoint, and a perpendicular to the orthogonal fit of a selected
 * range. ClickedPointsMeasurement turns each left release on a marked point into a stored
 * CurvePoint. It calls afterFirstClick between clicks and, after the last one, recalculate,
 * finish, afterFinish and measurementFinished in that order. Lines keep coefficients {k, b}, or
 * {0, offset} for axis lines and vertical perpendiculars. Constructors taking coefficients build a
 * finished copy that waits for no click.
 */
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
    // A curve's extent is the distance between its first and last point's key. Example: curves
    // from x = 0 to 5 and from −2 to 8 give widest = 10 and a half width of 1000, so a copied line
    // drawn between ±h reaches far past every curve.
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

ClickedPointsMeasurement::ClickedPointsMeasurement(int type, Plot *plot, const QString &name,
                                                   int clicksRequired)
    : ClickDistanceMeasurement(type, plot, name)
    , mClicksRequired(clicksRequired)
{
    // Registered through addConnection so that disconnectAll in finishAsCopy drops it and a copy
    // takes no clicks.
    addConnection(connect(plot, &QCustomPlot::mouseRelease, this,
                          &ClickedPointsMeasurement::onPlotMouseRelease));
}

void ClickedPointsMeasurement::finishAsCopy()
{
    disconnectAll();
    finish();
    emit measurementFinished();
}

bool ClickedPointsMeasurement::hasPoints(int count) const
{
    // count may be at most 2, the size of mPoints; a point counts as taken once it has a curve.
    for (int i = 0; i < count; ++i)
        if (!mPoints[i].curve)
            return false;
    return true;
}

void ClickedPointsMeasurement::onPlotMouseRelease(QMouseEvent *event)
{
    if (!isLeftClickOnACurve(event, plot()))
        return;
    // The click fills the slot numbered by the clicks so far. With two clicks required, the first
    // fills mPoints[0] and only calls afterFirstClick; the second fills mPoints[1] and completes
    // the element.
    mPoints[mClickCount] = markedPoint(plot());
    if (++mClickCount < mClicksRequired) {
        afterFirstClick();
        return;
    }
    recalculate();
    finish();
    afterFinish();
    emit measurementFinished();
}

ClickAxisLine::ClickAxisLine(int type, Plot *plot, const QString &name, Qt::Orientation orientation)
    : ClickedPointsMeasurement(type, plot, name, 1)
    , mOrientation(orientation)
{
}

void ClickAxisLine::makeCopy(const QVector<double> &c)
{
    // Only the offset is kept; a missing coefficient reads as 0 through value().
    coefficients = {0, c.value(1)};
    drawAt(coefficients[1]);
    finishAsCopy();
}

void ClickAxisLine::drawAt(double offset)
{
    if (mOrientation == Qt::Horizontal)
        drawLine(QPointF(0, offset), QPointF(1, offset));
    else
        drawLine(QPointF(offset, 0), QPointF(offset, 1));
}

void ClickAxisLine::recalculate()
{
    if (!hasPoints(1))
        return;
    const QPointF p = mPoints[0].toPointF();
    // For a vertical line the second coefficient is its x, not an intercept; linePoint and
    // lineDirection give the geometric form.
    coefficients = {0, mOrientation == Qt::Horizontal ? p.y() : p.x()};
    drawAt(coefficients[1]);
}

QPointF ClickAxisLine::linePoint() const
{
    return mOrientation == Qt::Horizontal ? QPointF(0, coefficients.value(1))
                                          : QPointF(coefficients.value(1), 0);
}

QPointF ClickAxisLine::lineDirection() const
{
    return mOrientation == Qt::Horizontal ? QPointF(1, 0) : QPointF(0, 1);
}

ClickHorizontalLine::ClickHorizontalLine(Plot *plot)
    : ClickAxisLine(int(E_MEASUREMENTS::CLICK_HORIZONTAL_LINE), plot,
                    QStringLiteral("Горизонтальная прямая"), Qt::Horizontal)
{
}

ClickHorizontalLine::ClickHorizontalLine(Plot *plot, const QVector<double> &c)
    : ClickHorizontalLine(plot)
{
    makeCopy(c);
}

ClickVerticalLine::ClickVerticalLine(Plot *plot)
    : ClickAxisLine(int(E_MEASUREMENTS::CLICK_VERTICAL_LINE), plot,
                    QStringLiteral("Вертикальная прямая"), Qt::Vertical)
{
}

ClickVerticalLine::ClickVerticalLine(Plot *plot, const QVector<double> &c)
    : ClickVerticalLine(plot)
{
    makeCopy(c);
}

ClickDoubleLine::ClickDoubleLine(Plot *plot)
    : ClickedPointsMeasurement(int(E_MEASUREMENTS::CLICK_DOUBLE_LINE), plot,
                               QStringLiteral("Прямая по двум точкам"), 2)
{
    addConnection(connect(plot, &QCustomPlot::mouseMove, this, &ClickDoubleLine::onPlotMouseMove));
}

ClickDoubleLine::ClickDoubleLine(Plot *plot, const QVector<double> &c)
    : ClickDoubleLine(plot)
{
    const double k = c.value(0), b = c.value(1);
    const double h = drawingHalfWidth(plot);
    // Example: k = 2, b = 1, h = 1000 draws from (−1000, −1999) to (1000, 2001). The coefficients
    // are then set from c directly, not from a fit of these points.
    drawThrough(QPointF(-h, b - k * h), QPointF(h, b + k * h), false);
    coefficients = {k, b};
    finishAsCopy();
}

void ClickDoubleLine::drawThrough(const QPointF &a, const QPointF &b, bool store)
{
    const QPointF points[2] = {a, b};
    const Algos::RMS fit(points, points + 2);
    // c0 is the intercept and c1 the slope, as drawLine uses them. Example: a = (0, 1) and b = (2,
    // 5) give c1 = 2 and c0 = 1, stored as {2, 1} and drawn from (0, 1) to (1, 3).
    const double c0 = fit.coeff(0), c1 = fit.coeff(1);
    if (store)
        coefficients = {c1, c0};
    // Two points of one x have no such line: it stays hidden and is no line for
    // the intersections (its coefficients are not finite).
    drawLine(QPointF(0, c0), QPointF(1, c0 + c1));
}

void ClickDoubleLine::recalculate()
{
    if (!hasPoints(2))
        return;
    drawThrough(mPoints[0].toPointF(), mPoints[1].toPointF(), true);
}

void ClickDoubleLine::onPlotMouseMove(QMouseEvent *)
{
    // mPoints[1] follows the marker even before the first click. The preview line appears only
    // between the two clicks and stores no coefficients; only recalculate does that.
    if (plot()->markedCurve())
        mPoints[1] = markedPoint(plot());
    if (mClickCount == 1 && hasPoints(2))
        drawThrough(mPoints[0].toPointF(), mPoints[1].toPointF(), false);
}

ClickPoint::ClickPoint(Plot *plot)
    : ClickedPointsMeasurement(int(E_MEASUREMENTS::CLICK_POINT), plot,
                               QStringLiteral("Точка на трассе"), 1)
{
    createReperPoints(1);
    addConnection(connect(plot, &QCustomPlot::mouseMove, this, &ClickPoint::onPlotMouseMove));
}

void ClickPoint::recalculate()
{
    if (!hasPoints(1))
        return;
    const QPointF p = mPoints[0].toPointF();
    // A non-finite point leaves the snap point where it was.
    if (finite(p))
        moveReperPoint(0, p);
}

void ClickPoint::onPlotMouseMove(QMouseEvent *)
{
    if (!plot()->markedCurve())
        return;
    mPoints[0] = markedPoint(plot());
    recalculate();
}

MiddlePoint::MiddlePoint(Plot *plot)
    : ClickedPointsMeasurement(int(E_MEASUREMENTS::MIDDLE_POINT), plot,
                               QStringLiteral("Средняя точка"), 2)
{
    createReperPoints(1);
}

void MiddlePoint::recalculate()
{
    if (!hasPoints(2))
        return;
    // Example: (0, 0) and (4, 2) give (2, 1).
    const QPointF m = (mPoints[0].toPointF() + mPoints[1].toPointF()) / 2;
    if (finite(m))
        moveReperPoint(0, m);
}

void MiddlePoint::afterFirstClick()
{
    emit statusText(QStringLiteral("Укажите вторую точку"));
}

void MiddlePoint::afterFinish()
{
    // The midpoint becomes selectable only after the second click.
    setReperPointsSelectable(true);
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
    // The range end is clamped to the curve's size, and at least two points must lie in [begin,
    // end); begin 10 with end 11 fails.
    const quint64 end = qMin(s.end, quint64(s.curve->data()->size()));
    return end >= s.begin + 2;
}

void ClickPerpendicularLine::recalculate()
{
    // A zero direction is the failure signal onPlotMouseRelease checks, so it is reset before any
    // early return.
    mDirection = QPointF(0, 0);
    if (!allSegmentsHaveCurve() || !hasTwoPoints()) {
        lineItem()->setVisible(false);
        return;
    }
    const Segment &s = segments().first();
    const auto data = s.curve->data();
    const quint64 end = qMin(s.end, quint64(data->size()));
    // The fit yields the centroid and a direction vector of the fitted line, normalised below to
    // (dx, dy); the perpendicular direction is that vector turned by 90°.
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
    // The foot is the fitted line's point at xm, the middle x between the range's first and last
    // key; a vertical fit uses the centroid. Example: centroid (5, 3), direction (1, 0), keys 2
    // and 10 give xm = 6 and a foot at (6, 3). The line is drawn from (6, 2) to (6, 4), and
    // because the perpendicular's x is 0 the coefficients are {0, 6}.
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
    // An invalid or too short range keeps the tool waiting with a prompt. A range whose fit gives
    // no direction reports failure below and also leaves the tool open.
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
