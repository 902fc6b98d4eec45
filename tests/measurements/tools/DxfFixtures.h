#pragma once

// The drawings of tests/measurements/tools/dxf, written by an independent DXF library,
// with the geometry a CAD program shows of each as that library works it out: lines,
// conic arcs and NURBS curves in millimetres. Measures how far the pieces a reader made
// lie from that geometry, both ways: every point of the true curves from the nearest
// piece, and every point of the pieces from the nearest true curve.

#include "DrawingItem.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QVector>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace DxfFixtures {

inline QString path(const QString &name)
{
    return QStringLiteral(DXF_FIXTURES_DIR "/") + name;
}

constexpr double pi = 3.14159265358979323846;
// Lines and circles are shown exactly; ellipses, splines and circles seen at a slant
// within a tenth of a micrometre.
constexpr double exactTolerance = 1e-6;
constexpr double curveTolerance = 1e-4;

inline QPointF pointOf(const QJsonValue &v)
{
    const QJsonArray a = v.toArray();
    return QPointF(a.at(0).toDouble(), a.at(1).toDouble());
}

inline double distanceToSegment(QPointF p, QPointF a, QPointF b)
{
    const QPointF d = b - a;
    const double l2 = d.x() * d.x() + d.y() * d.y();
    const double t = l2 > 0 ? std::clamp(((p.x() - a.x()) * d.x() + (p.y() - a.y()) * d.y()) / l2, 0.0, 1.0) : 0.0;
    return std::hypot(p.x() - a.x() - t * d.x(), p.y() - a.y() - t * d.y());
}

// One curve of the true drawing.
struct Curve
{
    enum Kind { Line, Conic, Spline } kind = Line;
    QPointF a, b; // line
    QPointF c, u, v; // conic: c + u cos t + v sin t
    double t0 = 0, t1 = 0;
    int degree = 0; // spline
    std::vector<double> knots;
    std::vector<QPointF> points;
    std::vector<double> weights;
    // Points the writing library worked out itself, with their parameters.
    QVector<QPair<double, QPointF>> check;
    // Dense points along it, for the search of the nearest point.
    QVector<double> params;
    QVector<QPointF> dense;
    // No two neighbours of the dense points further apart.
    double gap = 0;
    QRectF box;

    // A line, or a circle seen square on: shown exactly.
    bool exact() const
    {
        if (kind == Line)
            return true;
        if (kind != Conic)
            return false;
        const double uu = u.x() * u.x() + u.y() * u.y();
        const double vv = v.x() * v.x() + v.y() * v.y();
        const double uv = u.x() * v.x() + u.y() * v.y();
        return std::abs(uu - vv) <= 1e-12 * uu && std::abs(uv) <= 1e-12 * uu;
    }
    // In millimetres.
    double tolerance() const { return exact() ? exactTolerance : curveTolerance; }

    double from() const { return kind == Spline ? knots[size_t(degree)] : t0; }
    double to() const { return kind == Spline ? knots[points.size()] : t1; }

    // B-spline basis by its recursive definition (Cox and de Boor).
    double basis(int i, int p, double t) const
    {
        if (p == 0)
            return knots[size_t(i)] <= t && t < knots[size_t(i) + 1] ? 1 : 0;
        double r = 0;
        const double d1 = knots[size_t(i + p)] - knots[size_t(i)];
        const double d2 = knots[size_t(i + p + 1)] - knots[size_t(i + 1)];
        if (d1 > 0)
            r += (t - knots[size_t(i)]) / d1 * basis(i, p - 1, t);
        if (d2 > 0)
            r += (knots[size_t(i + p + 1)] - t) / d2 * basis(i + 1, p - 1, t);
        return r;
    }

