/*
 * Runs a form-deviation tool from mouse releases. Each left release with a valid last segment
 * starts the next segment until mSegmentsRequired are chosen; then selection stops, the tool is
 * placing, and the next release finishes it. Subclasses first call prepareGraphBox to fix the
 * span, its end points, its lowest value and the base line taken from the label's height. They
 * then call showResult, which checks every number, fills the graph source, draws the deviations
 * through drawDeviations and shows label and status. Until a result passes those checks the value
 * reads as unknown and 0.
 */
#include "ErrorMeasurement.h"

#include "Constants.h"
#include "ErrorGraph.h"
#include "Plot.h"
#include "Settings.h"
#include "ValueMeasurement.h"

#include <QLineF>
#include <QMouseEvent>
#include <QtMath>

#include <cmath>
#include <limits>

ErrorMeasurement::ErrorMeasurement(int type, Plot *plot, const QString &name, int segmentsRequired)
    : Measurement(type, plot, 0)
    , mGraph(new ErrorGraph(plot))
    , mSegmentsRequired(segmentsRequired)
    , mName(name)
{
    addConnection(connect(plot, &QCustomPlot::mouseRelease, this,
                          &ErrorMeasurement::onPlotMouseRelease));
    updateUnit();
    mGraph->updatePens();
    mLabel = new QCPItemText(plot);
    mLabel->setLayer(QStringLiteral("background"));
    mLabel->setFont(monospaceFont);
    mLabel->setVisible(false);
    // The status line asks the user to select the range to measure.
    emit statusText(name + QStringLiteral(": выделите участок измерения"));
}

ErrorMeasurement::~ErrorMeasurement()
{
    // Logs the last value shown before the graph and label are removed.
    ValueMeasurement::logInfo(mName + QStringLiteral(" delete with value: ") + valueText());
    plot()->removeItem(mLabel);
    delete mGraph;
}

QString ErrorMeasurement::valueText() const
{
    if (segmentCount() == 0 || !mHasResult)
        return QStringLiteral("неизвестно");
    return QString::number(mDeviationValue, 'f', 6) + mUnitText;
}

double ErrorMeasurement::value() const
{
    return segmentCount() == 0 || !mHasResult ? 0.0 : mDeviationValue;
}

void ErrorMeasurement::setLargeFont(bool large)
{
    mLabel->setFont(QFont(QStringLiteral("MS Shell Dlg 2"), large ? 20 : 8));
}

void ErrorMeasurement::updateLabelText()
{
    mLabel->setText(labelText());
}

void ErrorMeasurement::setHighlighted(bool on)
{
    mHighlighted = on;
    mGraph->setHighlighted(on);
}

void ErrorMeasurement::settingsChanged()
{
    updateUnit();
    mGraph->updatePens();
}

void ErrorMeasurement::updateUnit()
{
    mUnitText = ValueMeasurement::unitSuffixFor(Settings::instance().axis_unit, mUnitText);
}

TData ErrorMeasurement::pointsOf(const QCPCurve *curve, quint64 begin, quint64 end)
{
    TData t(2);
    pointsInto(curve, begin, end, &t);
    return t;
}

void ErrorMeasurement::pointsInto(const QCPCurve *curve, quint64 begin, quint64 end, TData *t)
{
    // The table always has two columns; a null curve leaves both empty.
    t->resize(2);
    if (!curve) {
        (*t)[0].clear();
        (*t)[1].clear();
        return;
    }
    const auto data = curve->data();
    const quint64 n = quint64(data->size());
    // Clamps both ends to the curve, and end is never below begin. With 10 points: begin 3, end 20
    // gives 7 points; begin 12, end 5 gives 0.
    begin = qMin(begin, n);
    end = qMax(begin, qMin(end, n));
    const int count = int(end - begin);
    (*t)[0].resize(count);
    (*t)[1].resize(count);
    double *x = (*t)[0].data();
    double *y = (*t)[1].data();
    auto it = data->constBegin() + int(begin);
    for (int i = 0; i < count; ++i, ++it) {
        x[i] = it->key;
        y[i] = it->value;
    }
}

