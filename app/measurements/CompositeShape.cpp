/*
 * Groups plot items so they move and rotate as one about a shared origin, and draws a dashed
 * frame, a rotate handle and an accept button around them. Adding items recentres the origin on
 * their enlarged bounds. moveTo and rotateTo shift or turn every item by the difference from the
 * stored origin and angle, then refresh the decorations. The handle and button are sized in pixels
 * and are re-placed before every replot, so they keep their on-screen size under zoom until
 * freeze() stops the updates.
 */
#include "CompositeShape.h"

#include "DrawingItem.h"
#include "MeasurementResources.h"
#include "Plot.h"
#include "QCPItemArc.h"
#include "Settings.h"

#include <QDebug>

#include <cmath>
#include <utility>

namespace {

// The two positions that span a line, ellipse or arc item; null for other items.
std::pair<QCPItemPosition *, QCPItemPosition *> spanningPositions(QCPAbstractItem *item)
{
    if (auto *line = qobject_cast<QCPItemLine *>(item))
        return {line->start, line->end};
    if (auto *ellipse = qobject_cast<QCPItemEllipse *>(item))
        return {ellipse->topLeft, ellipse->bottomRight};
    if (auto *arc = qobject_cast<QCPItemArc *>(item))
        return {arc->topLeft, arc->bottomRight};
    return {nullptr, nullptr};
}

// Drawings report their own bounds and rectangles take their two corners; items with no known
// corners give a null rectangle, which united() in boundingRect skips.
QRectF itemRect(QCPAbstractItem *item)
{
    if (auto *drawing = qobject_cast<DrawingItem *>(item))
        return drawing->bounds();
    auto [a, b] = spanningPositions(item);
    if (auto *rect = qobject_cast<QCPItemRect *>(item)) {
        a = rect->topLeft;
        b = rect->bottomRight;
    }
    if (!a)
        return QRectF();
    return QRectF(a->coords(), b->coords()).normalized();
}

// Turns q counter-clockwise by delta radians about c in plot coordinates; e.g. q (1, 0), c (0, 0)
// and delta π/2 give (0, 1).
QPointF rotated(const QPointF &q, const QPointF &c, double delta)
{
    const double cs = std::cos(delta);
    const double sn = std::sin(delta);
    return QPointF(c.x() + (q.x() - c.x()) * cs - (q.y() - c.y()) * sn,
                   c.y() + (q.x() - c.x()) * sn + (q.y() - c.y()) * cs);
}

void rotatePosition(QCPItemPosition *p, const QPointF &c, double delta)
{
    p->setCoords(rotated(p->coords(), c, delta));
}

// Both corners of a pixmap item, in pixels of its clip axis rectangle.
void placePixmap(QCPItemPixmap *pixmap, double left, double top, double right, double bottom)
{
    QCPAxisRect *rect = pixmap->clipAxisRect();
    QCPAxis *x = rect->axis(QCPAxis::atBottom);
    QCPAxis *y = rect->axis(QCPAxis::atLeft);
    pixmap->topLeft->setCoords(x->pixelToCoord(left), y->pixelToCoord(top));
    pixmap->bottomRight->setCoords(x->pixelToCoord(right), y->pixelToCoord(bottom));
}

// Uses min and max because placePixmap derives the corners from pixel rows, so topLeft can hold
// the smaller y.
bool inRect(const QCPItemPixmap *pixmap, const QPointF &p)
{
    const QPointF a = pixmap->topLeft->coords();
    const QPointF b = pixmap->bottomRight->coords();
    return p.x() >= qMin(a.x(), b.x()) && p.x() <= qMax(a.x(), b.x())
        && p.y() >= qMin(a.y(), b.y()) && p.y() <= qMax(a.y(), b.y());
}

} // namespace