    QPointF at(double t) const
    {
        switch (kind) {
        case Line:
            return a + (b - a) * t;
        case Conic:
            return c + u * std::cos(t) + v * std::sin(t);
        case Spline:
            break;
        }
        // The spans are half open: the end is taken from just before it.
        t = std::min(t, std::nextafter(to(), from()));
        double x = 0, y = 0, w = 0;
        for (size_t i = 0; i < points.size(); ++i) {
            const double n = basis(int(i), degree, t) * (weights.empty() ? 1.0 : weights[i]);
            x += n * points[i].x();
            y += n * points[i].y();
            w += n;
        }
        return QPointF(x / w, y / w);
    }

    // Parameters spread along it: evenly per knot span for a spline.
    QVector<double> spread(int perStretch) const
    {
        QVector<double> ts;
        if (kind == Line) {
            for (int i = 0; i <= perStretch; ++i)
                ts << double(i) / perStretch;
            return ts;
        }
        if (kind == Conic) {
            for (int i = 0; i <= perStretch; ++i)
                ts << t0 + (t1 - t0) * i / perStretch;
            return ts;
        }
        for (int k = degree; k < int(points.size()); ++k) {
            const double lo = knots[size_t(k)];
            const double hi = knots[size_t(k) + 1];
            if (!(lo < hi))
                continue;
            // Where two spans meet, once: the neighbours of a point are then on either side.
            for (int i = ts.isEmpty() ? 0 : 1; i <= perStretch; ++i)
                ts << lo + (hi - lo) * i / perStretch;
        }
        return ts;
    }

    void prepare()
    {
        const QVector<double> even = spread(kind == Line ? 1 : kind == Conic ? 4096 : 512);
        QVector<QPointF> points;
        for (double t : even)
            points << at(t);
        double left = qInf(), right = -qInf(), top = qInf(), bottom = -qInf();
        for (const QPointF &p : qAsConst(points)) {
            left = std::min(left, p.x());
            right = std::max(right, p.x());
            top = std::min(top, p.y());
            bottom = std::max(bottom, p.y());
        }
        box = QRectF(QPointF(left, top), QPointF(right, bottom));
        // Where the parameter runs on fast (a rational curve may cross most of its length
        // in a little of it), more points: none further from the next than a thousandth of
        // the curve's size, so that the nearest point lies between the neighbours of the
        // nearest dense one.
        gap = 1e-3 * std::hypot(box.width(), box.height());
        params.clear();
        dense.clear();
        for (int i = 0; i < even.size(); ++i) {
            if (i > 0)
                fill(even[i - 1], points[i - 1], even[i], points[i], gap, 30);
            params << even[i];
            dense << points[i];
        }
    }

    // The points between two, while they stand further apart than the gap.
    void fill(double t0, QPointF p0, double t1, QPointF p1, double gap, int depth)
    {
        if (depth == 0 || std::hypot(p1.x() - p0.x(), p1.y() - p0.y()) <= gap)
            return;
        const double tm = (t0 + t1) / 2;
        const QPointF pm = at(tm);
        fill(t0, p0, tm, pm, gap, depth - 1);
        params << tm;
        dense << pm;
        fill(tm, pm, t1, p1, gap, depth - 1);
    }

    // Lower bound of the distance from q: to the box around the dense points, less what a
    // curve may bulge beyond them.
    double boxDistance(QPointF q) const
    {
        const double dx = std::max({0.0, box.left() - q.x(), q.x() - box.right()});
        const double dy = std::max({0.0, box.top() - q.y(), q.y() - box.bottom()});
        return std::hypot(dx, dy) - 1e-3;
    }

