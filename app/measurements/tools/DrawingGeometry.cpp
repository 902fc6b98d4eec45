#include "DrawingGeometry.h"

#include "DrawingItem.h"
#include "QCPItemArc.h"

#include <qcustomplot.h>

#include <algorithm>
#include <cmath>

namespace {

constexpr double pi = 3.14159265358979323846;
constexpr double twoPi = 2 * pi;

} // namespace

DrawingGeometry::Line DrawingGeometry::makeLine(QPointF start, QPointF end)
{
    const double dx = end.x() - start.x();
    const double dy = end.y() - start.y();
    const double lengthSquared = dx * dx + dy * dy;
    return {start.x(), start.y(), dx, dy, lengthSquared > 0 ? 1 / lengthSquared : 0};
}

void DrawingGeometry::addLine(QPointF start, QPointF end)
{
    m_lines.append(makeLine(start, end));
}

void DrawingGeometry::addArc(QPointF centre, double radius, double start, double span)
{
    m_arcs.append({centre.x(), centre.y(), radius, start, span});
}

void DrawingGeometry::addItems(const QVector<QCPAbstractItem *> &items)
{
    const double sixteenth = pi / 180 / 16;
    for (QCPAbstractItem *item : items) {
        if (auto *drawing = qobject_cast<DrawingItem *>(item)) {
            for (const DrawingItem::Piece &piece : drawing->pieces()) {
                if (piece.kind == DrawingItem::Piece::Line)
                    addLine(piece.p1, piece.p2);
                else
                    addArc(piece.p1, (std::abs(piece.p2.x()) + std::abs(piece.p2.y())) / 2,
                           piece.startAngle * sixteenth, piece.spanAngle * sixteenth);
            }
        } else if (auto *line = qobject_cast<QCPItemLine *>(item)) {
            addLine(line->start->coords(), line->end->coords());
        } else if (auto *arc = qobject_cast<QCPItemArc *>(item)) {
            const QPointF a = arc->topLeft->coords();
            const QPointF b = arc->bottomRight->coords();
            const double radius = (std::abs(a.x() - b.x()) / 2 + std::abs(a.y() - b.y()) / 2) / 2;
            addArc((a + b) / 2, radius, arc->startAngle * sixteenth, arc->spanAngle * sixteenth);
        }
    }
}

void DrawingGeometry::add(const DrawingGeometry &other)
{
    m_lines += other.m_lines;
    m_arcs += other.m_arcs;
}

void DrawingGeometry::moveBy(double dx, double dy)
{
    for (Line &l : m_lines) {
        l.ax += dx;
        l.ay += dy;
    }
    for (Arc &a : m_arcs) {
        a.cx += dx;
        a.cy += dy;
    }
}

void DrawingGeometry::rotateBy(double angle, QPointF origin)
{
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    auto turn = [&](double &x, double &y) {
        const double rx = x - origin.x();
        const double ry = y - origin.y();
        x = origin.x() + rx * c - ry * s;
        y = origin.y() + rx * s + ry * c;
    };
    for (Line &l : m_lines) {
        turn(l.ax, l.ay);
        const double dx = l.dx * c - l.dy * s;
        l.dy = l.dx * s + l.dy * c;
        l.dx = dx;
    }
    for (Arc &a : m_arcs) {
        turn(a.cx, a.cy);
        a.start += angle;
    }
}

double DrawingGeometry::squaredDistance(double x, double y) const
{
    if (isEmpty())
        return noDrawing;
    double best = std::numeric_limits<double>::infinity();
    for (const Line &l : m_lines) {
        const double px = x - l.ax;
        const double py = y - l.ay;
        const double t = std::clamp((px * l.dx + py * l.dy) * l.inverseLengthSquared, 0.0, 1.0);
        const double ex = px - t * l.dx;
        const double ey = py - t * l.dy;
        best = std::min(best, ex * ex + ey * ey);
    }
    for (const Arc &a : m_arcs) {
        const double px = x - a.cx;
        const double py = y - a.cy;
        double along = std::fmod(std::atan2(py, px) - a.start, twoPi);
        if (along < 0)
            along += twoPi;
        double d;
        if (along <= a.span) {
            const double radial = std::sqrt(px * px + py * py) - a.radius;
            d = radial * radial;
        } else {
            // Off the arc's angles: the nearer end point.
            const double sx = a.radius * std::cos(a.start) - px;
            const double sy = a.radius * std::sin(a.start) - py;
            const double ex = a.radius * std::cos(a.start + a.span) - px;
            const double ey = a.radius * std::sin(a.start + a.span) - py;
            d = std::min(sx * sx + sy * sy, ex * ex + ey * ey);
        }
        best = std::min(best, d);
    }
    return best;
}

double DrawingGeometry::totalDistance(const QVector<QPointF> &points) const
{
    double sum = 0;
    for (const QPointF &p : points)
        sum += squaredDistance(p.x(), p.y());
    return sum;
}

QVector<QPointF> DrawingGeometry::vertices() const
{
    QVector<QPointF> result;
    for (const Line &l : m_lines)
        result << QPointF(l.ax, l.ay) << QPointF(l.ax + l.dx, l.ay + l.dy);
    for (const Arc &a : m_arcs)
        result << QPointF(a.cx + a.radius * std::cos(a.start), a.cy + a.radius * std::sin(a.start))
               << QPointF(a.cx + a.radius * std::cos(a.start + a.span), a.cy + a.radius * std::sin(a.start + a.span));
    return result;
}
