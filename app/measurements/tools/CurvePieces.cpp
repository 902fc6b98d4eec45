#include "CurvePieces.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double pi = 3.14159265358979323846;
constexpr double twoPi = 2 * pi;
constexpr double sixteenthsPerRadian = 180 / pi * 16;
// Points of the curve weighed against each candidate piece, ends included. The distance
// between a curve and a piece that meets it at both ends (and in the middle) is smooth,
// so its largest value among so many points is close to the true one.
constexpr int samples = 16;
// Halvings of a first stretch: far more than any smooth curve needs.
constexpr int maxDepth = 30;
// Degrees beyond any CAD program's (they stop at 11), so a curve costs a bounded effort.
constexpr int maxDegree = 25;

bool isFinite(QPointF p)
{
    return std::isfinite(p.x()) && std::isfinite(p.y());
}

double cross(QPointF a, QPointF b)
{
    return a.x() * b.y() - a.y() * b.x();
}

double angleOf(QPointF d)
{
    return std::atan2(d.y(), d.x());
}

// Into [0, 2π).
double turn(double angle)
{
    double r = std::fmod(angle, twoPi);
    if (r < 0)
        r += twoPi;
    return r >= twoPi ? 0 : r;
}

double distanceToSegment(QPointF p, QPointF a, QPointF b)
{
    const QPointF d = b - a;
    const double lengthSquared = d.x() * d.x() + d.y() * d.y();
    double t = 0;
    if (lengthSquared > 0)
        t = std::clamp(((p.x() - a.x()) * d.x() + (p.y() - a.y()) * d.y()) / lengthSquared, 0.0, 1.0);
    return std::hypot(p.x() - a.x() - t * d.x(), p.y() - a.y() - t * d.y());
}

// The arc from a through m to b.
struct ThreePointArc
{
    QPointF centre;
    double radius = 0;
    bool counterClockwise = true;
    double from = 0; // angle of a
    double sweep = 0; // from a to b in the arc's direction

    bool fit(QPointF a, QPointF m, QPointF b)
    {
        const QPointF am = m - a;
        const QPointF ab = b - a;
        const double d = 2 * cross(am, ab);
        if (d == 0)
            return false;
        const double am2 = am.x() * am.x() + am.y() * am.y();
        const double ab2 = ab.x() * ab.x() + ab.y() * ab.y();
        const QPointF offset((ab.y() * am2 - am.y() * ab2) / d, (am.x() * ab2 - ab.x() * am2) / d);
        centre = a + offset;
        radius = std::hypot(offset.x(), offset.y());
        counterClockwise = d > 0;
        from = angleOf(a - centre);
        const double to = angleOf(b - centre);
        sweep = counterClockwise ? turn(to - from) : turn(from - to);
        return isFinite(centre) && std::isfinite(radius) && sweep > 0;
    }

    double distance(QPointF q, QPointF a, QPointF b) const
    {
        const double along = counterClockwise ? turn(angleOf(q - centre) - from) : turn(from - angleOf(q - centre));
        if (along <= sweep)
            return std::abs(std::hypot(q.x() - centre.x(), q.y() - centre.y()) - radius);
        return std::min(std::hypot(q.x() - a.x(), q.y() - a.y()), std::hypot(q.x() - b.x(), q.y() - b.y()));
    }

    CurvePieces::Piece piece() const
    {
        const double start = counterClockwise ? from : from - sweep;
        return CurvePieces::arc(centre, radius, start, sweep);
    }
};

// Stretches of a curve halved until a line or an arc through their ends and middle keeps
// within the tolerance of every sample.
template<typename Curve>
class Flattener
{
public:
    Flattener(const Curve &curve, double tolerance, int maxPieces, QVector<CurvePieces::Piece> *out)
        : m_curve(curve)
        , m_tolerance(tolerance)
        , m_maxPieces(maxPieces)
        , m_out(out)
    {
    }

