/*
 * Extends the library's plot widget with a second buffered overlay layer, its own SelectionRect
 * and ticker-aware layout. Two interactions of its own, iKeepSelections and iRangeSelection, are
 * kept in mOwnInteractions and never handed to the library. While range selection is on, a dashed
 * arrow on overlay2 follows the cursor to the nearest curve point. A rectangle drag then selects
 * the run of indices on the curve found where the drag began, from that point to the one under the
 * cursor. In realtime mode the rectangle's changed and accepted signals both drive
 * processRectSelection, so the selection follows the drag.
 */
#include "Plot.h"

#include "AxisTicker.h"
#include "SelectionRect.h"

#include <QDebug>

#include <climits>

namespace {

// selectEvent, deselectEvent and selectionCategory are protected in QCPLayerable
// and only the library's QCustomPlot is its friend. A member pointer named
// through a derived class is a pointer to QCPLayerable's (virtual) member and
// may be applied to any layerable.
struct LayerableAccess : QCPLayerable
{
    using SelectFn = void (QCPLayerable::*)(QMouseEvent *, bool, const QVariant &, bool *);
    using DeselectFn = void (QCPLayerable::*)(bool *);
    using CategoryFn = QCP::Interaction (QCPLayerable::*)() const;

    static constexpr SelectFn select = &LayerableAccess::selectEvent;
    static constexpr DeselectFn deselect = &LayerableAccess::deselectEvent;
    static constexpr CategoryFn category = &LayerableAccess::selectionCategory;
};

QCP::Interaction selectionCategory(const QCPLayerable *layerable)
{
    // Applying the member pointer dispatches virtually, so each layerable's own override answers.
    return (layerable->*LayerableAccess::category)();
}

// Index of the curve's data point nearest to pos. The library's hit test answers
// only inside the axis rectangle, so a cursor that left it during a drag counts
// at the nearest point of its edge.
qint64 dataIndexAt(const QCPCurve *curve, const QPoint &pos)
{
    // Without a key axis the position is used unclamped; qBound keeps it on the rectangle's
    // inclusive right and bottom pixels.
    QPoint p = pos;
    if (QCPAxis *keyAxis = curve->keyAxis()) {
        const QRect r = keyAxis->axisRect()->rect();
        p = QPoint(qBound(r.left(), pos.x(), r.right()), qBound(r.top(), pos.y(), r.bottom()));
    }
    QVariant details;
    // A curve that is not selectable, or that is not hit, gives -1.
    if (curve->selectTest(p, true, &details) < 0)
        return -1;
    const QCPDataSelection selection = details.value<QCPDataSelection>();
    // The hit point is the begin of the first data range; an empty selection also gives -1.
    return selection.dataRangeCount() > 0 ? selection.dataRange(0).begin() : -1;
}

} // namespace

Plot::Plot(QWidget *parent)
    : QCustomPlot(parent)
{
    // Buffered, so the marker's layer can be replotted alone on each mouse move without redrawing
    // the main layer.
    addLayer(QStringLiteral("overlay2"), layer(QStringLiteral("overlay")), limAbove);
    layer(QStringLiteral("overlay2"))->setMode(QCPLayer::lmBuffered);
    // New plottables and items land on main rather than on the layer just added.
    setCurrentLayer(QStringLiteral("main"));

    // Takes over the library rectangle's layer, pen and brush so it looks and stacks as before.
    auto *rect = new SelectionRect(this);
    if (QCPSelectionRect *old = selectionRect()) {
        rect->setLayer(old->layer());
        rect->setPen(old->pen());
        rect->setBrush(old->brush());
    }
    setSelectionRect(rect);

    for (QCPAxis *axis : {xAxis, yAxis, xAxis2, yAxis2})
        AxisTicker::of(axis);
}

Plot::~Plot() = default;

void Plot::updateLayout()
{
    QCustomPlot::updateLayout();
    // The ticks were made before the axes were placed, for the lengths they had before
    // (none at the first replot, the old ones after a resize): where a length has changed
    // they are made again, so that their labels are spaced for the axis as it is now.
    const QList<QCPAxisRect *> rects = axisRects();
    for (QCPAxisRect *rect : rects) {
        const QList<QCPAxis *> axes = rect->axes();
        for (QCPAxis *axis : axes) {
            const auto ticker = axis->ticker().dynamicCast<AxisTicker>();
            // At most one extra layout pass: the first ticker made for another length triggers it
            // and ends the scan.
            if (ticker && ticker->madeForAnotherLength()) {
                QCustomPlot::updateLayout();
                return;
            }
        }
    }
}

QCP::Interactions Plot::interactions() const
{
    // Callers see the library's flags and the plot's own ones together, as if all were library
    // flags.
    return QCP::Interactions(QFlag(int(QCustomPlot::interactions()) | int(mOwnInteractions)));
}

