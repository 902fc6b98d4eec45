#include "DrawingItem.h"

#include <QDebug>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Plot coordinates to pixels along one axis: a straight map on a linear axis, so the
// pieces need no call per point.
class AxisMap
{
public:
    explicit AxisMap(const QCPAxis *axis)
        : mAxis(axis)
        , mLinear(axis->scaleType() == QCPAxis::stLinear)
    {
        if (mLinear) {
            mOffset = axis->coordToPixel(0);
            mFactor = axis->coordToPixel(1) - mOffset;
        }
    }
    double operator()(double coord) const
    {
        return mLinear ? mOffset + mFactor * coord : mAxis->coordToPixel(coord);
    }

private:
    const QCPAxis *mAxis;
    bool mLinear;
    double mOffset = 0;
    double mFactor = 1;
};

// The part of the segment inside the rectangle (Liang-Barsky); false when none is.
bool clipSegment(QPointF &a, QPointF &b, const QRectF &rect)
{
    const double dx = b.x() - a.x();
    const double dy = b.y() - a.y();
    double t0 = 0;
    double t1 = 1;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {a.x() - rect.left(), rect.right() - a.x(), a.y() - rect.top(), rect.bottom() - a.y()};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0) {
            if (q[i] < 0)
                return false;
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
        if (t0 > t1)
            return false;
    }
    const QPointF start = a;
    a = QPointF(start.x() + t0 * dx, start.y() + t0 * dy);
    b = QPointF(start.x() + t1 * dx, start.y() + t1 * dy);
    return true;
}

double squaredDistanceToSegment(QPointF p, QPointF a, QPointF b)
{
    const double dx = b.x() - a.x();
    const double dy = b.y() - a.y();
    const double px = p.x() - a.x();
    const double py = p.y() - a.y();
    const double lengthSquared = dx * dx + dy * dy;
    const double t = lengthSquared > 0 ? std::clamp((px * dx + py * dy) / lengthSquared, 0.0, 1.0) : 0.0;
    const double ex = px - t * dx;
    const double ey = py - t * dy;
    return ex * ex + ey * ey;
}

// Distance to the ellipse along the ray from its centre, as the arc item measures it.
double distanceToEllipse(QPointF p, QPointF centre, double a, double b)
{
    const double x = p.x() - centre.x();
    const double y = p.y() - centre.y();
    if (x == 0 && y == 0)
        return std::min(a, b);
    const double q = x * x / (a * a) + y * y / (b * b);
    return std::abs(1 / std::sqrt(q) - 1) * std::sqrt(x * x + y * y);
}

QPointF turned(QPointF q, QPointF c, double cs, double sn)
{
    return QPointF(c.x() + (q.x() - c.x()) * cs - (q.y() - c.y()) * sn,
                   c.y() + (q.x() - c.x()) * sn + (q.y() - c.y()) * cs);
}

} // namespace

DrawingItem::DrawingItem(QCustomPlot *parentPlot)
    : QCPAbstractItem(parentPlot)
    , mKeyAxis(parentPlot->xAxis)
    , mValueAxis(parentPlot->yAxis)
{
}

void DrawingItem::setPieces(QVector<Piece> pieces)
{
    mPieces = std::move(pieces);
    mBoundsValid = false;
}

QRectF DrawingItem::bounds() const
{
    if (mBoundsValid)
        return mBounds;
    double left = std::numeric_limits<double>::infinity();
    double right = -left;
    double bottom = left;
    double top = -left;
    for (const Piece &piece : mPieces) {
        double x1, x2, y1, y2;
        if (piece.kind == Piece::Line) {
            x1 = std::min(piece.p1.x(), piece.p2.x());
            x2 = std::max(piece.p1.x(), piece.p2.x());
            y1 = std::min(piece.p1.y(), piece.p2.y());
            y2 = std::max(piece.p1.y(), piece.p2.y());
        } else {
            const double rx = std::abs(piece.p2.x());
            const double ry = std::abs(piece.p2.y());
            x1 = piece.p1.x() - rx;
            x2 = piece.p1.x() + rx;
            y1 = piece.p1.y() - ry;
            y2 = piece.p1.y() + ry;
        }
        left = std::min(left, x1);
        right = std::max(right, x2);
        bottom = std::min(bottom, y1);
        top = std::max(top, y2);
    }
    mBounds = mPieces.isEmpty() ? QRectF() : QRectF(left, bottom, right - left, top - bottom);
    mBoundsValid = true;
    return mBounds;
}

