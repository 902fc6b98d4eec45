#include "AdaptiveCurve.h"

#include "CurvePointSearch.h"
#include "Plot.h"
#include "Settings.h"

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
// the columns the line crosses.
class LineThinner
{
public:
    explicit LineThinner(QVector<QPointF> *out)
        : out(out)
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

    void finish()
    {
        if (started && !dead)
            flush();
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
    thinner.finish();
    return out;
}

double AdaptiveCurve::selectTest(const QPointF &pos, bool onlySelectable, QVariant *details) const
{
    if ((onlySelectable && mSelectable == QCP::stNone) || mDataContainer->isEmpty())
        return -1;
    if (const auto *plot = qobject_cast<const Plot *>(mParentPlot); plot && plot->isInWheelEvent())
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

// The thinned line of the data range, mapped to pixels as QCPAxis::coordToPixel
// maps forward linear axes, without building the full-size vector of pixel
// points. False when a point lies outside the visible ranges (or is NaN): the
// library's line then clips it.
bool AdaptiveCurve::thinnedFromData(const QCPDataRange &range, QVector<QPointF> *line) const
{
    const QCPRange keys = mKeyAxis->range();
    const QCPRange values = mValueAxis->range();
    const double keyScale = mKeyAxis->axisRect()->width() / keys.size();
    const double keyOffset = mKeyAxis->axisRect()->left();
    const double valueScale = mValueAxis->axisRect()->height() / values.size();
    const double valueOffset = mValueAxis->axisRect()->bottom();

    QCPCurveDataContainer::const_iterator begin = mDataContainer->constBegin();
    QCPCurveDataContainer::const_iterator end = mDataContainer->constEnd();
    mDataContainer->limitIteratorsToDataRange(begin, end, range);

    line->clear();
    const auto inside = [&](double key, double value) {
        return key >= keys.lower && key <= keys.upper && value >= values.lower
               && value <= values.upper;
    };
    const auto appendPixel = [&](double key, double value) {
        line->append(QPointF((key - keys.lower) * keyScale + keyOffset,
                             valueOffset - (value - values.lower) * valueScale));
    };
    if (end - begin <= 2) {
        for (auto it = begin; it != end; ++it) {
            if (!inside(it->key, it->value))
                return false;
            appendPixel(it->key, it->value);
        }
        return true;
    }

    LineThinner thinner(line);
    for (auto it = begin; it != end; ++it) {
        const double key = it->key;
        const double value = it->value;
        if (Q_UNLIKELY(!inside(key, value)))
            return false;
        thinner.addFinite((key - keys.lower) * keyScale + keyOffset,
                          valueOffset - (value - values.lower) * valueScale);
    }
    thinner.finish();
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
        if (!thinnedFromData(range, &line)) {
            getCurveLines(&line, range, pen.widthF());
            line = thinned(line);
        }
        painter->setPen(pen);
        painter->setBrush(Qt::NoBrush);
        QCPCurve::drawCurveLine(painter, line);
    }
    if (mSelectionDecorator)
        mSelectionDecorator->drawDecoration(painter, selection());
}
