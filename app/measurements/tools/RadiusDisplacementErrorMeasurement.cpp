#include "RadiusDisplacementErrorMeasurement.h"

#include "Constants.h"
#include "CurveCircleFit.h"
#include "ErrorGraph.h"
#include "Plot.h"
#include "SegmentPoints.h"
#include "Settings.h"
#include "ValueMeasurement.h"

#include <QtMath>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numeric>

RadiusDisplacementErrorMeasurement::RadiusDisplacementErrorMeasurement(int type, Plot *plot,
                                                                       const QString &name,
                                                                       int segmentsRequired)
    : ErrorMeasurement(type, plot, name, segmentsRequired)
    , mCircle(new QCPItemEllipse(plot))
{
    mCircle->setLayer(QStringLiteral("background"));
    mCircle->setPen(blackPen);
    mCircle->setVisible(false);
    setHighlighted(true);
}

RadiusDisplacementErrorMeasurement::~RadiusDisplacementErrorMeasurement()
{
    plot()->removeItem(mCircle);
}

void RadiusDisplacementErrorMeasurement::applyCirclePen()
{
    mCircle->setPen(ValueMeasurement::itemPen(mHighlighted));
}

void RadiusDisplacementErrorMeasurement::setHighlighted(bool on)
{
    mHighlighted = on;
    graph()->setHighlighted(on);
    applyCirclePen();
}

void RadiusDisplacementErrorMeasurement::settingsChanged()
{
    updateUnit();
    applyCirclePen();
    graph()->updatePens();
}

void RadiusDisplacementErrorMeasurement::drawCircle(const QPointF &centre, double radius)
{
    mCircle->topLeft->setCoords(centre.x() - radius, centre.y() - radius);
    mCircle->bottomRight->setCoords(centre.x() + radius, centre.y() + radius);
    mCircle->setVisible(true);
}

bool RadiusDisplacementErrorMeasurement::showRoundness(const QPointF &centre, double radius,
                                                       TData deviations, bool filtered)
{
    if (!qIsFinite(centre.x()) || !qIsFinite(centre.y()) || !qIsFinite(radius)) {
        setNoResult();
        return false;
    }
    if (filtered) {
        const int unit = Settings::instance().axis_unit;
        const double window = unit == 1 ? 250 : unit == 2 ? 250000 : 0.25;
        deviations[1] = movingMedian(deviations[0], deviations[1], window);
    }
    // The circle measured against, for the graphs drawn around it.
    mCentre = centre;
    mRadius = radius;
    if (!showResult(spread(deviations[1]), deviations[0], deviations[1]))
        return false;
    drawCircle(centre, radius);
    return true;
}

void RadiusDisplacementErrorMeasurement::measureFittedCircle(bool filtered)
{
    if (!prepareGraphBox())
        return;
    const SegmentPoints range(segments().first());
    QPointF centre(qQNaN(), qQNaN());
    double radius = qQNaN();
    Algos::fitCircle(range.begin, range.end, &centre, &radius);
    showRoundness(centre, radius, circleDeviations(firstCurve(), mSpanBegin, mSpanEnd, centre, radius),
                  filtered);
}

TData circleDeviations(const QCPCurve *curve, quint64 begin, quint64 end, const QPointF &centre,
                       double radius)
{
    TData t = ErrorMeasurement::pointsOf(curve, begin, end);
    const int n = t[0].size();
    const double *x = t[0].constData();
    double *y = t[1].data();
    for (int i = 0; i < n; ++i) {
        const double dx = x[i] - centre.x();
        const double dy = y[i] - centre.y();
        y[i] = radius - std::sqrt(dx * dx + dy * dy);
    }
    return t;
}

TData multiRangeCircleDeviations(const QCPCurve *curve, const QVector<quint64> &begins,
                                 const QVector<quint64> &ends, const QPointF &centre,
                                 double radius)
{
    if (!curve || begins.isEmpty() || begins.size() != ends.size())
        return TData(2);
    const quint64 first = *std::min_element(begins.begin(), begins.end());
    const quint64 last = *std::max_element(ends.begin(), ends.end());
    const TData span = circleDeviations(curve, first, last, centre, radius);
    // Every range lies within the span, so the span holds every x. When its x rise
    // strictly, each x occurs once and the span is the answer, already sorted.
    const QVector<double> &xs = span[0];
    if (std::adjacent_find(xs.begin(), xs.end(), std::greater_equal<double>()) == xs.end())
        return span;

    TData all(2);
    for (int r = 0; r < begins.size(); ++r) {
        const TData d = circleDeviations(curve, begins[r], ends[r], centre, radius);
        all[0] += d[0];
        all[1] += d[1];
    }
    all[0] += span[0];
    all[1] += span[1];
    // A stable sort by x keeps the first occurrence of each x first; one pass keeps it.
    QVector<int> order(all[0].size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return all[0][a] < all[0][b]; });
    TData result(2);
    for (int i : qAsConst(order)) {
        if (!result[0].isEmpty() && result[0].last() == all[0][i])
            continue;
        result[0].append(all[0][i]);
        result[1].append(all[1][i]);
    }
    return result;
}

QVector<double> movingMedian(const QVector<double> &xs, const QVector<double> &values, double window)
{
    if (xs.isEmpty() || values.isEmpty() || xs.size() != values.size())
        return {};
    QVector<double> result(xs.size());
    QVector<double> buffer;
    int j = 0;
    for (int i = 0; i < xs.size(); ++i) {
        while (xs[i] - xs[j] > window && j < i)
            ++j;
        buffer = values.mid(j, i - j + 1);
        const int mid = buffer.size() / 2;
        std::nth_element(buffer.begin(), buffer.begin() + mid, buffer.end());
        result[i] = buffer[mid];
    }
    return result;
}
