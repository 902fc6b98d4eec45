/*
 * Remembers the curve and the start point a range drag selects on, forgets them at every new drag,
 * and paints the rectangle only while drawRect is on.
 */
#include "SelectionRect.h"

SelectionRect::SelectionRect(QCustomPlot *parentPlot)
    : QCPSelectionRect(parentPlot)
{
}

void SelectionRect::setTarget(QCPCurve *curve, const QPoint &startPoint)
{
    mTargetCurve = curve;
    mStartPoint = startPoint;
}

void SelectionRect::startSelection(QMouseEvent *event)
{
    // Every new drag chooses its curve afresh.
    mTargetCurve = nullptr;
    QCPSelectionRect::startSelection(event);
}

void SelectionRect::draw(QCPPainter *painter)
{
    if (mDrawRect)
        QCPSelectionRect::draw(painter);
}