double ErrorMeasurement::spread(const QVector<double> &values)
{
    if (values.isEmpty())
        return qQNaN();
    const auto mm = std::minmax_element(values.begin(), values.end());
    return *mm.second - *mm.first;
}

QCPCurve *ErrorMeasurement::firstCurve() const
{
    return segmentCount() > 0 ? segments().first().curve : nullptr;
}

bool ErrorMeasurement::firstSegmentUsable() const
{
    if (segmentCount() == 0)
        return false;
    const Segment &s = segments().first();
    if (!s.curve)
        return false;
    const quint64 n = quint64(s.curve->data()->size());
    // Usable when the ends, clamped to the curve's size, differ; they may stand in either order.
    return qMin(s.begin, n) != qMin(s.end, n);
}

bool ErrorMeasurement::prepareGraphBox()
{
    if (!firstSegmentUsable())
        return false;
    // The span covers every segment with a curve, whichever way its ends are ordered, but points
    // are read from the first curve only. Segments [5,20) and [30,12) give first 5, end 30.
    quint64 first = std::numeric_limits<quint64>::max();
    quint64 end = 0;
    for (const Segment &s : segments()) {
        if (!s.curve)
            continue;
        first = qMin(first, qMin(s.begin, s.end));
        end = qMax(end, qMax(s.begin, s.end));
    }
    const auto data = firstCurve()->data();
    const quint64 n = quint64(data->size());
    end = qMin(end, n);
    first = qMin(first, end);
    // No point of the first curve lies in the span.
    if (end == first)
        return false;
    const quint64 last = end - 1;
    mSpanBegin = first;
    mSpanEnd = end;
    const auto at = [&](quint64 i) { return data->constBegin() + int(i); };
    mFirstPoint = QVector2D(float(at(first)->key), float(at(first)->value));
    mLastPoint = QVector2D(float(at(last)->key), float(at(last)->value));
    double lowest = std::numeric_limits<double>::max();
    for (quint64 i = first; i < last; ++i)
        lowest = qMin(lowest, at(i)->value);
    // A span of one point has no other point to compare: its own value is the lowest.
    if (last == first)
        lowest = at(first)->value;
    mLowestValue = lowest;
    // Rounded through float like the stored vectors. A label above the lowest value is mirrored
    // below it: lowest 2, label 5 gives base -1. So the base never lies above the lowest value,
    // and the box height (lowest minus base) is never negative.
    const double y = double(float(labelPosition().y()));
    mBaseY = y <= mLowestValue ? y : 2 * mLowestValue - y;
    mBaseStart = QVector2D(mFirstPoint.x(), float(mBaseY));
    mBaseEnd = QVector2D(mLastPoint.x(), float(mBaseY));
    return true;
}

void ErrorMeasurement::setLabel(const QString &text, const QPointF &position, double rotation,
                                Qt::Alignment alignment)
{
    if (alignment & Qt::AlignBottom)
        mLabel->setText(labelText() + QStringLiteral("\n") + text);
    else
        mLabel->setText(text + QStringLiteral("\n") + labelText());
    mLabel->position->setCoords(position);
    mLabel->setRotation(rotation);
    mLabel->setPositionAlignment(alignment);
}

void ErrorMeasurement::placeLabel()
{
    // Middle of the base line; both ends share mBaseY, so the line is horizontal.
    const QPointF middle(double(mBaseEnd.x() - (mBaseEnd.x() - mBaseStart.x()) * 0.5f), mBaseY);
    // Gives 0 or 180 degrees, depending on whether the last point lies right or left of the first.
    const double angle = QLineF(mBaseStart.toPointF(), mBaseEnd.toPointF()).angle();
    setLabel(QString(), middle, angle, Qt::AlignHCenter | Qt::AlignTop);
}

void ErrorMeasurement::showLabelAndStatus()
{
    placeLabel();
    mLabel->setVisible(true);
    emit statusText(mName + QStringLiteral(": ") + valueText());
}

void ErrorMeasurement::setGraphSource(quint64 begin, quint64 end)
{
    // Kept from one mouse move to the next: the same span needs no new storage.
    if (!mGraph->source)
        mGraph->source = new TData(2);
    pointsInto(firstCurve(), begin, end, mGraph->source);
}