void Plot::setInteractions(const QCP::Interactions &interactions)
{
    // Example: iRangeDrag | iRangeSelection gives the library iRangeDrag only, keeps
    // iRangeSelection here, and so creates the marker.
    const int own = int(iKeepSelections) | int(iRangeSelection);
    mOwnInteractions = QCP::Interactions(QFlag(int(interactions) & own));
    QCustomPlot::setInteractions(QCP::Interactions(QFlag(int(interactions) & ~own)));
    updateSelectionMarker();
}

void Plot::setInteraction(const QCP::Interactions &interaction, bool enabled)
{
    // Built from the combined flags, so own flags set earlier survive a change to a library flag
    // and the reverse.
    const int current = int(interactions());
    const int flags = enabled ? (current | int(interaction)) : (current & ~int(interaction));
    setInteractions(QCP::Interactions(QFlag(flags)));
}

void Plot::setSelectionRectMode(QCP::SelectionRectMode mode)
{
    // The library connects nothing for this value; its other modes it wires itself.
    if (mSelectionRectMode == srmSelectRealtime)
        connectRealtime(false);
    // Disconnected before the base call, while mSelectionRectMode still holds the old mode.
    QCustomPlot::setSelectionRectMode(mode);
    if (mode == srmSelectRealtime)
        connectRealtime(true);
}

void Plot::setSelectionRect(QCPSelectionRect *selectionRect)
{
    QCustomPlot::setSelectionRect(selectionRect);
    // The new rectangle needs the realtime wiring again; the rectangle draws itself only while no
    // marker exists.
    if (mSelectionRectMode == srmSelectRealtime)
        connectRealtime(true);
    if (auto *rect = qobject_cast<SelectionRect *>(mSelectionRect))
        rect->setDrawRect(!mSelectionMarker);
}

void Plot::connectRealtime(bool on)
{
    // With no rectangle there is nothing to wire.
    if (!mSelectionRect)
        return;
    if (on) {
        // UniqueConnection keeps a rectangle from being connected twice when both the mode and the
        // rectangle are set.
        connect(mSelectionRect, SIGNAL(accepted(QRect, QMouseEvent *)), this,
                SLOT(processRectSelection(QRect, QMouseEvent *)), Qt::UniqueConnection);
        connect(mSelectionRect, SIGNAL(changed(QRect, QMouseEvent *)), this,
                SLOT(processRectSelection(QRect, QMouseEvent *)), Qt::UniqueConnection);
    } else {
        disconnect(mSelectionRect, SIGNAL(accepted(QRect, QMouseEvent *)), this,
                   SLOT(processRectSelection(QRect, QMouseEvent *)));
        disconnect(mSelectionRect, SIGNAL(changed(QRect, QMouseEvent *)), this,
                   SLOT(processRectSelection(QRect, QMouseEvent *)));
    }
}

bool Plot::openGlAvailable()
{
#ifdef QCUSTOMPLOT_USE_OPENGL
    // Decided at compile time; setOpenGl is ignored when the build lacks OpenGL support.
    return true;
#else
    return false;
#endif
}

void Plot::setOpenGl(bool enabled, int multisampling)
{
    if (openGlAvailable())
        QCustomPlot::setOpenGl(enabled, multisampling);
}

bool Plot::registerCurve(QCPCurve *curve)
{
    // Every path logs its reason and returns false.
    if (!curve) {
        qDebug() << "bool QCustomPlot::registerCurve(QCPCurve*)" << "passed graph is zero";
        return false;
    }
    if (mPlottables.contains(curve)) {
        qDebug() << "bool QCustomPlot::registerCurve(QCPCurve*)"
                 << "graph already registered with this QCustomPlot";
        return false;
    }
    // A curve draws on the plot of its key axis only.
    qDebug() << "bool QCustomPlot::registerCurve(QCPCurve*)"
             << "curve belongs to another QCustomPlot";
    return false;
}

QCPCurve *Plot::curve(int index) const
{
    // Counts only curves, in plottable order: index 1 is the second curve, whatever other
    // plottables lie between.
    if (index >= 0) {
        int n = 0;
        for (QCPAbstractPlottable *plottable : mPlottables) {
            if (auto *c = qobject_cast<QCPCurve *>(plottable)) {
                if (n == index)
                    return c;
                ++n;
            }
        }
    }
    qDebug() << "QCPCurve* QCustomPlot::curve(int) const"
             << "index out of bounds:" << index;
    return nullptr;
}

QCPCurve *Plot::curve() const
{
    // Scans from the end, so the curve added last is returned; null when there is none.
    for (auto it = mPlottables.crbegin(); it != mPlottables.crend(); ++it) {
        if (auto *c = qobject_cast<QCPCurve *>(*it))
            return c;
    }
    return nullptr;
}

