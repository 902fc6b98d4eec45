/*
 * A snap point is drawn twice at one position: a tracer item that shows it, and a one-point curve
 * that selection tools can hit, which points back to its ReperPoint through a property.
 */
#include "ReperPoint.h"

#include "Constants.h"
#include "Plot.h"

ReperPoint::ReperPoint(Plot *plot, Measurement *owner)
    : mTracer(new QCPItemTracer(plot))
    , mOwner(owner)
    , mPlot(plot)
    , mCurve(new QCPCurve(plot->xAxis, plot->yAxis))
{
    mTracer->setStyle(QCPItemTracer::tsPlus);
    mTracer->setPen(magentaDashPen);
    mTracer->setBrush(QBrush(Qt::red, Qt::SolidPattern));
    mTracer->setSize(7);
    // Hidden until Measurement::moveReperPoint shows it; the curve stays unselectable until
    // setSelectable(true).
    mTracer->setVisible(false);
    mTracer->setLayer(QStringLiteral("overlay"));
    mCurve->setSelectable(QCP::stNone);
    // Tools that move curve data (levelling) find the marker of a snap curve by it.
    mCurve->setProperty("reperPoint", QVariant::fromValue<QObject *>(this));
}

ReperPoint *ReperPoint::ofCurve(QCPCurve *curve)
{
    // Null for a null curve or for one without the property.
    return curve ? qobject_cast<ReperPoint *>(curve->property("reperPoint").value<QObject *>()) : nullptr;
}

ReperPoint::~ReperPoint()
{
    mPlot->removeItem(mTracer);
    mPlot->removePlottable(mCurve);
}

QPointF ReperPoint::position() const
{
    return mTracer->position->coords();
}

void ReperPoint::setPosition(const QPointF &pos)
{
    mTracer->position->setCoords(pos);
    // The curve is emptied first so that it holds exactly the one current point.
    if (!mCurve->data()->isEmpty())
        mCurve->data()->clear();
    mCurve->addData(pos.x(), pos.y());
}

bool ReperPoint::setHighlighted(bool on)
{
    // Returns the earlier state, read from the tracer's style.
    const bool was = isHighlighted();
    if (on) {
        mTracer->setStyle(QCPItemTracer::tsCircle);
        mTracer->setPen(greenPen);
        mTracer->setBrush(QBrush(Qt::green, Qt::SolidPattern));
    } else {
        mTracer->setStyle(QCPItemTracer::tsPlus);
        mTracer->setPen(magentaDashPen);
        mTracer->setBrush(QBrush(Qt::red, Qt::SolidPattern));
    }
    return was;
}

bool ReperPoint::isHighlighted() const
{
    return mTracer->style() == QCPItemTracer::tsCircle;
}

void ReperPoint::setVisible(bool visible)
{
    mTracer->setVisible(visible);
}

bool ReperPoint::isVisible() const
{
    return mTracer->visible();
}

void ReperPoint::setSelectable(bool selectable)
{
    // stWhole lets a click select the curve's single point as a whole.
    mCurve->setSelectable(selectable ? QCP::stWhole : QCP::stNone);
}