QPair<double, double> ErrorMeasurement::deviationRange(const QVector<double> &deviations) const
{
    const auto mm = std::minmax_element(deviations.begin(), deviations.end());
    const double dmin = *mm.first;
    // Deviations that differ by rounding only are equal: an exact figure is drawn flat.
    const double noise = 1e-12
        * qMax(1.0, qMax(qMax(qAbs(double(mFirstPoint.x())), qAbs(double(mLastPoint.x()))),
                         qMax(qAbs(double(mFirstPoint.y())), qAbs(double(mLastPoint.y())))));
    // With coordinates up to 1000 the noise is 1e-9. A spread of 5e-10 then returns the smallest
    // deviation twice, so the gain below becomes 0.
    return {dmin, *mm.second - dmin > noise ? *mm.second : dmin};
}

void ErrorMeasurement::showDeviations(const QVector<double> &xs, const QVector<double> &deviations,
                                      double height)
{
    const auto range = deviationRange(deviations);
    const double dmin = range.first;
    const double dmax = range.second;
    const double base = double(mBaseStart.y());
    // With no spread the gain is 0, and every deviation is drawn flat on the base line.
    const double gain = dmax > dmin ? height / (dmax - dmin) : 0;
    QVector<double> scaled(deviations.size());
    double *out = scaled.data();
    for (int i = 0; i < deviations.size(); ++i)
        out[i] = (deviations[i] - dmin) * gain + base;
    // The box sides run from the span's first and last points down to the base line.
    mGraph->axisStart[0] = mFirstPoint;
    mGraph->axisEnd[0] = mBaseStart;
    mGraph->axisStart[1] = mLastPoint;
    mGraph->axisEnd[1] = mBaseEnd;
    mGraph->setAxisLine(0, mFirstPoint, mBaseStart);
    mGraph->setAxisLine(1, mLastPoint, mBaseEnd);
    mGraph->setData(xs, scaled);
    mGraph->valueMin = dmin;
    mGraph->valueMax = dmax;
    mGraph->rebuildScale(height, QString());
}

bool ErrorMeasurement::showResult(double value, const QVector<double> &xs,
                                  const QVector<double> &deviations)
{
    const double height = mLowestValue - mBaseY;
    // A value, a height or any abscissa or deviation that is not finite, or lists that are empty
    // or of unequal length, make the result unknown.
    bool finite = qIsFinite(value) && qIsFinite(height) && !xs.isEmpty()
        && xs.size() == deviations.size();
    for (int i = 0; finite && i < xs.size(); ++i)
        finite = std::isfinite(xs[i]) && std::isfinite(deviations[i]);
    if (!finite) {
        mHasResult = false;
        return false;
    }
    mDeviationValue = value;
    mHasResult = true;
    // The graph source is filled only after the checks pass, so a refused result leaves the
    // previous drawing as it was.
    setGraphSource(mSpanBegin, mSpanEnd);
    drawDeviations(xs, deviations, height);
    showLabelAndStatus();
    return true;
}

void ErrorMeasurement::onPlotMouseRelease(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // A local copy, so the status text after finish() and measurementFinished does not read a
    // member.
    const QString name = mName;
    if (mPlacing) {
        plot()->setSelectionMarkerVisible(true);
        finish();
        emit measurementFinished();
        emit statusText(name + QStringLiteral(": ") + valueText());
        return;
    }
    // An invalid last segment keeps the count where it is, and the user is asked again to select
    // part of the profile.
    if (!isLastSegmentValid()) {
        emit statusText(QStringLiteral("Выделите участок профиля"));
        return;
    }
    // The last required segment is done: selection stops, the marker is hidden and the tool is
    // placing, so the next left release finishes it.
    if (segmentCount() == mSegmentsRequired) {
        emit stopSelection();
        mPlacing = true;
        plot()->setSelectionMarkerVisible(false);
        plot()->replot(QCustomPlot::rpRefreshHint);
    }
    // Fewer than required: the next release selects another segment.
    if (segmentCount() < mSegmentsRequired)
        nextSegment();
}