int Plot::curveCount() const
{
    int n = 0;
    for (QCPAbstractPlottable *plottable : mPlottables) {
        if (qobject_cast<QCPCurve *>(plottable))
            ++n;
    }
    return n;
}

void Plot::updateSelectionMarker()
{
    // The marker exists exactly while iRangeSelection is among the plot's own flags.
    if (int(mOwnInteractions) & int(iRangeSelection))
        createSelectionMarker();
    else
        deleteSelectionMarker();
}

void Plot::createSelectionMarker()
{
    // Created at most once; a second call changes nothing.
    if (mSelectionMarker)
        return;
    auto *marker = new QCPItemLine(this);
    marker->setLayer(QStringLiteral("overlay2"));
    // Not selectable, so clicks and selection rectangles never pick the marker itself.
    marker->setSelectable(false);
    marker->setPen(QPen(QBrush(Qt::gray), 1, Qt::DashDotLine, Qt::SquareCap, Qt::BevelJoin));
    // The arrow head sits at the end point, which mouseMoveEvent puts on the data point.
    marker->setHead(QCPLineEnding(QCPLineEnding::esLineArrow, 8, 10, false));
    mSelectionMarker = marker;
    replot(rpRefreshHint);
    qDebug() << "created selection marker";
    // The marker replaces the drawn rectangle as the visible cue of range selection.
    if (auto *rect = qobject_cast<SelectionRect *>(mSelectionRect))
        rect->setDrawRect(false);
}

void Plot::deleteSelectionMarker()
{
    if (!mSelectionMarker)
        return;
    // The item leaves the plot and the pointer is cleared before the rectangle is told to draw
    // again.
    removeItem(mSelectionMarker);
    mSelectionMarker = nullptr;
    replot(rpRefreshHint);
    qDebug() << "deleted selection marker";
    if (auto *rect = qobject_cast<SelectionRect *>(mSelectionRect))
        rect->setDrawRect(true);
}

void Plot::setSelectionMarkerVisible(bool visible)
{
    // Without a marker this does nothing.
    if (mSelectionMarker)
        mSelectionMarker->setVisible(visible);
}

qint64 Plot::markedDataIndex() const
{
    // -1 while no curve has been marked.
    return mMarkedCurve ? mMarkedDataIndex : -1;
}

QCPCurve *Plot::nearestCurve(const QPoint &pos, qint64 *dataIndex) const
{
    QCPCurve *best = nullptr;
    // Held truncated: a later curve wins only below the integer part of the
    // best distance so far, so near ties keep the earlier curve.
    int bestDistance = -1;
    *dataIndex = -1;
    for (QCPAbstractPlottable *plottable : mPlottables) {
        auto *c = qobject_cast<QCPCurve *>(plottable);
        if (!c || c->selectable() == QCP::stNone)
            continue;
        QVariant details;
        const double distance = c->selectTest(pos, true, &details);
        // Negative results (no hit) and NaN or infinite distances are skipped.
        if (!(distance >= 0) || !qIsFinite(distance))
            continue;
        const QCPDataSelection selection = details.value<QCPDataSelection>();
        if (selection.dataRangeCount() == 0)
            continue;
        // Example: a first curve at 3.7 pixels stores 3; a second at 3.2 loses because 3.2 is not
        // below 3, one at 2.9 wins.
        if (bestDistance == -1 || distance < bestDistance) {
            best = c;
            // Clamped before conversion so a huge distance cannot overflow the int.
            bestDistance = int(qMin(distance, double(INT_MAX)));
            *dataIndex = selection.dataRange(0).begin();
        }
    }
    return best;
}

void Plot::mouseMoveEvent(QMouseEvent *event)
{
    // The plot's mouseMove receivers run first, then the marker follows.
    QCustomPlot::mouseMoveEvent(event);
    // Plain mouse moves do nothing here unless range selection is on and the marker exists.
    if (!(int(mOwnInteractions) & int(iRangeSelection)) || !mSelectionMarker)
        return;

    qint64 index = -1;
    // When no curve is hit the marker keeps its last position and the marked index stays as it
    // was.
    if (QCPCurve *c = nearestCurve(event->pos(), &index)) {
        // Forms may rebuild the layout and re-point xAxis/yAxis after the marker exists.
        if (xAxis && yAxis) {
            mSelectionMarker->start->setAxes(xAxis, yAxis);
            mSelectionMarker->end->setAxes(xAxis, yAxis);
            mSelectionMarker->setClipAxisRect(xAxis->axisRect());
            mSelectionMarker->start->setCoords(xAxis->pixelToCoord(event->pos().x()),
                                               yAxis->pixelToCoord(event->pos().y()));
            // The index came from the curve's own selection, so it addresses its data container.
            const auto point = c->data()->at(int(index));
            mSelectionMarker->end->setCoords(point->key, point->value);
        }
        mMarkedDataIndex = index;
        mMarkedCurve = c;
    }
    // Only the marker's own buffer is redrawn on a move.
    mSelectionMarker->layer()->replot();
    event->accept();
}

