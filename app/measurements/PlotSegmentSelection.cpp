/*
 * Turns left-button drags on the plot into a data range of one curve. A press picks the curve and
 * the start index and installs a selection decorator. Each move updates the end index, emits
 * selectionChanged and shows the range as the curve's selection, and release emits the final
 * range. In the symmetric mode the start is the centre, and the range reaches as far on the other
 * side, as found by extendAlongCurve.
 */
#include "PlotSegmentSelection.h"

#include "NearestCurve.h"
#include "Plot.h"
#include "Settings.h"

#include <QMouseEvent>

#include <cmath>

PlotSegmentSelection::PlotSegmentSelection(Plot *plot)
    : QObject(plot)
    , mPlot(plot)
{
    // Turns off QCustomPlot's rectangle selection so that a drag reaches these handlers.
    mPlot->setSelectionRectMode(QCP::srmNone);
    connect(mPlot, &QCustomPlot::mousePress, this, &PlotSegmentSelection::onMousePress);
    connect(mPlot, &QCustomPlot::mouseMove, this, &PlotSegmentSelection::onMouseMove);
    connect(mPlot, &QCustomPlot::mouseRelease, this, &PlotSegmentSelection::onMouseRelease);
}

void PlotSegmentSelection::setEnabled(bool enabled, bool symmetric)
{
    mEnabled = enabled;
    mSymmetric = symmetric;
    if (enabled)
        clearSelection();
}

void PlotSegmentSelection::clearSelection()
{
    // A drag cut off by disabling ends here even when its curve is gone.
    mSelecting = false;
    if (!mCurve)
        return;
    mCurve->setSelection(QCPDataSelection());
    mPlot->replot(QCustomPlot::rpRefreshHint);
}

QCPCurve *PlotSegmentSelection::pickCurveAt(const QPoint &pos, int *index) const
{
    QCPCurve *candidate = nullptr;
    double candidateDistance = 0;
    *index = -1;
    const int n = mPlot->curveCount();
    for (int i = 0; i < n; ++i) {
        QCPCurve *c = mPlot->curve(i);
        if (!c || c->selectable() == QCP::stNone)
            continue;
        QVariant details;
        const double distance = c->selectTest(pos, true, &details);
        if (distance < 0)
            continue;
        const QCPDataSelection selection = details.value<QCPDataSelection>();
        if (selection.dataRangeCount() == 0 || selection.dataRange(0).isEmpty())
            continue;
        // The first hit always wins; later hits win only when nearer than the truncated distance.
        // After a hit at 3.7 px, another curve must be under 3.
        if (!candidate || distance < std::trunc(candidateDistance)) {
            candidate = c;
            candidateDistance = distance;
            *index = selection.dataRange(0).begin();
        }
    }
    return candidate;
}

int PlotSegmentSelection::hitIndex(QCPCurve *curve, const QPoint &pos)
{
    if (!curve || curve->data()->isEmpty())
        return -1;
    QVariant details;
    if (curve->selectTest(pos, true, &details) < 0)
        return -1;
    const QCPDataSelection selection = details.value<QCPDataSelection>();
    if (selection.dataRangeCount() == 0 || selection.dataRange(0).isEmpty())
        return -1;
    return selection.dataRange(0).begin();
}

void PlotSegmentSelection::onMousePress(QMouseEvent *event)
{
    if (!mEnabled || event->button() != Qt::LeftButton)
        return;
    const QPoint pos = event->pos();
    int index = -1;
    // The symmetric mode hit-tests every selectable curve; the other mode passes mTraceCurveCount
    // to the nearest-curve search.
    if (mSymmetric) {
        QCPCurve *found = pickCurveAt(pos, &index);
        if (!found)
            return;
        mCurve = found;
    } else {
        mCurve = Algos::nearestCurve(mPlot, mTraceCurveCount, pos);
        if (!mCurve)
            return;
        index = Algos::nearestPointIndex(mCurve, pos);
    }

    // The curve takes ownership of the decorator and deletes the one it replaces.
    auto *decorator = new QCPSelectionDecorator;
    decorator->setPen(QPen(QColor(Settings::instance().preferences.selected_graph_color), 2));
    decorator->setBrush(Qt::NoBrush);
    mCurve->setSelectionDecorator(decorator);
    mCurve->setSelectable(QCP::stDataRange);

    // With no hit index the curve stays chosen, but no drag starts.
    if (index >= 0) {
        mStartIndex = mEndIndex = index;
        mSelecting = true;
        mPlot->replot(QCustomPlot::rpRefreshHint);
    }
}

