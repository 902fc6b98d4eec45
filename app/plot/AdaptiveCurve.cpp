#include "AdaptiveCurve.h"

#include "CurvePointSearch.h"
#include "Plot.h"
#include "Settings.h"

#include <algorithm>
#include <cmath>

namespace {

bool isLinearForward(const QCPAxis *axis)
{
    return axis->scaleType() == QCPAxis::stLinear && !axis->rangeReversed();
}

// Keeps the first point and then each point more than one pixel (in x or in y) from the
// last point kept. Where that would keep more than a few points in one pixel column, as
// on a noise-like profile, the column is drawn by its first, lowest, highest and last
// point instead: the picture of the full line to within one pixel, at a cost bounded by
// the columns the line crosses. The line ends at its last point.
class LineThinner
{
public:
    // A pass-through thinner only collects the points.
    explicit LineThinner(QVector<QPointF> *out, bool passThrough = false)
        : out(out)
        , passThrough(passThrough)
    {
        out->clear();
    }

    void add(double x, double y)
    {
        if (Q_UNLIKELY(!started)) {
            started = true;
            out->append(QPointF(x, y));
            lx = x;
            ly = y;
            // A first point of NaNs leaves nothing to measure from.
            dead = std::isnan(x) || std::isnan(y);
            startColumn(x, y);
            return;
        }
        if (dead || std::isnan(x) || std::isnan(y))
            return;
        addFinite(x, y);
    }

    // For callers that have ruled out NaN.
    Q_ALWAYS_INLINE void addFinite(double x, double y)
    {
        if (Q_UNLIKELY(passThrough)) {
            out->append(QPointF(x, y));
            return;
        }
        if (Q_UNLIKELY(!started)) {
            add(x, y);
            return;
        }
        if (crowded) {
            if (x >= columnStart && x < columnStart + 1) {
                track(x, y);
                return;
            }
            flush();
            startColumn(x, y);
        } else if (x > lx + 1 || x < lx - 1 || y > ly + 1 || y < ly - 1) {
            // Columns are looked at only where a point is kept: the points passed over
            // lie within a pixel of one kept.
            if (!(x >= columnStart && x < columnStart + 1)) {
                flush();
                startColumn(x, y);
            } else {
                keep(x, y);
            }
        }
    }

    // The line ends at its last point (the last one added that was not NaN), as where
    // a trace leaves the view.
    void finish(double endX, double endY)
    {
        if (!started || dead || passThrough)
            return;
        flush();
        if (!crowded && (endX != lx || endY != ly))
            append(endX, endY);
    }

private:
    static constexpr int columnLimit = 4;

    void keep(double x, double y)
    {
        lx = x;
        ly = y;
        if (keptCount < columnLimit) {
            kept[keptCount++] = QPointF(x, y);
            return;
        }
        // Too many for one column: from here on only its extremes count. A point the
        // thinning passed over lies within a pixel of a kept one, so the kept points
        // give the extremes so far to within a pixel.
        crowded = true;
        lowX = highX = firstX;
        lowY = highY = firstY;
        lowAt = highAt = count = 0;
        for (int i = 0; i < keptCount; ++i)
            track(kept[i].x(), kept[i].y());
        track(x, y);
    }

    void track(double x, double y)
    {
        ++count;
        if (y < lowY) {
            lowX = x;
            lowY = y;
            lowAt = count;
        }
        if (y > highY) {
            highX = x;
            highY = y;
            highAt = count;
        }
        lastX = x;
        lastY = y;
    }

    void startColumn(double x, double y)
    {
        columnStart = std::floor(x);
        firstX = lastX = x;
        firstY = lastY = y;
        keptCount = 0;
        crowded = false;
        if (x > lx + 1 || x < lx - 1 || y > ly + 1 || y < ly - 1)
            keep(x, y);
    }

    void append(double x, double y)
    {
        const QPointF p(x, y);
        if (out->isEmpty() || out->last() != p)
            out->append(p);
    }

    void flush()
    {
        if (!crowded) {
            for (int i = 0; i < keptCount; ++i)
                out->append(kept[i]);
            return;
        }
        append(firstX, firstY);
        if (lowAt <= highAt) {
            append(lowX, lowY);
            append(highX, highY);
        } else {
            append(highX, highY);
            append(lowX, lowY);
        }
        append(lastX, lastY);
        lx = lastX;
        ly = lastY;
    }

