/*
 * Places a thread's average-diameter line with one click on the marked trace. The line starts as
 * the least-squares line over the whole trace. Alternating searches then tilt it and shift it
 * until the distances between its successive crossings with the trace are as equal as possible.
 * The result is stored as slope and offset in the base coefficients, and the tool finishes.
 */
#include "AverageDiameter.h"

#include "MeasurementType.h"
#include "Plot.h"
#include "Settings.h"
#include "ValueMeasurement.h"

#include <QDebug>
#include <QMouseEvent>
#include <QtMath>

#include <limits>

namespace {

constexpr double noCrossings = 1e100;

// Millimetres in display units: the shift steps are lengths on the part.
double unitsPerMm()
{
    // axis_unit 1 gives 1000 display units per millimetre and 2 gives 1e6; any other value is
    // taken as millimetres.
    switch (Settings::instance().axis_unit) {
    case 1:
        return 1e3;
    case 2:
        return 1e6;
    default:
        return 1;
    }
}

} // namespace

AverageDiameter::AverageDiameter(Plot *plot)
    : ClickDistanceMeasurement(int(E_MEASUREMENTS::AVERAGE_DIAMETER), plot,
                               QStringLiteral("Средний диаметр"))
{
    addConnection(
        connect(plot, &QCustomPlot::mouseRelease, this, &AverageDiameter::onPlotMouseRelease));
}

AverageDiameter::~AverageDiameter()
{
    if (mDiameterLine)
        plot()->removeItem(mDiameterLine);
}

void AverageDiameter::applyPens()
{
    ClickDistanceMeasurement::applyPens();
    if (mDiameterLine)
        mDiameterLine->setPen(ValueMeasurement::itemPen(mHighlighted));
}

void AverageDiameter::onPlotMouseRelease(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // A click away from every trace is not aimed at one: keep waiting.
    QCPCurve *curve = plot()->markedCurve();
    if (!curve || curve->dataCount() < 2)
        return;
    const double distance = curve->selectTest(event->pos(), false);
    // selectTest gives a negative distance when it cannot hit; the negated comparison also rejects
    // NaN.
    if (!(distance >= 0) || distance > plot()->selectionTolerance())
        return;
    placeOn(curve);
}

double AverageDiameter::crossingSpread()
{
    const auto data = mCurve->data();
    const int n = data->size();
    if (n < 2)
        return noCrossings;
    QVector<double> spans;
    auto anchor = data->constBegin();
    // A crossing is a sign change of the residual (point minus line) compared with the last
    // crossing point. Each crossing adds the straight distance from that point and becomes the new
    // anchor. The final point is never examined.
    double anchorResidual = anchor->value - mFitter.value(anchor->key);
    for (auto it = data->constBegin(); it != data->constEnd() - 1; ++it) {
        const double r = it->value - mFitter.value(it->key);
        if (r * anchorResidual < 0) {
            spans.append(std::hypot(it->key - anchor->key, it->value - anchor->value));
            anchor = it;
            anchorResidual = r;
        }
    }
    if (spans.isEmpty())
        return noCrossings;
    // The first span runs from the trace's start, not from a crossing, so it is dropped.
    spans.removeFirst();
    // The first call after placeOn resets the counter and records the crossing count. Later calls
    // reject any line whose count differs from it by 3 or more, so the search cannot gain by
    // losing crossings.
    if (mFirstCrossingCount == -1) {
        mFirstCrossingCount = spans.size();
        // An odd count drops the last span, so spans pair up, one for each side of the line.
        if (spans.size() % 2 == 1)
            spans.removeLast();
    } else {
        if (spans.size() % 2 == 1)
            spans.removeLast();
        if (qAbs(spans.size() - mFirstCrossingCount) >= 3)
            return noCrossings;
    }
    if (spans.isEmpty())
        return 0;
    double mean = 0;
    for (double s : qAsConst(spans))
        mean += s;
    mean /= spans.size();
    // The cost is the sum of absolute deviations from the mean span: spans {2, 4} have mean 3 and
    // cost 2.
    double cost = 0;
    for (double s : qAsConst(spans))
        cost += qAbs(mean - s);
    return cost;
}