    double distance(QPointF q) const
    {
        if (kind == Line)
            return distanceToSegment(q, a, b);
        // The nearest dense point; where the curve passes near itself, the nearest on each
        // of its passes (the nearest point of the curve lies within half a gap of a dense
        // one), each refined between its neighbours.
        QVector<double> squares(dense.size());
        double nearest = qInf();
        for (int i = 0; i < dense.size(); ++i) {
            const double dx = q.x() - dense[i].x();
            const double dy = q.y() - dense[i].y();
            squares[i] = dx * dx + dy * dy;
            nearest = std::min(nearest, squares[i]);
        }
        nearest = std::sqrt(nearest);
        const double within = (nearest + gap) * (nearest + gap);
        double result = nearest;
        for (int i = 0; i < dense.size(); ++i) {
            const bool lowest = (i == 0 || squares[i] <= squares[i - 1])
                && (i + 1 == dense.size() || squares[i] <= squares[i + 1]);
            if (lowest && squares[i] <= within)
                result = std::min(result, refined(q, i));
        }
        return result;
    }

    // Golden-section search for the nearest point between the neighbours of dense point i.
    double refined(QPointF q, int i) const
    {
        double lo = params[std::max(0, i - 1)];
        double hi = params[std::min(dense.size() - 1, i + 1)];
        const auto f = [&](double t) {
            const QPointF p = at(t);
            return std::hypot(q.x() - p.x(), q.y() - p.y());
        };
        const double golden = (std::sqrt(5.0) - 1) / 2;
        double x1 = hi - golden * (hi - lo), x2 = lo + golden * (hi - lo);
        double f1 = f(x1), f2 = f(x2);
        for (int k = 0; k < 80 && hi - lo > 0; ++k) {
            if (f1 < f2) {
                hi = x2;
                x2 = x1;
                f2 = f1;
                x1 = hi - golden * (hi - lo);
                f1 = f(x1);
            } else {
                lo = x1;
                x1 = x2;
                f1 = f2;
                x2 = lo + golden * (hi - lo);
                f2 = f(x2);
            }
        }
        return std::min(f1, f2);
    }
};

// The curves of the reference beside a fixture; empty, with the reason, when it cannot
// be read or does not agree with the points its writer worked out.
inline QVector<Curve> readReference(const QString &name, QString *problem)
{
    QFile file(path(name));
    if (!file.open(QIODevice::ReadOnly)) {
        *problem = QStringLiteral("no reference ") + name;
        return {};
    }
    const QJsonArray curves = QJsonDocument::fromJson(file.readAll()).object().value("curves").toArray();
    QVector<Curve> result;
    for (const QJsonValue &value : curves) {
        const QJsonObject o = value.toObject();
        Curve curve;
        const QString kind = o.value("kind").toString();
        if (kind == "line") {
            curve.kind = Curve::Line;
            curve.a = pointOf(o.value("a"));
            curve.b = pointOf(o.value("b"));
        } else if (kind == "conic") {
            curve.kind = Curve::Conic;
            curve.c = pointOf(o.value("c"));
            curve.u = pointOf(o.value("u"));
            curve.v = pointOf(o.value("v"));
            curve.t0 = o.value("t0").toDouble();
            curve.t1 = o.value("t1").toDouble();
        } else {
            curve.kind = Curve::Spline;
            curve.degree = o.value("degree").toInt();
            for (const QJsonValue &k : o.value("knots").toArray())
                curve.knots.push_back(k.toDouble());
            for (const QJsonValue &p : o.value("points").toArray())
                curve.points.push_back(pointOf(p));
            for (const QJsonValue &w : o.value("weights").toArray())
                curve.weights.push_back(w.toDouble());
        }
        for (const QJsonValue &c : o.value("check").toArray()) {
            const QJsonArray a = c.toArray();
            curve.check.append({a.at(0).toDouble(), QPointF(a.at(1).toDouble(), a.at(2).toDouble())});
        }
        for (const auto &c : qAsConst(curve.check)) {
            const QPointF p = curve.at(c.first);
            const double size = 1 + std::hypot(c.second.x(), c.second.y());
            if (!(std::hypot(p.x() - c.second.x(), p.y() - c.second.y()) <= 1e-9 * size)) {
                *problem = QStringLiteral("%1: curve %2 is not where its writer has it").arg(name).arg(result.size());
                return {};
            }
        }
        curve.prepare();
        result.append(curve);
    }
    return result;
}