void PlotSegmentSelection::onMouseMove(QMouseEvent *event)
{
    if (!mEnabled || !mSelecting || !mCurve)
        return;
    if (mSymmetric) {
        const int h = hitIndex(mCurve, event->pos());
        // Off the curve, the last end is kept.
        if (h >= 0)
            mEndIndex = h;
    } else {
        const int i = Algos::nearestPointIndex(mCurve, event->pos());
        if (i < 0)
            return;
        mEndIndex = i;
    }
    reportRange();
}

void PlotSegmentSelection::reportRange()
{
    const QCPDataRange r = currentRange();
    // The curve is copied before the signal because a receiver may delete it. The guarded mCurve
    // is then null, and only the signal is sent.
    QCPCurve *curve = mCurve;
    emit selectionChanged(r, curve);
    if (!mCurve)
        return;
    mCurve->setSelection(QCPDataSelection(r));
    mPlot->replot(QCustomPlot::rpRefreshHint);
}

void PlotSegmentSelection::onMouseRelease(QMouseEvent *event)
{
    if (!mEnabled || !mSelecting)
        return;
    mSelecting = false;
    if (mSymmetric) {
        const int h = hitIndex(mCurve, event->pos());
        if (h >= 0)
            mEndIndex = h;
    }
    // The final range is emitted without updating the drawn selection.
    emit selectionChanged(currentRange(), mCurve);
}

QCPDataRange PlotSegmentSelection::currentRange() const
{
    if (!mCurve || mStartIndex < 0 || mEndIndex < 0)
        return QCPDataRange();
    const int n = mCurve->data()->size();
    if (n == 0)
        return QCPDataRange();
    if (!mSymmetric)
        return QCPDataRange(qMin(mStartIndex, mEndIndex), qMin(qMax(mStartIndex, mEndIndex), n));
    const int m = extendAlongCurve(mStartIndex, mEndIndex);
    // Symmetric case: start 10 and end 14, with the mirror point at 6, give [6, 15), so both ends
    // are included.
    return QCPDataRange(qMin(m, mEndIndex), qMin(qMax(m, mEndIndex) + 1, n));
}

int PlotSegmentSelection::extendAlongCurve(int start, int end) const
{
    if (start < 0 || !mCurve)
        return start;
    const auto data = mCurve->data();
    const int n = data->size();
    if (n == 0 || start >= n || end < 0 || end >= n)
        return start;
    auto pointAt = [&data](int i) {
        const auto it = data->constBegin() + i;
        return QPointF(it->key, it->value);
    };
    const QPointF s = pointAt(start);
    auto distance = [&s](const QPointF &p) { return std::hypot(p.x() - s.x(), p.y() - s.y()); };
    const double e = distance(pointAt(end));
    // When the end is at zero or non-finite distance there is no mirror, and the start is
    // returned.
    if (!(std::isfinite(e) && e > 0))
        return start;
    const int step = start < end ? -1 : 1;
    double best = e;
    int result = start;
    for (int f = start + step; f >= 0 && f < n; f += step) {
        const double l = distance(pointAt(f));
        if (!std::isfinite(l))
            continue;
        const double d = std::abs(l - e);
        // Walking away from end, a point is taken when it matches end's distance better than any
        // point before it. The first point at or beyond that distance may still win, and then the
        // walk stops. Distances 2, 4 and 6 against 5 give the point at 4, because 6 only ties.
        if (best > d)
            result = f;
        if (l >= e)
            break;
        if (best > d)
            best = d;
    }
    return result;
}