void Plot::wheelEvent(QWheelEvent *event)
{
    // The flag is true only while the library handles the wheel event.
    mInWheelEvent = true;
    QCustomPlot::wheelEvent(event);
    mInWheelEvent = false;
}

void Plot::processRectSelection(QRect rect, QMouseEvent *event)
{
    using Candidate = QPair<QCPAbstractPlottable *, QCPDataSelection>;
    bool selectionChanged = false;

    if (mInteractions.testFlag(QCP::iSelectPlottables)) {
        // In range mode the rectangle's extent is not tested against data; only its two ends
        // matter.
        const bool rangeMode = int(mOwnInteractions) & int(iRangeSelection);
        auto *ownRect = qobject_cast<SelectionRect *>(mSelectionRect);
        if (rangeMode && ownRect && !ownRect->targetCurve()) {
            // The rectangle's first corner is where the drag began; the curve
            // found there stays the target for the whole drag.
            qint64 index = -1;
            if (QCPCurve *c = nearestCurve(rect.topLeft(), &index))
                ownRect->setTarget(c, rect.topLeft());
        }

        const QRectF rectF(rect.normalized());
        if (QCPAxisRect *affectedAxisRect = axisRectAt(rectF.topLeft())) {
            // Ordered by the number of selected data points.
            QMultiMap<int, Candidate> candidates;
            if (rangeMode) {
                QCPCurve *target = ownRect ? ownRect->targetCurve() : nullptr;
                // Without a target or a valid index at either end, nothing changes and nothing is
                // replotted.
                if (!target)
                    return;
                const qint64 i1 = dataIndexAt(target, ownRect->startPoint());
                const qint64 i2 = dataIndexAt(target, event->pos());
                if (i1 < 0 || i2 < 0)
                    return;
                // Example: drag from index 10 back to 4 gives the range 4 to 10, keyed 6.
                const int from = int(qMin(i1, i2));
                const int to = int(qMax(i1, i2));
                candidates.insert(to - from,
                                  Candidate(target, QCPDataSelection(QCPDataRange(from, to))));
            } else {
                for (QCPAbstractPlottable *plottable : affectedAxisRect->plottables()) {
                    if (QCPPlottableInterface1D *data = plottable->interface1D()) {
                        // onlySelectable true: plottables that cannot be selected yield empty
                        // selections and are skipped.
                        const QCPDataSelection selection = data->selectTestRect(rectF, true);
                        if (!selection.isEmpty())
                            candidates.insert(selection.dataPointCount(),
                                              Candidate(plottable, selection));
                    }
                }
            }

            // Without multi-select only the candidate with the most points is kept.
            if (!mInteractions.testFlag(QCP::iMultiSelect) && candidates.size() > 1) {
                const auto largest = std::prev(candidates.end());
                const int count = largest.key();
                const Candidate kept = largest.value();
                candidates.clear();
                candidates.insert(count, kept);
            }

            const bool additive = event->modifiers().testFlag(mMultiSelectModifier);
            // Unless iKeepSelections is set, every layerable in an enabled selection category is
            // deselected, except the candidate with the fewest points.
            if (!(int(mOwnInteractions) & int(iKeepSelections))) {
                QCPLayerable *spared =
                    candidates.isEmpty() ? nullptr : candidates.constBegin()->first;
                for (QCPLayer *layer : qAsConst(mLayers)) {
                    const QList<QCPLayerable *> children = layer->children();
                    for (QCPLayerable *layerable : children) {
                        if (layerable != spared
                            && mInteractions.testFlag(selectionCategory(layerable))) {
                            bool changed = false;
                            (layerable->*LayerableAccess::deselect)(&changed);
                            selectionChanged |= changed;
                        }
                    }
                }
            }

            // Largest selection first.
            for (auto it = candidates.constEnd(); it != candidates.constBegin();) {
                // Pre-decrement walks from the largest key down to the first, the largest
                // selection first.
                --it;
                QCPAbstractPlottable *plottable = it.value().first;
                if (mInteractions.testFlag(selectionCategory(plottable))) {
                    bool changed = false;
                    (plottable->*LayerableAccess::select)(
                        event, additive, QVariant::fromValue(it.value().second), &changed);
                    selectionChanged |= changed;
                }
            }
        }
    }

    // A changed selection is announced and replotted in full later; otherwise only the rectangle's
    // layer is redrawn to show the drag.
    if (selectionChanged) {
        emit selectionChangedByUser();
        replot(rpQueuedReplot);
    } else if (mSelectionRect) {
        mSelectionRect->layer()->replot();
    }
}