    // From a to b in parts stretches to begin with.
    CurvePieces::Result run(double a, double b, int parts)
    {
        QPointF from = m_curve(a);
        if (!isFinite(from))
            return CurvePieces::Result::NotFinite;
        for (int i = 1; i <= parts && m_result == CurvePieces::Result::Done; ++i) {
            const double t0 = a + (b - a) * (i - 1) / parts;
            const double t1 = i == parts ? b : a + (b - a) * i / parts;
            const QPointF to = m_curve(t1);
            if (!isFinite(to))
                return CurvePieces::Result::NotFinite;
            segment(t0, t1, from, to, 0);
            from = to;
        }
        return m_result;
    }

private:
    void segment(double a, double b, QPointF pa, QPointF pb, int depth)
    {
        if (m_result != CurvePieces::Result::Done)
            return;
        QPointF points[samples + 1];
        points[0] = pa;
        points[samples] = pb;
        for (int k = 1; k < samples; ++k) {
            points[k] = m_curve(a + (b - a) * k / samples);
            if (!isFinite(points[k])) {
                m_result = CurvePieces::Result::NotFinite;
                return;
            }
        }
        double lineDeviation = 0;
        for (int k = 1; k < samples; ++k)
            lineDeviation = std::max(lineDeviation, distanceToSegment(points[k], pa, pb));
        if (lineDeviation <= m_tolerance) {
            add(CurvePieces::line(pa, pb));
            return;
        }
        ThreePointArc arc;
        const bool fitted = arc.fit(pa, points[samples / 2], pb);
        double arcDeviation = qInf();
        if (fitted) {
            arcDeviation = 0;
            for (int k = 1; k < samples && arcDeviation <= m_tolerance; ++k)
                arcDeviation = std::max(arcDeviation, arc.distance(points[k], pa, pb));
        }
        const double middle = a + (b - a) / 2;
        const bool last = depth >= maxDepth || !(a < middle && middle < b);
        if (arcDeviation <= m_tolerance || (last && fitted)) {
            add(arc.piece());
        } else if (last) {
            add(CurvePieces::line(pa, pb));
        } else {
            segment(a, middle, pa, points[samples / 2], depth + 1);
            segment(middle, b, points[samples / 2], pb, depth + 1);
        }
    }

    void add(const CurvePieces::Piece &piece)
    {
        if (m_out->size() >= m_maxPieces) {
            m_result = CurvePieces::Result::TooMany;
            return;
        }
        m_out->append(piece);
    }

    const Curve &m_curve;
    double m_tolerance;
    int m_maxPieces;
    QVector<CurvePieces::Piece> *m_out;
    CurvePieces::Result m_result = CurvePieces::Result::Done;
};

// The point at t of knot span k (knots[k] < knots[k + 1]): de Boor's algorithm on the
// points weighted into homogeneous coordinates.
QPointF deBoor(const CurvePieces::Nurbs &curve, double t, int k)
{
    const int p = curve.degree;
    double x[maxDegree + 1], y[maxDegree + 1], w[maxDegree + 1];
    for (int j = 0; j <= p; ++j) {
        const size_t i = size_t(k - p + j);
        w[j] = curve.weights.empty() ? 1.0 : curve.weights[i];
        x[j] = curve.points[i].x() * w[j];
        y[j] = curve.points[i].y() * w[j];
    }
    for (int r = 1; r <= p; ++r) {
        for (int j = p; j >= r; --j) {
            const size_t i = size_t(k - p + j);
            const double alpha = (t - curve.knots[i]) / (curve.knots[i + size_t(p - r) + 1] - curve.knots[i]);
            x[j] = (1 - alpha) * x[j - 1] + alpha * x[j];
            y[j] = (1 - alpha) * y[j - 1] + alpha * y[j];
            w[j] = (1 - alpha) * w[j - 1] + alpha * w[j];
        }
    }
    return QPointF(x[p] / w[p], y[p] / w[p]);
}

template<typename Curve>
CurvePieces::Result flatten(const Curve &curve, double a, double b, int parts, double tolerance, int maxPieces,
                            QVector<CurvePieces::Piece> *out)
{
    return Flattener<Curve>(curve, tolerance, maxPieces, out).run(a, b, parts);
}

} // namespace

