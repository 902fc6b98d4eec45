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
#include <memory>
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

void RadiusDisplacementErrorMeasurement::clearResult()
{
    setNoResult();
    mCircle->setVisible(false);
    graph()->clear();
    label()->setVisible(false);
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
        clearResult();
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
    if (!showResult(spread(deviations[1]), deviations[0], deviations[1])) {
        clearResult();
        return false;
    }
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

// Merges the sorted neighbours [from, middle) and [middle, to) in place, the left one's
// items first among equals. Only where the two overlap is anything moved: the left items
// not above the right's first and the right items not below the left's last already stand
// where they belong, so a short run merged into a long one costs about its own length.
template <typename T, typename Less>
void mergeNeighbours(T *from, T *middle, T *to, std::vector<T> &buffer, Less less)
{
    if (from == middle || middle == to || !less(*middle, *(middle - 1)))
        return;
    from = std::upper_bound(from, middle, *middle, less);
    to = std::lower_bound(middle, to, *(middle - 1), less);
    buffer.assign(from, middle);
    std::merge(buffer.begin(), buffer.end(), middle, to, from, less);
}

// Sorts stably by merging the runs that are already in order: about one pass over a
// curve's points whose x mostly rise, n·log n compares at worst.
template <typename T, typename Less>
void naturalMergeSort(T *items, size_t n, Less less)
{
    // Runs that fall strictly are turned round first: a curve turning back makes one such
    // run where it would otherwise make a run of each point. Strictly falling items are
    // all different, so turning them round keeps the sort stable.
    std::vector<size_t> bounds{0};
    for (size_t i = 0; i < n;) {
        size_t j = i + 1;
        if (j < n && less(items[j], items[i])) {
            while (j < n && less(items[j], items[j - 1]))
                ++j;
            std::reverse(items + i, items + j);
        } else {
            while (j < n && !less(items[j], items[j - 1]))
                ++j;
        }
        bounds.push_back(j);
        i = j;
    }
    std::vector<T> buffer;
    while (bounds.size() > 2) {
        std::vector<size_t> merged{0};
        for (size_t k = 0; k + 1 < bounds.size(); k += 2) {
            if (k + 2 < bounds.size()) {
                mergeNeighbours(items + bounds[k], items + bounds[k + 1], items + bounds[k + 2],
                                buffer, less);
                merged.push_back(bounds[k + 2]);
            } else {
                merged.push_back(bounds[k + 1]);
            }
        }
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
    // met, so the span's points sorted by x, each x's points in span order, are enough:
    // where an x repeats, the point met first is looked up among its few points.
    const int n = xs.size();
    const quint64 spanEnd = qMin(last, quint64(curve->data()->size()));
    const quint64 spanBegin = qMin(first, spanEnd);
    struct Range
    {
        qint64 begin, end, offset;
    };
    QVector<Range> ranges;
    qint64 offset = 0;
    for (int r = 0; r < begins.size(); ++r) {
        const qint64 b = qint64(qMax(begins[r], spanBegin) - spanBegin);
        const qint64 e = qint64(qMin(ends[r], spanEnd) - spanBegin);
        if (e > b) {
            ranges.append({b, e, offset});
            offset += e - b;
        }
    }
    // Where span point i is first met.
    const auto firstMet = [&ranges, offset](qint64 i) {
        for (const Range &r : ranges) {
            if (i >= r.begin && i < r.end)
                return r.offset + (i - r.begin);
        }
        return offset + i;
    };
    struct Entry
    {
        double x;
        double deviation;
        qint64 index;
    };
    // Left uninitialised: every entry is written before it is read.
    const std::unique_ptr<Entry[]> entries(new Entry[size_t(n)]);
    const double *dev = span[1].constData();
    for (int i = 0; i < n; ++i)
        entries[size_t(i)] = {xs[i], dev[i], i};
    naturalMergeSort(entries.get(), size_t(n), [](const Entry &a, const Entry &b) { return a.x < b.x; });
    TData result{QVector<double>(n), QVector<double>(n)};
    double *rx = result[0].data();
    double *rd = result[1].data();
    int kept = 0;
    qint64 keptMet = 0;
    for (int k = 0; k < n; ++k) {
        const Entry &e = entries[size_t(k)];
        if (kept > 0 && rx[kept - 1] == e.x) {
            const qint64 met = firstMet(e.index);
            if (met < keptMet) {
                rd[kept - 1] = e.deviation;
                keptMet = met;
            }
            continue;
        }
        rx[kept] = e.x;
        rd[kept] = e.deviation;
        // Only an x that repeats needs to know where its point was met.
        keptMet = k + 1 < n && entries[size_t(k + 1)].x == e.x ? firstMet(e.index) : 0;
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
