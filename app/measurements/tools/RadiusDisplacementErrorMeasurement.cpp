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
#include <vector>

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

namespace {

// Merges the ascending runs of `items` pairwise until one is left: about one pass over a
// curve's points whose x mostly rise, n·log n compares at worst.
template <typename T, typename Less>
void naturalMergeSort(std::vector<T> &items, Less less)
{
    // Runs that fall strictly are turned round first: a curve turning back makes one such
    // run where it would otherwise make a run of each point.
    const size_t n = items.size();
    std::vector<size_t> bounds{0};
    for (size_t i = 0; i < n;) {
        size_t j = i + 1;
        if (j < n && less(items[j], items[i])) {
            while (j < n && less(items[j], items[j - 1]))
                ++j;
            std::reverse(items.begin() + long(i), items.begin() + long(j));
        } else {
            while (j < n && !less(items[j], items[j - 1]))
                ++j;
        }
        bounds.push_back(j);
        i = j;
    }
    if (bounds.size() == 1)
        bounds.push_back(n);
    std::vector<T> buffer(items.size());
    while (bounds.size() > 2) {
        std::vector<size_t> merged{0};
        for (size_t k = 0; k + 1 < bounds.size(); k += 2) {
            const auto from = items.begin();
            if (k + 2 < bounds.size()) {
                std::merge(from + long(bounds[k]), from + long(bounds[k + 1]), from + long(bounds[k + 1]),
                           from + long(bounds[k + 2]), buffer.begin() + long(bounds[k]), less);
                merged.push_back(bounds[k + 2]);
            } else {
                std::copy(from + long(bounds[k]), from + long(bounds[k + 1]),
                          buffer.begin() + long(bounds[k]));
                merged.push_back(bounds[k + 1]);
            }
        }
        items.swap(buffer);
        bounds.swap(merged);
    }
}

} // namespace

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

    // Otherwise each x stands for the point met first in the list of the ranges' points (in
    // range order) followed by the span's. A point's deviation is the same wherever it is
    // met, so each span point needs only the position it is first met at.
    const int n = xs.size();
    const quint64 spanEnd = qMin(last, quint64(curve->data()->size()));
    const quint64 spanBegin = qMin(first, spanEnd);
    QVector<qint64> firstMet(n, -1);
    qint64 offset = 0;
    for (int r = 0; r < begins.size(); ++r) {
        const quint64 b = qMax(begins[r], spanBegin);
        const quint64 e = qMin(ends[r], spanEnd);
        for (quint64 i = b; i < e; ++i) {
            qint64 &met = firstMet[int(i - spanBegin)];
            if (met < 0)
                met = offset + qint64(i - b);
        }
        if (e > b)
            offset += qint64(e - b);
    }
    struct Entry
    {
        double x;
        qint64 met;
        double deviation;
    };
    std::vector<Entry> entries(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        entries[size_t(i)] = {xs[i], firstMet[i] >= 0 ? firstMet[i] : offset + i, span[1][i]};
    naturalMergeSort(entries, [](const Entry &a, const Entry &b) {
        return a.x < b.x || (a.x == b.x && a.met < b.met);
    });
    TData result{QVector<double>(n), QVector<double>(n)};
    double *rx = result[0].data();
    double *rd = result[1].data();
    int kept = 0;
    for (const Entry &e : entries) {
        if (kept > 0 && rx[kept - 1] == e.x)
            continue;
        rx[kept] = e.x;
        rd[kept] = e.deviation;
        ++kept;
    }
    result[0].resize(kept);
    result[1].resize(kept);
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