    QVector<QPointF> *out;
    const bool passThrough;
    bool started = false;
    bool dead = false;
    double lx = 0;
    double ly = 0;
    double columnStart = 0;
    double firstX = 0, firstY = 0, lowX = 0, lowY = 0, highX = 0, highY = 0, lastX = 0, lastY = 0;
    int count = 0;
    int lowAt = 0;
    int highAt = 0;
    QPointF kept[columnLimit];
    int keptCount = 0;
    bool crowded = false;
};

} // namespace

AdaptiveCurve::AdaptiveCurve(QCPAxis *keyAxis, QCPAxis *valueAxis)
    : QCPCurve(keyAxis, valueAxis)
{
    setAntialiased(Settings::instance().antialias);
}

QVector<QPointF> AdaptiveCurve::thinned(const QVector<QPointF> &line)
{
    if (line.size() <= 2)
        return line;

    QVector<QPointF> out;
    LineThinner thinner(&out);
    for (const QPointF &p : line)
        thinner.add(p.x(), p.y());
    auto end = line.crbegin();
    while (end != line.crend() && (std::isnan(end->x()) || std::isnan(end->y())))
        ++end;
    if (end != line.crend())
        thinner.finish(end->x(), end->y());
    return out;
}

double AdaptiveCurve::selectTest(const QPointF &pos, bool onlySelectable, QVariant *details) const
{
    if ((onlySelectable && mSelectable == QCP::stNone) || mDataContainer->isEmpty())
        return -1;
    if (const auto *plot = qobject_cast<const Plot *>(mParentPlot); plot && plot->isInWheelEvent())
        return -1;
    // A position that no pixel (int) holds, NaN above all, lies in no axis rect: the library
    // does not hit there, and turning it into a pixel point would be undefined.
    constexpr double pixelLimit = 1e9;
    if (!(std::abs(pos.x()) < pixelLimit && std::abs(pos.y()) < pixelLimit))
        return -1;
    if (!mKeyAxis || !mValueAxis || mDataContainer->size() < 2 || mLineStyle != lsLine
        || !mKeyAxis->axisRect()->rect().contains(pos.toPoint()))
        return QCPCurve::selectTest(pos, onlySelectable, details);

    CurvePointSearch::Result found;
    if (!CurvePointSearch::search(this, pos, true, &found))
        return QCPCurve::selectTest(pos, onlySelectable, details);
    double distance = std::min(found.pointDistanceSquared, found.lineDistanceSquared);
    if (!found.insideRanges) {
        // Lines out of view count as the library clips them; only the points in view
        // are mapped for that.
        QVector<QPointF> lines;
        getCurveLines(&lines, QCPDataRange(0, dataCount()), mParentPlot->selectionTolerance() * 1.2);
        distance = found.pointDistanceSquared;
        const QCPVector2D p(pos);
        for (int i = 0; i + 1 < lines.size(); ++i) {
            const double d = p.distanceSquaredToLine(lines.at(i), lines.at(i + 1));
            if (d < distance)
                distance = d;
        }
    }
    if (details)
        details->setValue(QCPDataSelection(QCPDataRange(found.index, found.index + 1)));
    return std::sqrt(distance);
}

void AdaptiveCurve::drawCurveLine(QCPPainter *painter, const QVector<QPointF> &lines) const
{
    QCPCurve::drawCurveLine(painter, thinned(lines));
}

bool AdaptiveCurve::canThinFromData() const
{
    const QCPAxis *keyAxis = mKeyAxis.data();
    const QCPAxis *valueAxis = mValueAxis.data();
    if (!keyAxis || !valueAxis || keyAxis->orientation() != Qt::Horizontal
        || !isLinearForward(keyAxis) || !isLinearForward(valueAxis))
        return false;
    if (mLineStyle != lsLine || !mScatterStyle.isNone())
        return false;
    if (mBrush.style() != Qt::NoBrush && mBrush.color().alpha() != 0)
        return false;
    if (!mSelection.isEmpty() && mSelectionDecorator) {
        const QBrush brush = mSelectionDecorator->brush();
        if ((brush.style() != Qt::NoBrush && brush.color().alpha() != 0)
            || !mSelectionDecorator->getFinalScatterStyle(mScatterStyle).isNone())
            return false;
    }
    return true;
}