using Piece = DrawingItem::Piece;

inline double distanceToPiece(QPointF q, const Piece &piece)
{
    if (piece.kind == Piece::Line)
        return distanceToSegment(q, piece.p1, piece.p2);
    const double r = piece.p2.x();
    const double start = piece.startAngle / 16 * pi / 180;
    const double span = piece.spanAngle / 16 * pi / 180;
    const QPointF d = q - piece.p1;
    double along = std::fmod(std::atan2(d.y(), d.x()) - start, 2 * pi);
    if (along < 0)
        along += 2 * pi;
    if (along <= span)
        return std::abs(std::hypot(d.x(), d.y()) - r);
    const QPointF s = piece.p1 + QPointF(std::cos(start), std::sin(start)) * r;
    const QPointF e = piece.p1 + QPointF(std::cos(start + span), std::sin(start + span)) * r;
    return std::min(std::hypot(q.x() - s.x(), q.y() - s.y()), std::hypot(q.x() - e.x(), q.y() - e.y()));
}

inline QVector<QPointF> samplesOf(const Piece &piece)
{
    QVector<QPointF> points;
    const int n = piece.kind == Piece::Line ? 8 : 32;
    for (int i = 0; i <= n; ++i) {
        if (piece.kind == Piece::Line) {
            points << piece.p1 + (piece.p2 - piece.p1) * (double(i) / n);
        } else {
            const double angle = (piece.startAngle + piece.spanAngle * i / n) / 16 * pi / 180;
            points << piece.p1 + QPointF(std::cos(angle), std::sin(angle)) * piece.p2.x();
        }
    }
    return points;
}

// Largest distances, in millimetres, and whether each point kept within the tolerance of
// its curve.
struct Deviation
{
    double curvesToPieces = 0;
    double piecesToCurves = 0;
    bool within = true;
    double largest() const { return std::max(curvesToPieces, piecesToCurves); }
};

// unit: millimetres in the pieces' unit.
inline Deviation compare(const QVector<Curve> &curves, const QVector<Piece> &pieces, double unit = 1)
{
    Deviation result;
    for (const Curve &curve : curves) {
        // Curves at their dense points, closer together where the parameter runs on fast.
        QVector<QPointF> along = curve.dense;
        if (curve.kind == Curve::Line) {
            along.clear();
            for (double t : curve.spread(16))
                along << curve.at(t);
        }
        // Pieces follow their curve: those beside the last nearest are looked at first, and
        // all of them only when none of those is within the tolerance.
        int last = 0;
        for (const QPointF &q : qAsConst(along)) {
            double nearest = qInf();
            const auto look = [&](int from, int to) {
                for (int k = std::max(0, from); k < std::min(int(pieces.size()), to); ++k) {
                    const double d = distanceToPiece(q, pieces[k]);
                    if (d < nearest) {
                        nearest = d;
                        last = k;
                    }
                }
            };
            look(last - 2, last + 3);
            if (!(nearest <= curve.tolerance() * unit))
                look(0, pieces.size());
            result.curvesToPieces = std::max(result.curvesToPieces, nearest);
            result.within = result.within && nearest <= curve.tolerance() * unit;
        }
    }
    for (const Piece &piece : pieces) {
        for (const QPointF &q : samplesOf(piece)) {
            double nearest = qInf();
            bool near = false;
            for (const Curve &curve : curves) {
                if (curve.boxDistance(q) > nearest)
                    continue;
                const double d = curve.distance(q);
                nearest = std::min(nearest, d);
                near = near || d <= curve.tolerance() * unit;
            }
            result.piecesToCurves = std::max(result.piecesToCurves, nearest);
            result.within = result.within && near;
        }
    }
    return result;
}

} // namespace DxfFixtures
