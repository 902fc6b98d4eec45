#include "DrawingItem.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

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

constexpr double sixteenthsPerTurn = 5760;

// Whether the angle (1/16 degree) lies on the arc from start over span.
bool withinArc(double angle, double start, double span)
{
    if (span < 0) {
        start += span;
        span = -span;
    }
    if (span >= sixteenthsPerTurn)
        return true;
    double from = std::fmod(angle - start, sixteenthsPerTurn);
    if (from < 0)
        from += sixteenthsPerTurn;
    return from <= span;
}

QPointF arcPoint(const DrawingItem::Piece &arc, double sixteenths)
{
    const double a = sixteenths / 16 * M_PI / 180;
    return arc.p1 + QPointF(std::abs(arc.p2.x()) * std::cos(a), std::abs(arc.p2.y()) * std::sin(a));
}

// The box of what the arc draws: its ends and the points of its ellipse furthest along the
// axes that lie on it. A flattened curve is made of arcs of huge circles; their whole
// circles would make the drawing's frame and turning centre absurd.
QRectF arcBounds(const DrawingItem::Piece &arc)
{
    const double rx = std::abs(arc.p2.x());
    const double ry = std::abs(arc.p2.y());
    if (std::abs(arc.spanAngle) >= sixteenthsPerTurn)
        return QRectF(arc.p1.x() - rx, arc.p1.y() - ry, 2 * rx, 2 * ry);
    const QPointF a = arcPoint(arc, arc.startAngle);
    const QPointF b = arcPoint(arc, arc.startAngle + arc.spanAngle);
    double left = std::min(a.x(), b.x());
    double right = std::max(a.x(), b.x());
    double bottom = std::min(a.y(), b.y());
    double top = std::max(a.y(), b.y());
    for (int quarter = 0; quarter < 4; ++quarter) {
        if (!withinArc(quarter * sixteenthsPerTurn / 4, arc.startAngle, arc.spanAngle))
            continue;
        switch (quarter) {
        case 0: right = arc.p1.x() + rx; break;
        case 1: top = arc.p1.y() + ry; break;
        case 2: left = arc.p1.x() - rx; break;
        default: bottom = arc.p1.y() - ry; break;
        }
    }
    return QRectF(left, bottom, right - left, top - bottom);
}

QPointF turned(QPointF q, QPointF c, double cs, double sn)
{
    return QPointF(c.x() + (q.x() - c.x()) * cs - (q.y() - c.y()) * sn,
                   c.y() + (q.x() - c.x()) * sn + (q.y() - c.y()) * cs);
}