namespace {

struct PixelBox
{
    double left, right, top, bottom;
    bool contains(double x, double y) const
    {
        return x >= left && x <= right && y >= top && y <= bottom;
    }
};

// Liang-Barsky: the part of the segment from p to q inside the box as parameters
// 0 <= t0 <= t1 <= 1 along it; false when the segment misses the box.
bool clipSegment(const QPointF &p, const QPointF &q, const PixelBox &box, double *t0, double *t1)
{
    const double dx = q.x() - p.x();
    const double dy = q.y() - p.y();
    double low = 0;
    double high = 1;
    const auto limit = [&](double denominator, double numerator) {
        if (denominator == 0)
            return numerator >= 0;
        const double t = numerator / denominator;
        if (denominator < 0) {
            if (t > high)
                return false;
            low = std::max(low, t);
        } else {
            if (t < low)
                return false;
            high = std::min(high, t);
        }
        return true;
    };
    if (!limit(-dx, p.x() - box.left) || !limit(dx, box.right - p.x())
        || !limit(-dy, p.y() - box.top) || !limit(dy, box.bottom - p.y()))
        return false;
    *t0 = low;
    *t1 = high;
    return true;
}

// Where the line from a point inside the box towards one outside leaves the box.
QPointF exitPoint(const QPointF &inside, const QPointF &outside, const PixelBox &box)
{
    double t0 = 0;
    double t1 = 0;
    if (!clipSegment(inside, outside, box, &t0, &t1))
        return inside;
    return inside + t1 * (outside - inside);
}

// The first iterator from which pred holds, for a pred that holds from some point on;
// any iterator of the range otherwise.
template <class Iterator, class Pred>
Iterator firstWhere(Iterator from, Iterator to, Pred pred)
{
    while (from < to) {
        const Iterator middle = from + (to - from) / 2;
        if (pred(*middle))
            to = middle;
        else
            from = middle + 1;
    }
    return from;
}

} // namespace