CompositeShape::CompositeShape(Plot *plot)
    : QObject(plot)
    , mPlot(plot)
{
    initMeasurementResources();
    const int width = Settings::instance().line_width_items;
    const QPen framePen(QBrush(Qt::blue), width, Qt::DashLine, Qt::SquareCap, Qt::BevelJoin);
    // Four dashed lines; updateDecorations indexes them 0 to 3 as the frame's edges.
    for (int i = 0; i < 4; ++i) {
        auto *line = new QCPItemLine(plot);
        line->setPen(framePen);
        line->setVisible(true);
        mFrame.append(line);
    }
    const QPen buttonPen(QBrush(Qt::black), width, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
    mRotateHandle = new QCPItemPixmap(plot);
    mRotateHandle->setPixmap(QPixmap(QStringLiteral(":/icons/icons/reset.png")));
    mAcceptButton = new QCPItemPixmap(plot);
    mAcceptButton->setPixmap(QPixmap(QStringLiteral(":/icons/icons/accept.png")));
    for (QCPItemPixmap *pixmap : {mRotateHandle, mAcceptButton}) {
        pixmap->setPen(buttonPen);
        pixmap->setScaled(true, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        pixmap->setVisible(true);
    }
    // Places the decorations at once, then again before each replot, since a fixed pixel size maps
    // to different plot coordinates after every zoom or pan.
    updateDecorations();
    connect(plot, &QCustomPlot::beforeReplot, this, &CompositeShape::updateDecorations);
}

CompositeShape::~CompositeShape()
{
    // Takes every member item, frame line and pixmap off the plot, so none of them outlives the
    // shape.
    for (QCPAbstractItem *item : qAsConst(mItems))
        mPlot->removeItem(item);
    for (QCPItemLine *line : qAsConst(mFrame))
        mPlot->removeItem(line);
    mPlot->removeItem(mRotateHandle);
    mPlot->removeItem(mAcceptButton);
}

void CompositeShape::addItems(const QVector<QCPAbstractItem *> &items)
{
    for (QCPAbstractItem *item : items)
        mItems.append(item);
    updateDecorations();
    // The origin moves to the centre of the enlarged bounds after every addition; the stored angle
    // stays, so later rotateTo calls turn by the difference from it.
    mOrigin = boundingRect().center();
}

void CompositeShape::addItem(QCPAbstractItem *item)
{
    addItems({item});
}

QRectF CompositeShape::boundingRect() const
{
    // With no items the frame collapses to the point (0, 0).
    if (mItems.isEmpty())
        return QRectF(0, 0, 0, 0);
    QRectF r;
    for (QCPAbstractItem *item : mItems) {
        if (item)
            r = r.united(itemRect(item));
    }
    const double w = r.width();
    const double h = r.height();
    // Grows by 5 % of each size on every side: (0, 0, 10, 20) becomes (-0.5, -1, 11, 22). A
    // horizontal line has height 0 and stays flat.
    return QRectF(r.x() - 0.05 * w, r.y() - 0.05 * h, 1.1 * w, 1.1 * h);
}

bool CompositeShape::contains(const QPointF &p) const
{
    if (mItems.isEmpty())
        return false;
    // In pixels, with a margin: the frame of one straight line has no height.
    const QRectF r = boundingRect();
    const QCPAxis *x = mPlot->xAxis;
    const QCPAxis *y = mPlot->yAxis;
    // normalized() reorders the corners because a y axis rising upwards gives larger y smaller
    // pixel rows; the margin then widens each side, e.g. a flat frame becomes a band 8 pixels
    // high.
    const QRectF frame = QRectF(QPointF(x->coordToPixel(r.left()), y->coordToPixel(r.top())),
                                QPointF(x->coordToPixel(r.right()), y->coordToPixel(r.bottom())))
                             .normalized()
                             .adjusted(-hitMargin, -hitMargin, hitMargin, hitMargin);
    const QPointF pixel(x->coordToPixel(p.x()), y->coordToPixel(p.y()));
    return frame.left() <= pixel.x() && pixel.x() <= frame.right() && frame.top() <= pixel.y()
        && pixel.y() <= frame.bottom();
}

void CompositeShape::moveTo(const QPointF &p)
{
    // The shift is taken from the stored origin, so repeated calls with the same target do not
    // drift; e.g. origin (2, 3) and p (5, 3) shift every item by (3, 0).
    const QPointF d = p - mOrigin;
    for (QCPAbstractItem *item : qAsConst(mItems)) {
        if (auto *drawing = qobject_cast<DrawingItem *>(item)) {
            drawing->moveBy(d.x(), d.y());
            continue;
        }
        // Lines, ellipses and arcs move both spanning positions; items without them are skipped.
        const auto [a, b] = spanningPositions(item);
        if (!a)
            continue;
        a->setCoords(a->coords() + d);
        b->setCoords(b->coords() + d);
    }
    mOrigin = p;
    updateDecorations();
}

void CompositeShape::moveBy(double dx, double dy)
{
    moveTo(mOrigin + QPointF(dx, dy));
}

void CompositeShape::rotateTo(double a)
{
    // Turns only by the change from the stored angle about the current origin, so calling
    // rotateTo(π/2) twice turns once.
    const double delta = a - mAngle;
    for (QCPAbstractItem *item : qAsConst(mItems)) {
        if (auto *drawing = qobject_cast<DrawingItem *>(item)) {
            drawing->rotateBy(delta, mOrigin);
        } else if (auto *line = qobject_cast<QCPItemLine *>(item)) {
            rotatePosition(line->start, mOrigin, delta);
            rotatePosition(line->end, mOrigin, delta);
        } else if (auto *ellipse = qobject_cast<QCPItemEllipse *>(item)) {
            rotatePosition(ellipse->topLeft, mOrigin, delta);
            rotatePosition(ellipse->bottomRight, mOrigin, delta);
        } else if (auto *arc = qobject_cast<QCPItemArc *>(item)) {
            // Each arc keeps its start angle from its first rotation and its summed rotation, and
            // its start is recomputed from both, so int rounding happens once instead of piling up
            // over many small turns.
            if (!mArcStartAngles.contains(arc)) {
                mArcStartAngles.insert(arc, arc->startAngle);
                mArcRotations.insert(arc, 0);
            }
            mArcRotations[arc] += delta;
            // Only the arc's centre is turned; its box keeps its half-width and half-height, with
            // topLeft holding the larger y.
            const QPointF tl = arc->topLeft->coords();
            const QPointF br = arc->bottomRight->coords();
            const QPointF c = rotated((tl + br) / 2, mOrigin, delta);
            const double hw = (br.x() - tl.x()) / 2;
            const double hh = (tl.y() - br.y()) / 2;
            arc->topLeft->setCoords(c.x() - hw, c.y() + hh);
            arc->bottomRight->setCoords(c.x() + hw, c.y() - hh);
            // Radians to sixteenths of a degree: a summed turn of π/2 adds 90 × 16 = 1440 to the
            // first start angle.
            arc->startAngle =
                int(mArcRotations[arc] * 180 / M_PI * 16 + mArcStartAngles[arc]);
        }
    }
    mAngle = a;
    updateDecorations();
}

void CompositeShape::rotateBy(double d)
{
    rotateTo(mAngle + d);
}

void CompositeShape::setSelected(bool on)
{
    // Shows or hides the frame and both pixmaps together; both hit tests answer false while the
    // pixmaps are hidden.
    for (QCPItemLine *line : qAsConst(mFrame))
        line->setVisible(on);
    mRotateHandle->setVisible(on);
    mAcceptButton->setVisible(on);
    mSelected = on;
}

bool CompositeShape::hitsRotateHandle(const QPointF &p) const
{
    if (!mRotateHandle->visible())
        return false;
    qDebug() << "topLeft " << mRotateHandle->topLeft->coords() << " bottomRight "
             << mRotateHandle->bottomRight->coords() << "pos " << p;
    return inRect(mRotateHandle, p);
}

bool CompositeShape::hitsAcceptButton(const QPointF &p) const
{
    return mAcceptButton->visible() && inRect(mAcceptButton, p);
}

void CompositeShape::updateDecorations()
{
    // A frozen shape keeps its decorations where they last were, even through replots.
    if (mFrozen)
        return;
    const QRectF r = boundingRect();
    const double x = r.x();
    const double y = r.y();
    const double w = r.width();
    const double h = r.height();
    // Lower, right, upper and left edge in plot coordinates, each starting where the previous one
    // ends.
    mFrame[0]->start->setCoords(x, y);
    mFrame[0]->end->setCoords(x + w, y);
    mFrame[1]->start->setCoords(x + w, y);
    mFrame[1]->end->setCoords(x + w, y + h);
    mFrame[2]->start->setCoords(x + w, y + h);
    mFrame[2]->end->setCoords(x, y + h);
    mFrame[3]->start->setCoords(x, y + h);
    mFrame[3]->end->setCoords(x, y);

    if (mAcceptButton && mFrame.size() == 4) {
        QCPAxisRect *rect = mAcceptButton->clipAxisRect();
        // rightX and lowY pick the lower-right frame corner; the button is a 40 × 40 pixel square
        // rising from that corner's pixel row and extending right. A corner at pixel (300, 200)
        // gives the box (300, 160) to (340, 200).
        const double rightX = qMax(mFrame[1]->start->coords().x(), mFrame[1]->end->coords().x());
        const double lowY = qMin(qMin(mFrame[1]->start->coords().y(), mFrame[1]->end->coords().y()),
                                 qMin(mFrame[2]->start->coords().y(), mFrame[2]->end->coords().y()));
        const double px = rect->axis(QCPAxis::atBottom)->coordToPixel(rightX);
        const double py = rect->axis(QCPAxis::atLeft)->coordToPixel(lowY);
        placePixmap(mAcceptButton, px, py - 40, px + 40, py);
    }
    // A flat frame (one straight line) gets its handle too.
    if (mRotateHandle && !mItems.isEmpty()) {
        QCPAxisRect *rect = mRotateHandle->clipAxisRect();
        // midX is the middle of the left and right edges and topY the upper edge; the handle is 40
        // pixels wide centred on midX and spans the 40 pixel rows above topY's row: a centre at
        // pixel (250, 100) gives (230, 60) to (270, 100).
        const double midX = (mFrame[3]->start->coords().x() + mFrame[1]->end->coords().x()) / 2;
        const double topY = qMax(mFrame[0]->start->coords().y(), mFrame[2]->start->coords().y());
        const double cx = rect->axis(QCPAxis::atBottom)->coordToPixel(midX);
        const double ty = rect->axis(QCPAxis::atLeft)->coordToPixel(topY);
        placePixmap(mRotateHandle, cx - 20, ty - 40, cx + 20, ty);
    }
}
