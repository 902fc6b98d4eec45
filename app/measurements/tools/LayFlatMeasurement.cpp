/*
 * Levels the plot by a least-squares line. The one-range and two-range tools refit mFitter in
 * recalculate as the selection changes. On a left mouse release they call levelPlot, which
 * measures the line's angle against the horizontal and turns every point of every curve back by
 * that angle about the first point of the first range. The angle and centre of the turn are then
 * signalled. The two-range tool collects its ranges one release at a time before levelling.
 */
#include "LayFlatMeasurement.h"

#include "CurveFitters.h"
#include "CurvePoint.h"
#include "LineGeometry.h"
#include "Logger.h"
#include "MeasurementType.h"
#include "Plot.h"
#include "ReperPoint.h"

#include <QDebug>
#include <QLineF>
#include <QMouseEvent>

#include <cmath>

namespace {

const int layFlatType = int(E_MEASUREMENTS::LAY_FLAT_BY_ONE);

bool nonEmpty(const Segment &s)
{
    // The end is clipped to the curve's size, so an end past the data cannot make an empty range
    // look non-empty.
    return s.curve && qMin(s.end, quint64(s.curve->data()->size())) > s.begin;
}

} // namespace

LayFlatMeasurement::LayFlatMeasurement(int type, Plot *plot)
    : Measurement(type, plot, 0)
{
}

void LayFlatMeasurement::logInfo(const QString &text)
{
    logger.log(INFO, text.toUtf8().toStdString());
}

bool LayFlatMeasurement::hasFiniteFit() const
{
    // Fewer than two coefficients means there is no slope to level by.
    if (!mFitter.isValid() || mFitter.coefficients.size() < 2)
        return false;
    return std::isfinite(mFitter.coeff(0)) && std::isfinite(mFitter.coeff(1));
}

void LayFlatMeasurement::levelPlot()
{
    if (!hasFiniteFit()) {
        emit statusText(QStringLiteral("Выделите участок профиля"));
        return;
    }
    emit stopSelection();
    // Two points of the fitted line, at x 0 and 1, give its direction.
    const QLineF fitted(QPointF(0, mFitter.value(0)), QPointF(1, mFitter.value(1)));
    const QLineF horizontal(QPointF(0, 0), QPointF(1, 0));
    double a = fitted.angleTo(horizontal);
    // angleTo gives 0 to 360 degrees; a turn above 180 is taken the other way round and negated,
    // so 350 becomes -10.
    if (a > 180)
        a = -horizontal.angleTo(fitted);
    const double r = -a * M_PI / 180;

    // Without a segment the turn is about the origin.
    QPointF centre(0, 0);
    if (segmentCount() > 0) {
        const Segment &s = segments().first();
        centre = CurvePoint{qint64(s.begin), s.curve}.toPointF();
    }
    Plot *p = plot();
    for (int i = 0; i < p->curveCount(); ++i) {
        QCPCurve *curve = p->curve(i);
        if (!curve)
            continue;
        for (auto it = curve->data()->begin(); it != curve->data()->end(); ++it) {
            // The centre and angle are passed as float, so they keep about seven significant
            // digits.
            const QPointF turned = Algos::rotatePoint(float(centre.x()), float(centre.y()), float(r),
                                                      QPointF(it->key, it->value));
            it->key = turned.x();
            it->value = turned.y();
        }
        // A snap point's marker goes with its curve, also where no tool recomputes it.
        if (ReperPoint *pt = ReperPoint::ofCurve(curve)) {
            // The marker goes to the curve's first point after the turn; an empty curve leaves the
            // marker where it was.
            if (!curve->data()->isEmpty()) {
                const auto d = curve->data()->constBegin();
                pt->tracer()->position->setCoords(d->key, d->value);
            }
        }
    }
    // The tool finishes before the new angle and centre, the data change and the end of the
    // measurement are signalled.
    finish();
    emit setNewAngleAndCenterRot(r, centre);
    emit graphDataChanged();
    emit measurementFinished();
    emit statusText(QStringLiteral("Укладка готова"));
}

LayFlatByOneMeasurement::LayFlatByOneMeasurement(Plot *plot)
    : LayFlatMeasurement(layFlatType, plot)
{
    addConnection(connect(plot, &QCustomPlot::mouseRelease, this,
                          &LayFlatByOneMeasurement::onPlotMouseRelease));
}

void LayFlatByOneMeasurement::recalculate()
{
    // The fit is refreshed only when the first range has a curve and holds points; otherwise the
    // previous fit is kept.
    if (segmentCount() == 0 || !allSegmentsHaveCurve() || !nonEmpty(segments().first()))
        return;
    const Segment &s = segments().first();
    const auto data = s.curve->data();
    // The end is clipped to the data size, as in nonEmpty.
    const quint64 end = qMin(s.end, quint64(data->size()));
    mFitter = Algos::RMS(data->constBegin() + int(s.begin), data->constBegin() + int(end));
}

void LayFlatByOneMeasurement::onPlotMouseRelease(QMouseEvent *event)
{
    // Releases are ignored until a valid fit exists; levelPlot also requires a finite slope.
    if (event->button() != Qt::LeftButton || !mFitter.isValid())
        return;
    logInfo(QStringLiteral("LayFlat released "));
    levelPlot();
}

LayFlatByTwoMeasurement::LayFlatByTwoMeasurement(Plot *plot)
    : LayFlatMeasurement(layFlatType, plot)
{
    addConnection(connect(plot, &QCustomPlot::mouseRelease, this,
                          &LayFlatByTwoMeasurement::onPlotMouseRelease));
}

void LayFlatByTwoMeasurement::recalculate()
{
    // Refits only once exactly two ranges exist, each with a curve.
    if (segmentCount() != 2 || !allSegmentsHaveCurve())
        return;
    const Segment &a = segments()[0];
    const Segment &b = segments()[1];
    if (!nonEmpty(a) || !nonEmpty(b))
        return;
    const auto da = a.curve->data();
    const auto db = b.curve->data();
    // One line fitted through the points of both ranges together.
    mFitter = Algos::RMS(da->constBegin() + int(a.begin),
                         da->constBegin() + int(qMin(a.end, quint64(da->size()))),
                         db->constBegin() + int(b.begin),
                         db->constBegin() + int(qMin(b.end, quint64(db->size()))));
}

void LayFlatByTwoMeasurement::onPlotMouseRelease(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    logInfo(QStringLiteral("LayFlatByTwo released "));
    // With fewer than two ranges, a valid last range moves the selection on to the next one;
    // otherwise the user is asked again. Levelling happens only on a release once two ranges
    // exist.
    if (segmentCount() < 2) {
        if (isLastSegmentValid()) {
            nextSegment();
            emit statusText(QStringLiteral("Выделите ещё один участок профиля"));
        } else {
            emit statusText(QStringLiteral("Выделите участок профиля"));
        }
        return;
    }
    // Two ranges without a valid fit leave the plot untouched.
    if (!mFitter.isValid()) {
        qDebug() << "Invalid RMS";
        return;
    }
    levelPlot();
}