CurvePieces::Piece CurvePieces::arc(QPointF centre, double radius, double start, double span)
{
    if (span < 0) {
        start += span;
        span = -span;
    }
    Piece piece;
    piece.kind = Piece::Arc;
    piece.p1 = centre;
    piece.p2 = QPointF(radius, radius);
    piece.startAngle = turn(start) * sixteenthsPerRadian;
    if (piece.startAngle >= 5760)
        piece.startAngle = 0;
    piece.spanAngle = std::min(span * sixteenthsPerRadian, 5760.0);
    return piece;
}

CurvePieces::Piece CurvePieces::line(QPointF start, QPointF end)
{
    Piece piece;
    piece.kind = Piece::Line;
    piece.p1 = start;
    piece.p2 = end;
    return piece;
}

CurvePieces::Result CurvePieces::conic(QPointF centre, QPointF u, QPointF v, double t0, double t1, double tolerance,
                                       int maxPieces, QVector<Piece> *out)
{
    if (!isFinite(centre) || !isFinite(u) || !isFinite(v) || !std::isfinite(t0) || !std::isfinite(t1))
        return Result::NotFinite;
    // The half-axes a ≥ b of the ellipse that u and v span.
    const double uu = u.x() * u.x() + u.y() * u.y();
    const double vv = v.x() * v.x() + v.y() * v.y();
    const double uv = u.x() * v.x() + u.y() * v.y();
    const double mean = (uu + vv) / 2;
    const double spread = std::hypot((uu - vv) / 2, uv);
    const double a = std::sqrt(mean + spread);
    const double b = std::sqrt(std::max(0.0, mean - spread));
    if (!std::isfinite(a))
        return Result::NotFinite;
    const double span = std::min(t1 - t0, twoPi);
    if ((a - b) / 2 <= tolerance / 1000) {
        // A circle: one arc, from the end where it turns counter-clockwise.
        const bool counterClockwise = cross(u, v) >= 0;
        const double t = counterClockwise ? t0 : t1;
        const QPointF start = u * std::cos(t) + v * std::sin(t);
        if (out->size() >= maxPieces)
            return Result::TooMany;
        out->append(arc(centre, (a + b) / 2, start.isNull() ? 0 : angleOf(start), span));
        return Result::Done;
    }
    const auto at = [&](double t) { return centre + u * std::cos(t) + v * std::sin(t); };
    const int parts = std::max(1, int(std::ceil(span / (pi / 2) - 1e-9)));
    return flatten(at, t0, t0 + span, parts, tolerance, maxPieces, out);
}

bool CurvePieces::Nurbs::valid() const
{
    const int n = int(points.size());
    if (degree < 1 || degree > maxDegree || n < degree + 1 || int(knots.size()) != n + degree + 1)
        return false;
    for (size_t i = 0; i < knots.size(); ++i)
        if (!std::isfinite(knots[i]) || (i > 0 && knots[i] < knots[i - 1]))
            return false;
    if (!(knots[size_t(degree)] < knots[size_t(n)]))
        return false;
    if (!weights.empty()) {
        if (int(weights.size()) != n)
            return false;
        for (double w : weights)
            if (!(w > 0) || !std::isfinite(w))
                return false;
    }
    return true;
}

QPointF CurvePieces::Nurbs::at(double t) const
{
    const int n = int(points.size());
    // The knot span of t: knots[k] <= t < knots[k + 1], within the inner range.
    int k = int(std::upper_bound(knots.begin() + degree, knots.begin() + n, t) - knots.begin()) - 1;
    k = std::clamp(k, degree, n - 1);
    while (k > degree && !(knots[size_t(k)] < knots[size_t(k) + 1]))
        --k;
    return deBoor(*this, t, k);
}

CurvePieces::Result CurvePieces::nurbs(const Nurbs &curve, double tolerance, int maxPieces, QVector<Piece> *out)
{
    if (!curve.valid())
        return Result::NotFinite;
    const int n = int(curve.points.size());
    // Span by span: the curve is smooth within each, and may have a corner where they meet.
    for (int k = curve.degree; k < n; ++k) {
        const double a = curve.knots[size_t(k)];
        const double b = curve.knots[size_t(k) + 1];
        if (!(a < b))
            continue;
        const auto at = [&curve, k](double t) { return deBoor(curve, t, k); };
        const Result result = flatten(at, a, b, 1, tolerance, maxPieces, out);
        if (result != Result::Done)
            return result;
    }
    return Result::Done;
}