// The thinned line of the data range, mapped to pixels as QCPAxis::coordToPixel maps
// forward linear axes, without building the full-size vector of pixel points. Keys
// that rise let the points out of view be skipped: the run of points whose keys lie
// in view (the axis rectangle widened by the pen, as the library widens it) is drawn,
// reaching to where the lines from its neighbours cross the widened edge. False, with
// *visible the run's range widened by those neighbours when the keys rise, where the
// library's clipping is needed: a point of the run out of view in value, NaN, or keys
// that do not rise.
bool AdaptiveCurve::thinnedFromData(const QCPDataRange &range, double penWidth,
                                    QVector<QPointF> *line, QCPDataRange *visible,
                                    bool searchKeys) const
{
    const QCPRange keys = mKeyAxis->range();
    const QCPRange values = mValueAxis->range();
    const double keyScale = mKeyAxis->axisRect()->width() / keys.size();
    const double keyOffset = mKeyAxis->axisRect()->left();
    const double valueScale = mValueAxis->axisRect()->height() / values.size();
    const double valueOffset = mValueAxis->axisRect()->bottom();
    const auto xAt = [&](double key) { return (key - keys.lower) * keyScale + keyOffset; };
    const auto yAt = [&](double value) { return valueOffset - (value - values.lower) * valueScale; };
    const double margin = std::max(1.0, penWidth * 0.75);
    const PixelBox box{xAt(keys.lower) - margin, xAt(keys.upper) + margin,
                       yAt(values.upper) - margin, yAt(values.lower) + margin};

    QCPCurveDataContainer::const_iterator begin = mDataContainer->constBegin();
    QCPCurveDataContainer::const_iterator end = mDataContainer->constEnd();
    mDataContainer->limitIteratorsToDataRange(begin, end, range);
    *visible = range;
    line->clear();
    if (begin == end)
        return true;

    // Rising keys, with no NaN among them, outside the run.
    const auto rising = [](QCPCurveDataContainer::const_iterator from,
                           QCPCurveDataContainer::const_iterator to) {
        for (auto it = from; it + 1 < to; ++it) {
            if (!(it->key <= (it + 1)->key))
                return false;
        }
        return true;
    };
    // Found as if the keys rose; checked before anything is drawn. Keys that do not
    // rise leave the whole range, which must then lie in view.
    auto first = firstWhere(begin, end, [&](const QCPCurveData &d) {
        return !(xAt(d.key) < box.left);
    });
    auto last = firstWhere(first, end, [&](const QCPCurveData &d) {
        return xAt(d.key) > box.right;
    });
    bool keysRise = searchKeys && rising(begin, first + (first != end))
                    && rising(last - (last != begin), end);
    if (!keysRise) {
        first = begin;
        last = end;
    }
    const bool before = first != begin;
    const bool after = last != end;
    const int firstIndex = int(first - mDataContainer->constBegin());
    const int lastIndex = int(last - mDataContainer->constBegin());
    // The library's clipping is needed; when it is only for values out of view of
    // rising keys, on the run and its neighbours alone.
    const auto fallBack = [&](bool valuesOnly) {
        line->clear();
        if (valuesOnly && keysRise && rising(first, last))
            *visible = QCPDataRange(firstIndex - int(before), lastIndex + int(after));
        return false;
    };
    const auto pixelOf = [&](QCPCurveDataContainer::const_iterator it) {
        return QPointF(xAt(it->key), yAt(it->value));
    };
    const auto finite = [](const QPointF &p) { return qIsFinite(p.x()) && qIsFinite(p.y()); };

    if (first == last) {
        // No point in view; only a line from one side to the other may cross it.
        if (!before || !after)
            return true;
        const QPointF p = pixelOf(first - 1);
        const QPointF q = pixelOf(last);
        if (!finite(p) || !finite(q))
            return fallBack(false);
        double t0, t1;
        if (clipSegment(p, q, box, &t0, &t1))
            *line << p + t0 * (q - p) << p + t1 * (q - p);
        return true;
    }

    // As thinned(): a line of up to two points passes unchanged.
    LineThinner thinner(line, int(before) + int(last - first) + int(after) <= 2);
    if (before) {
        const QPointF outside = pixelOf(first - 1);
        const QPointF inside = pixelOf(first);
        if (!finite(outside) || !finite(inside))
            return fallBack(false);
        if (!box.contains(inside.x(), inside.y()))
            return fallBack(true);
        const QPointF edge = exitPoint(inside, outside, box);
        thinner.addFinite(edge.x(), edge.y());
    }
    double lastKey = first->key;
    double x = 0;
    double y = 0;
    for (auto it = first; it != last; ++it) {
        const double key = it->key;
        x = xAt(key);
        y = yAt(it->value);
        // Also false for NaN.
        if (Q_UNLIKELY(!box.contains(x, y)))
            return fallBack(qIsFinite(x) && qIsFinite(y));
        if (Q_UNLIKELY(!(key >= lastKey)) && keysRise) {
            // Then the search was wrong; a whole range in view needs no order.
            if (before || after)
                return thinnedFromData(range, penWidth, line, visible, false);
            keysRise = false;
        }
        lastKey = key;
        thinner.addFinite(x, y);
    }
    if (after) {
        const QPointF outside = pixelOf(last);
        if (!finite(outside))
            return fallBack(false);
        const QPointF edge = exitPoint(QPointF(x, y), outside, box);
        x = edge.x();
        y = edge.y();
        thinner.addFinite(x, y);
    }
    thinner.finish(x, y);
    return true;
}

void AdaptiveCurve::draw(QCPPainter *painter)
{
    if (!canThinFromData()) {
        QCPCurve::draw(painter);
        return;
    }
    if (mDataContainer->isEmpty())
        return;

    QList<QCPDataRange> selectedSegments, unselectedSegments;
    getDataSegments(selectedSegments, unselectedSegments);
    const QList<QCPDataRange> segments = unselectedSegments + selectedSegments;
    QVector<QPointF> line;
    for (int i = 0; i < segments.size(); ++i) {
        const bool selectedSegment = i >= unselectedSegments.size();
        const QPen pen = (selectedSegment && mSelectionDecorator) ? mSelectionDecorator->pen()
                                                                  : mPen;
        // As in QCPCurve: unselected parts reach over to the bordering selected points.
        const QCPDataRange range = selectedSegment ? segments[i] : segments[i].adjusted(-1, 1);
        QCPDataRange visible;
        if (!thinnedFromData(range, pen.widthF(), &line, &visible)) {
            getCurveLines(&line, visible, pen.widthF());
            line = thinned(line);
        }
        painter->setPen(pen);
        painter->setBrush(Qt::NoBrush);
        QCPCurve::drawCurveLine(painter, line);
    }
    if (mSelectionDecorator)
        mSelectionDecorator->drawDecoration(painter, selection());
}