void DrawingItem::moveBy(double dx, double dy)
{
    const QPointF d(dx, dy);
    for (Piece &piece : mPieces) {
        piece.p1 += d;
        if (piece.kind == Piece::Line)
            piece.p2 += d;
    }
    if (mBoundsValid)
        mBounds.translate(d);
}

void DrawingItem::rotateBy(double angle, QPointF origin)
{
    const double cs = std::cos(angle);
    const double sn = std::sin(angle);
    const double sixteenths = angle * 180 / M_PI * 16;
    for (Piece &piece : mPieces) {
        piece.p1 = turned(piece.p1, origin, cs, sn);
        if (piece.kind == Piece::Line)
            piece.p2 = turned(piece.p2, origin, cs, sn);
        else
            piece.startAngle = std::fmod(std::fmod(piece.startAngle + sixteenths, 5760) + 5760, 5760);
    }
    mBoundsValid = false;
}

double DrawingItem::selectTest(const QPointF &pos, bool onlySelectable, QVariant *details) const
{
    Q_UNUSED(details)
    if ((onlySelectable && !mSelectable) || mPieces.isEmpty() || !mKeyAxis || !mValueAxis)
        return -1;
    const AxisMap x(mKeyAxis);
    const AxisMap y(mValueAxis);
    double best = std::numeric_limits<double>::infinity();
    for (const Piece &piece : mPieces) {
        const QPointF p1(x(piece.p1.x()), y(piece.p1.y()));
        if (piece.kind == Piece::Line) {
            const QPointF p2(x(piece.p2.x()), y(piece.p2.y()));
            best = std::min(best, std::sqrt(squaredDistanceToSegment(pos, p1, p2)));
        } else {
            const double a = std::abs(x(piece.p1.x() + piece.p2.x()) - p1.x());
            const double b = std::abs(y(piece.p1.y() + piece.p2.y()) - p1.y());
            best = std::min(best, distanceToEllipse(pos, p1, a, b));
        }
    }
    return best;
}

void DrawingItem::draw(QCPPainter *painter)
{
    if (mPieces.isEmpty() || !mKeyAxis || !mValueAxis)
        return;
    const QPen pen = mainPen();
    const double margin = std::max(1.0, pen.widthF());
    const QRectF clip = QRectF(clipRect()).adjusted(-margin, -margin, margin, margin);
    const AxisMap x(mKeyAxis);
    const AxisMap y(mValueAxis);

    // Lines clipped to the view, so zooming far in never hands the painter huge numbers.
    QVector<QLineF> lines;
    lines.reserve(mPieces.size());
    for (const Piece &piece : qAsConst(mPieces)) {
        if (piece.kind != Piece::Line)
            continue;
        QPointF a(x(piece.p1.x()), y(piece.p1.y()));
        QPointF b(x(piece.p2.x()), y(piece.p2.y()));
        if (clipSegment(a, b, clip))
            lines.append(QLineF(a, b));
    }
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);
    painter->drawLines(lines);

    for (const Piece &piece : qAsConst(mPieces)) {
        if (piece.kind != Piece::Arc)
            continue;
        const QPointF p1(x(piece.p1.x() - piece.p2.x()), y(piece.p1.y() + piece.p2.y()));
        const QPointF p2(x(piece.p1.x() + piece.p2.x()), y(piece.p1.y() - piece.p2.y()));
        if (p1.toPoint() == p2.toPoint())
            continue;
        const QRectF rect = QRectF(p1, p2).normalized();
        if (!rect.intersects(clip))
            continue;
        try {
            // As drawArc does, but with the angles unrounded: a sixteenth of a degree is many
            // pixels on a large arc zoomed in.
            QPainterPath path;
            path.arcMoveTo(rect, piece.startAngle / 16);
            path.arcTo(rect, piece.startAngle / 16, piece.spanAngle / 16);
            painter->strokePath(path, pen);
        } catch (...) {
            qDebug() << "DrawingItem::draw: an arc too large for memory is left out";
        }
    }
}
