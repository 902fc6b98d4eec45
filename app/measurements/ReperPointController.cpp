/*
 * Records the snap points that tools report, keyed by pointer. On each plot mouse move it snaps
 * the cursor onto a finished tool's point within 4 pixels, highlights that point and unhighlights
 * the rest, replotting when a highlight flips.
 */
#include "ReperPointController.h"

#include "Measurement.h"
#include "Plot.h"
#include "ReperPoint.h"

#include <QCursor>
#include <QMouseEvent>

ReperPointController::ReperPointController(Plot *plot)
    : mPlot(plot)
{
}

void ReperPointController::setSelectable(bool selectable)
{
    for (ReperPoint *p : qAsConst(mPoints))
        p->setSelectable(selectable);
}

void ReperPointController::reperPointChanged(ReperPoint *p)
{
    // Keyed by the point itself, so a point reported twice is stored once.
    mPoints.insert(p, p);
}

void ReperPointController::reperPointRemoved(ReperPoint *p)
{
    mPoints.remove(p);
}

void ReperPointController::mouseMove(QMouseEvent *e)
{
    if (mPoints.isEmpty())
        return;
    const QPoint m = e->pos();
    bool changed = false;
    for (ReperPoint *point : qAsConst(mPoints)) {
        const QPointF coords = point->position();
        const QPoint p(int(mPlot->xAxis->coordToPixel(coords.x())),
                       int(mPlot->yAxis->coordToPixel(coords.y())));
        const Measurement *owner = point->owner();
        // Manhattan distance in whole pixels: mouse (100,100) and point (102,102) give 4 and snap,
        // while (102,103) gives 5 and does not. A point without an owner, or whose owner is
        // unfinished, is only unhighlighted.
        if (qAbs(m.y() - p.y()) + qAbs(m.x() - p.x()) < 5 && owner && owner->isFinished()) {
            QCursor::setPos(mPlot->mapToGlobal(p));
            // setHighlighted returns the old state, so changed is set only when a highlight
            // actually flips.
            if (!point->setHighlighted(true))
                changed = true;
            mPlot->replot(QCustomPlot::rpRefreshHint);
        } else if (point->setHighlighted(false)) {
            changed = true;
        }
    }
    if (changed)
        mPlot->replot(QCustomPlot::rpRefreshHint);
}