void AverageDiameter::shiftLine(double s)
{
    // Coefficient 0 is the intercept, so this moves the line vertically by s.
    mFitter.setCoeff(0, mFitter.coeff(0) + s);
    updateLine();
}

void AverageDiameter::tiltLine(double degrees)
{
    // Only the heights of the two ends change, by the y part of a rotation about the segment's
    // midpoint. x stays at the trace's first and last keys, and the line is refitted through the
    // two ends. At 0 degrees, y1 = f1 and y2 = f2 and nothing moves.
    const double phi = -degrees * M_PI / 180;
    const double f1 = mFitter.value(mFirstX);
    const double f2 = mFitter.value(mLastX);
    const double xm = (mFirstX + mLastX) / 2;
    const double ym = (f1 + f2) / 2;
    const double y1 = ym + (mFirstX - xm) * std::sin(phi) + (f1 - ym) * std::cos(phi);
    const double y2 = ym + (mLastX - xm) * std::sin(phi) + (f2 - ym) * std::cos(phi);
    const QPointF ends[2] = {QPointF(mFirstX, y1), QPointF(mLastX, y2)};
    mFitter = Algos::RMS(ends, ends + 2);
    updateLine();
}

void AverageDiameter::updateLine()
{
    mDiameterLine->start->setCoords(mFirstX, mFitter.value(mFirstX));
    mDiameterLine->end->setCoords(mLastX, mFitter.value(mLastX));
}

template <typename Move>
double AverageDiameter::search(Move move, double step, double minStep)
{
    // Probes +step and −step from the current line, returning to the centre between probes. The
    // better probe is taken only if it beats both the other probe and the current cost. Otherwise
    // the saved coefficients are restored, because a tilt and its opposite need not cancel
    // exactly, and the step shrinks by 0.7. From 10 to 1e-5 this takes about 39 shrinks.
    double current = crossingSpread();
    while (step > minStep) {
        const QVector<double> saved = mFitter.coefficients;
        move(step);
        const double f = crossingSpread();
        move(-2 * step);
        const double g = crossingSpread();
        move(step);
        if (g > f && current > f) {
            move(step);
            current = f;
            qDebug() << "Improved (positive step):" << f;
        } else if (f > g && current > g) {
            move(-step);
            current = g;
            qDebug() << "Improved (negative step):" << g;
        } else {
            mFitter.coefficients = saved;
            updateLine();
            step *= 0.7;
        }
    }
    return current;
}

void AverageDiameter::placeOn(QCPCurve *curve)
{
    mCurve = curve;
    const auto data = curve->data();
    mDiameterLine = new QCPItemLine(plot());
    applyPens();
    // The ends are the first and last points in data order, not the smallest and largest x.
    mFirstX = data->constBegin()->key;
    mLastX = (data->constEnd() - 1)->key;
    mFitter = Algos::RMS(data->constBegin(), data->constEnd());
    updateLine();

    // Resetting to -1 makes the next crossingSpread fix the reference crossing count for the whole
    // search.
    mFirstCrossingCount = -1;
    double best = crossingSpread();
    // A line through the points is finite; a trace with one x gives none to search.
    const bool usable = qIsFinite(mFitter.coeff(0)) && qIsFinite(mFitter.coeff(1));
    if (usable && best < std::numeric_limits<double>::max()) {
        const double mm = unitsPerMm();
        // Tilt steps are degrees; shift steps are millimetres converted to display units. Rounds
        // repeat while a round lowers the cost, and stop at the first round that does not, NaN
        // included.
        for (;;) {
            search([this](double s) { tiltLine(s); }, 10, 1e-5);
            const double current =
                search([this](double s) { shiftLine(s); }, 10 * mm, 1e-5 * mm);
            if (!(best > current))
                break;
            best = current;
        }
    }
    // Stored as slope, then offset, the order the base class's coefficients use.
    coefficients = {mFitter.coeff(1), mFitter.coeff(0)};
    finish();
    emit measurementFinished();
}
