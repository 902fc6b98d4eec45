/*
 * Filters the plot's mouse events to edit composite shapes. A left press picks a rotate handle, a
 * shape body or an accept button, tried in that order. Moves then drag or turn the picked shape,
 * and a release ends the gesture and emits the moved or rotated signal of the current shape.
 * Events it handles are consumed; all others pass to the plot.
 */
#include "ShapeManipulator.h"

#include "CompositeShape.h"
#include "Plot.h"

#include <QMouseEvent>

#include <cmath>

ShapeManipulator::ShapeManipulator(Plot *plot)
    : mPlot(plot)
{
    mPlot->installEventFilter(this);
    // These two calls set the plot's interactions to item selection only and turn off its
    // selection rectangle.
    mPlot->setInteraction(QCP::iSelectItems);
    mPlot->setSelectionRectMode(QCP::srmNone);
}

void ShapeManipulator::addShape(CompositeShape *shape)
{
    mShapes.append(shape);
    mCurrent = shape;
}

bool ShapeManipulator::eventFilter(QObject *watched, QEvent *event)
{
    // Only press sets the mode to Accepted and nothing sets it back, so after one accept every
    // event passes through untouched.
    if (watched != mPlot || mMode == Accepted)
        return false;
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove
        && type != QEvent::MouseButtonRelease)
        return false;
    auto *mouse = static_cast<QMouseEvent *>(event);
    const QPoint pos = mouse->pos();
    const QPointF p(mPlot->xAxis->pixelToCoord(pos.x()), mPlot->yAxis->pixelToCoord(pos.y()));

    // Only a left press that hits something is consumed; a miss or any other button reaches the
    // plot.
    if (type == QEvent::MouseButtonPress)
        return mouse->button() == Qt::LeftButton && press(p);
    if (mMode == Idle)
        return false;
    if (type == QEvent::MouseMove) {
        drag(p);
        return true;
    }
    // A release of any button ends the gesture.
    if (mCurrent) {
        if (mMode == Moving)
            emit mCurrent->shapeMoved();
        else if (mMode == Rotating)
            emit mCurrent->shapeRotated();
    }
    mMode = Idle;
    return true;
}

bool ShapeManipulator::press(const QPointF &p)
{
    for (CompositeShape *shape : qAsConst(mShapes)) {
        // Handles are checked across all shapes before any body, so a handle lying over another
        // shape's body wins.
        if (shape->hitsRotateHandle(p)) {
            mMode = Rotating;
            mCurrent = shape;
            mDragPoint = p;
            mStartAngle = shape->angle();
            return true;
        }
    }
    for (CompositeShape *shape : qAsConst(mShapes)) {
        if (shape->contains(p)) {
            for (CompositeShape *other : qAsConst(mShapes))
                other->setSelected(false);
            mMode = Moving;
            mCurrent = shape;
            shape->setSelected(true);
            mDragPoint = p;
            return true;
        }
    }
    for (CompositeShape *shape : qAsConst(mShapes)) {
        if (shape->hitsAcceptButton(p)) {
            mMode = Accepted;
            shape->setSelected(false);
            shape->freeze();
            emit shapeAccepted();
            return true;
        }
    }
    if (mCurrent)
        mCurrent->setSelected(false);
    mCurrent = nullptr;
    mMode = Idle;
    return false;
}

void ShapeManipulator::drag(const QPointF &p)
{
    if (!mCurrent)
        return;
    if (mMode == Moving) {
        // Moves by the step since the last event: origin (10,5), last point (12,6) and cursor
        // (13,8) give origin (11,7).
        mCurrent->moveTo(mCurrent->origin() + (p - mDragPoint));
        mDragPoint = p;
    } else if (mMode == Rotating) {
        const QPointF o = mCurrent->origin();
        // The press point stays fixed, and the angle is the start angle plus the cursor's turn
        // about the origin since the press. With origin (0,0), press at (1,0) and cursor at (0,1),
        // π/2 is added.
        mCurrent->rotateTo(mStartAngle + std::atan2(p.y() - o.y(), p.x() - o.x())
                           - std::atan2(mDragPoint.y() - o.y(), mDragPoint.x() - o.x()));
    }
    mPlot->replot(QCustomPlot::rpRefreshHint);
}
