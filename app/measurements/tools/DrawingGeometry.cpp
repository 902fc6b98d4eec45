#include "DrawingGeometry.h"

#include "DrawingItem.h"
#include "QCPItemArc.h"

#include <qcustomplot.h>

#include <QtConcurrent>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <numeric>
#include <vector>

namespace {

constexpr double pi = 3.14159265358979323846;
constexpr double twoPi = 2 * pi;
// Up to so many elements a point is weighed against each of them.
constexpr int scanLimit = 16;
// Points weighed by one task of the thread pool.
constexpr int pointsPerChunk = 1024;

template<typename T>
bool sameBits(const QVector<T> &a, const QVector<T> &b)
{
    return a.size() == b.size()
        && (a.isEmpty() || a.constData() == b.constData()
            || std::memcmp(a.constData(), b.constData(), sizeof(T) * size_t(a.size())) == 0);
}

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
    changed();
}

void DrawingGeometry::addArc(QPointF centre, double radius, double start, double span)
{
    m_arcs.append({centre.x(), centre.y(), radius, start, span});
    changed();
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
    changed();
}

void DrawingGeometry::moveBy(double dx, double dy)
{
    changed();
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
    changed();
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

double DrawingGeometry::squaredDistance(const Line &l, double x, double y)
{
    const double px = x - l.ax;
    const double py = y - l.ay;
    const double t = std::clamp((px * l.dx + py * l.dy) * l.inverseLengthSquared, 0.0, 1.0);
    const double ex = px - t * l.dx;
    const double ey = py - t * l.dy;
    return ex * ex + ey * ey;
}

double DrawingGeometry::squaredDistance(const Arc &a, double x, double y)
{
    const double px = x - a.cx;
    const double py = y - a.cy;
    double along = std::fmod(std::atan2(py, px) - a.start, twoPi);
    if (along < 0)
        along += twoPi;
    if (along <= a.span) {
        const double radial = std::sqrt(px * px + py * py) - a.radius;
        return radial * radial;
    }
    // Off the arc's angles: the nearer end point.
    const double sx = a.radius * std::cos(a.start) - px;
    const double sy = a.radius * std::sin(a.start) - py;
    const double ex = a.radius * std::cos(a.start + a.span) - px;
    const double ey = a.radius * std::sin(a.start + a.span) - py;
    return std::min(sx * sx + sy * sy, ex * ex + ey * ey);
}

// A tree of bounding boxes over the elements, split at the median of the longer side, so
// it is balanced whatever the drawing. Its elements are copies in the order of the leaves,
// and each is weighed by the same function as in the plain scan: the smallest of the same
// numbers is the same number.
class DrawingGeometry::Index
{
public:
    Index(const QVector<Line> &lines, const QVector<Arc> &arcs)
    {
        std::vector<Entry> entries;
        entries.reserve(size_t(lines.size() + arcs.size()));
        for (int i = 0; i < lines.size(); ++i) {
            const Line &l = lines[i];
            add(&entries, Entry{std::min(l.ax, l.ax + l.dx), std::min(l.ay, l.ay + l.dy),
                                std::max(l.ax, l.ax + l.dx), std::max(l.ay, l.ay + l.dy), i});
        }
        for (int i = 0; i < arcs.size(); ++i)
            add(&entries, arcEntry(arcs[i], -1 - i));
        if (entries.empty())
            return;
        m_nodes.reserve(2 * entries.size() / leafSize + 1);
        m_lines.reserve(size_t(lines.size()));
        m_arcs.reserve(size_t(arcs.size()));
        build(entries.data(), entries.data() + entries.size(), lines, arcs);
    }

    // hint: an element in the order of the leaves (lines, then arcs), or -1.
    double squaredDistance(double x, double y, int *hint) const
    {
        double best = std::numeric_limits<double>::infinity();
        if (m_nodes.empty())
            return best;
        const int lines = int(m_lines.size());
        int nearest = -1;
        if (*hint >= 0 && *hint < lines + int(m_arcs.size())) {
            nearest = *hint;
            best = weigh(nearest, x, y);
        }
        const double reach = std::abs(x) + std::abs(y);
        const auto bound = [x, y, reach](const Node &n) {
            // The elements' own sums round: a box counts as nearer by far more than they can.
            const double slack = 1e-10 * (reach + n.scale);
            const double gx = std::max(0.0, std::max(n.x0 - x, x - n.x1) - slack);
            const double gy = std::max(0.0, std::max(n.y0 - y, y - n.y1) - slack);
            return gx * gx + gy * gy;
        };
        struct Pending
        {
            int node;
            double bound;
        };
        // Down the nearer child at once, the farther one left for later: at most one per
        // level waits, so the depth bounds the stack.
        Pending stack[80];
        int top = 0;
        int node = bound(m_nodes[0]) <= best ? 0 : -1;
        while (node >= 0) {
            const Node &n = m_nodes[size_t(node)];
            node = -1;
            if (n.right == 0) {
                for (int i = n.lineBegin; i < n.lineEnd; ++i) {
                    const double d = DrawingGeometry::squaredDistance(m_lines[size_t(i)], x, y);
                    nearest = d < best ? i : nearest;
                    best = std::min(best, d);
                }
                for (int i = n.arcBegin; i < n.arcEnd; ++i) {
                    const double d = DrawingGeometry::squaredDistance(m_arcs[size_t(i)], x, y);
                    nearest = d < best ? lines + i : nearest;
                    best = std::min(best, d);
                }
            } else {
                const int left = int(&n - m_nodes.data()) + 1;
                Pending closer{left, bound(m_nodes[size_t(left)])};
                Pending farther{n.right, bound(m_nodes[size_t(n.right)])};
                if (farther.bound < closer.bound)
                    std::swap(closer, farther);
                if (farther.bound <= best)
                    stack[top++] = farther;
                if (closer.bound <= best)
                    node = closer.node;
            }
            while (node < 0 && top > 0) {
                const Pending p = stack[--top];
                if (p.bound <= best)
                    node = p.node;
            }
        }
        *hint = nearest;
        return best;
    }

private:
    static constexpr int leafSize = 8;

    struct Entry
    {
        double x0, y0, x1, y1;
        int piece; // a line's index, or -1 - an arc's index
        double cx = 0, cy = 0;
        double extent = 0; // largest magnitude of what the element's sums are made of
    };
    struct Node
    {
        double x0, y0, x1, y1;
        double scale; // largest magnitude of a coordinate within
        int right; // 0 for a leaf; the left child follows its parent
        int lineBegin, lineEnd, arcBegin, arcEnd;
    };

    // The box of what an arc is weighed by: its ends and the points furthest along the axes
    // that lie within its angles, as squaredDistance() takes them. A flattened curve is made
    // of short arcs of huge circles; their whole circles would box far more than the arcs
    // and leave the tree nothing to pass over.
    static Entry arcEntry(const Arc &a, int piece)
    {
        const double r = std::abs(a.radius);
        Entry e{a.cx - r, a.cy - r, a.cx + r, a.cy + r, piece};
        // The rounding of the arc's sums grows with its circle, not with its box.
        e.extent = std::max(std::abs(a.cx), std::abs(a.cy)) + r;
        if (a.radius < 0 || !(a.span < twoPi))
            return e;
        const double sx = a.cx + a.radius * std::cos(a.start);
        const double sy = a.cy + a.radius * std::sin(a.start);
        const double ex = a.cx + a.radius * std::cos(a.start + a.span);
        const double ey = a.cy + a.radius * std::sin(a.start + a.span);
        Entry box{std::min(sx, ex), std::min(sy, ey), std::max(sx, ex), std::max(sy, ey), piece};
        box.extent = e.extent;
        for (int quarter = 0; quarter < 4; ++quarter) {
            double along = std::fmod(quarter * pi / 2 - a.start, twoPi);
            if (along < 0)
                along += twoPi;
            if (along > a.span)
                continue;
            switch (quarter) {
            case 0: box.x1 = e.x1; break;
            case 1: box.y1 = e.y1; break;
            case 2: box.x0 = e.x0; break;
            default: box.y0 = e.y0; break;
            }
        }
        return box;
    }

    // An element reaching beyond the finite numbers is at no finite distance from any
    // point (its sums give infinity or NaN, which the smallest passes over): left out.
    static void add(std::vector<Entry> *entries, Entry e)
    {
        if (!std::isfinite(e.x0) || !std::isfinite(e.y0) || !std::isfinite(e.x1) || !std::isfinite(e.y1))
            return;
        e.cx = e.x0 / 2 + e.x1 / 2;
        e.cy = e.y0 / 2 + e.y1 / 2;
        entries->push_back(e);
    }

    int build(Entry *begin, Entry *end, const QVector<Line> &lines, const QVector<Arc> &arcs)
    {
        const int self = int(m_nodes.size());
        Node box{begin->x0, begin->y0, begin->x1, begin->y1, 0, 0, 0, 0, 0, 0};
        m_nodes.push_back(box);
        double cx0 = begin->cx, cx1 = begin->cx, cy0 = begin->cy, cy1 = begin->cy;
        for (const Entry *e = begin; e != end; ++e) {
            box.x0 = std::min(box.x0, e->x0);
            box.y0 = std::min(box.y0, e->y0);
            box.x1 = std::max(box.x1, e->x1);
            box.y1 = std::max(box.y1, e->y1);
            cx0 = std::min(cx0, e->cx);
            cx1 = std::max(cx1, e->cx);
            cy0 = std::min(cy0, e->cy);
            cy1 = std::max(cy1, e->cy);
        }
        box.scale = std::max({std::abs(box.x0), std::abs(box.y0), std::abs(box.x1), std::abs(box.y1)});
        for (const Entry *e = begin; e != end; ++e)
            box.scale = std::max(box.scale, e->extent);
        if (end - begin <= leafSize) {
            box.lineBegin = int(m_lines.size());
            box.arcBegin = int(m_arcs.size());
            for (const Entry *e = begin; e != end; ++e) {
                if (e->piece >= 0)
                    m_lines.push_back(lines[e->piece]);
                else
                    m_arcs.push_back(arcs[-1 - e->piece]);
            }
            box.lineEnd = int(m_lines.size());
            box.arcEnd = int(m_arcs.size());
            m_nodes[size_t(self)] = box;
            return self;
        }
        Entry *middle = begin + (end - begin) / 2;
        if (cx1 - cx0 >= cy1 - cy0)
            std::nth_element(begin, middle, end, [](const Entry &a, const Entry &b) { return a.cx < b.cx; });
        else
            std::nth_element(begin, middle, end, [](const Entry &a, const Entry &b) { return a.cy < b.cy; });
        build(begin, middle, lines, arcs);
        box.right = build(middle, end, lines, arcs);
        m_nodes[size_t(self)] = box;
        return self;
    }

    double weigh(int element, double x, double y) const
    {
        const int lines = int(m_lines.size());
        return element < lines ? DrawingGeometry::squaredDistance(m_lines[size_t(element)], x, y)
                               : DrawingGeometry::squaredDistance(m_arcs[size_t(element - lines)], x, y);
    }

    std::vector<Node> m_nodes;
    std::vector<Line> m_lines;
    std::vector<Arc> m_arcs;
};

const DrawingGeometry::Index *DrawingGeometry::index() const
{
    if (!m_index)
        m_index = std::make_shared<const Index>(m_lines, m_arcs);
    return m_index.get();
}

void DrawingGeometry::prepare() const
{
    if (size() > scanLimit)
        index();
}

double DrawingGeometry::squaredDistance(double x, double y) const
{
    int hint = -1;
    return squaredDistance(x, y, &hint);
}

double DrawingGeometry::squaredDistance(double x, double y, int *hint) const
{
    if (isEmpty())
        return noDrawing;
    // A few elements are weighed faster than looked up, and a point at no finite place
    // has no box to compare.
    if (size() <= scanLimit || !std::isfinite(x) || !std::isfinite(y))
        return scannedSquaredDistance(x, y);
    return index()->squaredDistance(x, y, hint);
}

double DrawingGeometry::scannedSquaredDistance(double x, double y) const
{
    if (isEmpty())
        return noDrawing;
    double best = std::numeric_limits<double>::infinity();
    for (const Line &l : m_lines)
        best = std::min(best, squaredDistance(l, x, y));
    for (const Arc &a : m_arcs)
        best = std::min(best, squaredDistance(a, x, y));
    return best;
}

double DrawingGeometry::totalDistance(const QVector<QPointF> &points) const
{
    double sum = 0;
    for (const QPointF &p : points)
        sum += squaredDistance(p.x(), p.y());
    return sum;
}

QVector<double> DrawingGeometry::squaredDistances(const QVector<double> &xs, const QVector<double> &ys) const
{
    const int n = std::min(xs.size(), ys.size());
    QVector<double> result(n);
    prepare();
    // Plain pointers: shared storage read from several threads must not detach.
    const double *x = xs.constData();
    const double *y = ys.constData();
    double *d = result.data();
    const auto weigh = [&](int chunk) {
        int hint = -1;
        const int end = std::min(n, (chunk + 1) * pointsPerChunk);
        for (int i = chunk * pointsPerChunk; i < end; ++i)
            d[i] = squaredDistance(x[i], y[i], &hint);
    };
    const int chunks = (n + pointsPerChunk - 1) / pointsPerChunk;
    if (chunks <= 1 || size() <= scanLimit) {
        for (int c = 0; c < chunks; ++c)
            weigh(c);
    } else {
        std::vector<int> order(static_cast<size_t>(chunks));
        std::iota(order.begin(), order.end(), 0);
        QtConcurrent::blockingMap(order, weigh);
    }
    return result;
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

bool DrawingGeometry::operator==(const DrawingGeometry &other) const
{
    return sameBits(m_lines, other.m_lines) && sameBits(m_arcs, other.m_arcs);
}