// Chords of the part of the ellipse arc (pixels: centre, signed half-axes along x and y;
// angles in 1/16 degree) that lies in the rectangle, within a tenth of a pixel of the arc.
// Only what is visible is cut into chords, so the count stays that of a line across the
// view however far the view is zoomed in.
void appendVisibleArc(QVector<QLineF> &lines, QPointF centre, QPointF axes, double start16,
                      double span16, const QRectF &clip)
{
    const double radius = std::max(std::abs(axes.x()), std::abs(axes.y()));
    if (!(radius >= 0.5) || !std::isfinite(radius) || !std::isfinite(centre.x()) || !std::isfinite(centre.y()))
        return;
    if (span16 < 0) {
        start16 += span16;
        span16 = -span16;
    }
    const double from = start16 / 16 * M_PI / 180;
    const double span = std::min(span16, sixteenthsPerTurn) / 16 * M_PI / 180;
    const QRectF box = QRectF(centre - QPointF(std::abs(axes.x()), std::abs(axes.y())),
                              centre + QPointF(std::abs(axes.x()), std::abs(axes.y())));
    if (!box.intersects(clip))
        return;

    // Where the ellipse crosses the rectangle's sides split the arc into stretches wholly
    // inside or wholly outside. At most two crossings a side: no allocation for each arc at
    // each paint.
    double cuts[10] = {0.0, span};
    int cutCount = 2;
    const auto cutAt = [&](double angle) {
        double a = std::fmod(angle - from, 2 * M_PI);
        if (a < 0)
            a += 2 * M_PI;
        if (!(a > 0 && a < span))
            return;
        // Kept in order as they come: 0 stays first and the span last.
        int i = cutCount++;
        for (; cuts[i - 1] > a; --i)
            cuts[i] = cuts[i - 1];
        cuts[i] = a;
    };
    for (double side : {clip.left(), clip.right()}) {
        const double c = (side - centre.x()) / axes.x();
        if (std::abs(c) <= 1) {
            cutAt(std::acos(c));
            cutAt(-std::acos(c));
        }
    }
    for (double side : {clip.top(), clip.bottom()}) {
        const double c = (side - centre.y()) / axes.y();
        if (std::abs(c) <= 1) {
            cutAt(std::asin(c));
            cutAt(M_PI - std::asin(c));
        }
    }

    const auto at = [&](double a) {
        return QPointF(centre.x() + axes.x() * std::cos(from + a), centre.y() + axes.y() * std::sin(from + a));
    };
    // The angle of a chord whose sagitta is a tenth of a pixel.
    const double step = 2 * std::acos(std::max(-1.0, 1 - 0.1 / radius));
    for (int i = 0; i + 1 < cutCount; ++i) {
        const double a = cuts[i];
        const double b = cuts[i + 1];
        if (b <= a || !clip.contains(at((a + b) / 2)))
            continue;
        const int chords = int(std::min(1e5, std::ceil((b - a) / step)));
        QPointF previous = at(a);
        for (int k = 1; k <= chords; ++k) {
            const QPointF next = at(k == chords ? b : a + (b - a) * k / chords);
            lines.append(QLineF(previous, next));
            previous = next;
        }
    }
}

} // namespace

double DrawingItem::squaredDistanceToSegment(QPointF p, QPointF a, QPointF b)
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
            const QRectF box = arcBounds(piece);
            x1 = box.left();
            x2 = box.right();
            y1 = box.top();
            y2 = box.bottom();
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
            // The angle the point's direction from the centre has on the ellipse, with the
            // pixels' y pointing down.
            const double sixteenths = (a > 0 && b > 0)
                ? std::atan2(-(pos.y() - p1.y()) / b, (pos.x() - p1.x()) / a) * 180 / M_PI * 16
                : 0.0;
            if (withinArc(sixteenths, piece.startAngle, piece.spanAngle)) {
                best = std::min(best, distanceToEllipse(pos, p1, a, b));
            } else {
                for (double end : {piece.startAngle, piece.startAngle + piece.spanAngle}) {
                    const QPointF q = arcPoint(piece, end);
                    best = std::min(best, std::hypot(pos.x() - x(q.x()), pos.y() - y(q.y())));
                }
            }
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

    // Everything as lines clipped to the view, so zooming far in never hands the painter
    // huge numbers: a drawing's arc zoomed in to micrometres is millions of pixels wide.
    QVector<QLineF> lines;
    lines.reserve(mPieces.size());
    for (const Piece &piece : qAsConst(mPieces)) {
        if (piece.kind == Piece::Line) {
            QPointF a(x(piece.p1.x()), y(piece.p1.y()));
            QPointF b(x(piece.p2.x()), y(piece.p2.y()));
            if (clipSegment(a, b, clip))
                lines.append(QLineF(a, b));
        } else {
            const QPointF centre(x(piece.p1.x()), y(piece.p1.y()));
            const QPointF axes(x(piece.p1.x() + std::abs(piece.p2.x())) - centre.x(),
                               y(piece.p1.y() + std::abs(piece.p2.y())) - centre.y());
            appendVisibleArc(lines, centre, axes, piece.startAngle, piece.spanAngle, clip);
        }
    }
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);
    painter->drawLines(lines);
}
