/*
 * Draws an elliptic arc inside the pixel rectangle spanned by its two positions, and hit-tests
 * against the outline of the whole ellipse. A visibly filled ellipse also counts as hit anywhere
 * inside it.
 */
#include "QCPItemArc.h"

#include <QDebug>
#include <QtMath>

QCPItemArc::QCPItemArc(QCustomPlot *parentPlot)
    : QCPAbstractItem(parentPlot)
    , topLeft(createPosition(QStringLiteral("topLeft")))
    , bottomRight(createPosition(QStringLiteral("bottomRight")))
{
    // The defaults span a 1 by 1 rectangle in plot coordinates, so a fresh item is a unit circle's
    // full arc.
    topLeft->setCoords(0, 1);
    bottomRight->setCoords(1, 0);
}

double QCPItemArc::selectTest(const QPointF &pos, bool onlySelectable, QVariant *details) const
{
    Q_UNUSED(details)
    if (onlySelectable && !mSelectable)
        return -1;

    const QPointF p1 = topLeft->pixelPosition();
    const QPointF p2 = bottomRight->pixelPosition();
    const QPointF centre = (p1 + p2) / 2;
    const double a = qAbs(p1.x() - p2.x()) / 2;
    const double b = qAbs(p1.y() - p2.y()) / 2;
    const double x = pos.x() - centre.x();
    const double y = pos.y() - centre.y();
    // Normalised ellipse equation: below 1 inside, 1 on the outline, above 1 outside. For example,
    // a=10, b=5 and a point 10 px right of centre gives q=1.
    const double q = x * x / (a * a) + y * y / (b * b);

    // Distance to the ellipse along the ray from the centre. At the centre itself
    // the ray has no direction: the nearest outline point is a half-axis away.
    const double result = (x == 0 && y == 0) ? qMin(a, b)
                                             : qAbs(1 / qSqrt(q) - 1) * qSqrt(x * x + y * y);

    // A point inside a visible fill reports a distance just under the tolerance, so it still
    // counts as a hit, while an outline that is truly closer ranks nearer.
    const double tolerance = mParentPlot->selectionTolerance() * 0.99;
    if (result > tolerance && mBrush.style() != Qt::NoBrush && mBrush.color().alpha() != 0
        && q <= 1)
        return tolerance;
    return result;
}

void QCPItemArc::draw(QCPPainter *painter)
{
    const QPointF p1 = topLeft->pixelPosition();
    const QPointF p2 = bottomRight->pixelPosition();
    // Rounded pixel corners that coincide make a zero-size rectangle, so nothing is painted.
    if (p1.toPoint() == p2.toPoint())
        return;

    const QRectF arcRect = QRectF(p1, p2).normalized();
    // The clip is widened by the pen width, so a thick outline whose rectangle lies just outside
    // the view is still drawn. Arcs wholly off view are skipped.
    const int margin = int(mainPen().widthF());
    const QRect clip = clipRect().adjusted(-margin, -margin, margin, margin);
    if (!arcRect.intersects(clip))
        return;

    // If painting throws, the item is hidden, so later replots do not try again.
    try {
        painter->setPen(mainPen());
        painter->setBrush(mainBrush());
        painter->drawArc(arcRect, startAngle, spanAngle);
    } catch (...) {
        qDebug() << "virtual void QCPItemArc::draw(QCPPainter*)"
                 << "Item too large for memory, setting invisible";
        setVisible(false);
    }
}
