#include "AdaptiveCurve.h"

#include "Settings.h"

namespace {

bool isLinearForward(const QCPAxis *axis)
{
    return axis->scaleType() == QCPAxis::stLinear && !axis->rangeReversed();
}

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
    out.append(line.first());
    double lx = line.first().x();
    double ly = line.first().y();
    for (int i = 1; i < line.size(); ++i) {
        const double x = line[i].x();
        const double y = line[i].y();
        // Four comparisons, so that a point of NaNs never passes.
        if (x > lx + 1 || x < lx - 1 || y > ly + 1 || y < ly - 1) {
            out.append(line[i]);
            lx = x;
            ly = y;
        }
    }
    return out;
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

    if (!inside(begin->key, begin->value))
        return false;
    appendPixel(begin->key, begin->value);
    // Bounds around the last kept point, as in thinned(). Plain locals keep the
    // loop in registers: it runs once per data point on every repaint.
    double xLow = line->last().x() - 1, xHigh = line->last().x() + 1;
    double yLow = line->last().y() - 1, yHigh = line->last().y() + 1;
    for (auto it = begin + 1; it != end; ++it) {
        const double key = it->key;
        const double value = it->value;
        if (Q_UNLIKELY(!inside(key, value)))
            return false;
        const double x = (key - keys.lower) * keyScale + keyOffset;
        const double y = valueOffset - (value - values.lower) * valueScale;
        if (x > xHigh || x < xLow || y > yHigh || y < yLow) {
            line->append(QPointF(x, y));
            xLow = x - 1;
            xHigh = x + 1;
            yLow = y - 1;
            yHigh = y + 1;
        }
    }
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
