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
constexpr int samples = 8;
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

double squared(QPointF d)
{
    return d.x() * d.x() + d.y() * d.y();
}

// The arc from a through m to b.
struct ThreePointArc
{
    QPointF a, b;
    QPointF centre;
    double radius = 0;
    bool counterClockwise = true;
    // More than a half turn: the centre lies on the side of the chord the arc bulges to.
    bool major = false;

    bool fit(QPointF start, QPointF m, QPointF end)
    {
        a = start;
        b = end;
        const QPointF am = m - a;
        const QPointF ab = b - a;
        const double d = 2 * cross(am, ab);
        if (d == 0)
            return false;
        const double am2 = squared(am);
        const double ab2 = squared(ab);
        const QPointF offset((ab.y() * am2 - am.y() * ab2) / d, (am.x() * ab2 - ab.x() * am2) / d);
        centre = a + offset;
        radius = std::sqrt(squared(offset));
        counterClockwise = d > 0;
        major = (cross(ab, am) > 0) == (cross(ab, offset) > 0);
        return isFinite(centre) && std::isfinite(radius) && radius > 0;
    }

    // Whether the ray from the centre through q crosses the arc.
    bool spans(QPointF q) const
    {
        const QPointF r = q - centre;
        const double s = counterClockwise ? 1 : -1;
        const bool afterStart = s * cross(a - centre, r) >= 0;
        const bool beforeEnd = s * cross(r, b - centre) >= 0;
        return major ? afterStart || beforeEnd : afterStart && beforeEnd;
    }

    bool within(QPointF q, double tolerance) const
    {
        if (spans(q)) {
            const double inner = std::max(0.0, radius - tolerance);
            const double d2 = squared(q - centre);
            return inner * inner <= d2 && d2 <= (radius + tolerance) * (radius + tolerance);
        }
        return std::min(squared(q - a), squared(q - b)) <= tolerance * tolerance;
    }

    CurvePieces::Piece piece() const
    {
        const double from = angleOf(a - centre);
        const double to = angleOf(b - centre);
        double sweep = counterClockwise ? turn(to - from) : turn(from - to);
        if (sweep == 0)
            sweep = major ? twoPi : 0;
        return CurvePieces::arc(centre, radius, counterClockwise ? from : to, sweep);
    }
};

// Stretches of a curve halved until a line or an arc through their ends and middle keeps
// within the tolerance of every sample. A half takes every other sample of its whole.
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
        QPointF points[samples + 1];
        for (int i = 1; i <= parts && m_result == CurvePieces::Result::Done; ++i) {
            const double t0 = a + (b - a) * (i - 1) / parts;
            const double t1 = i == parts ? b : a + (b - a) * i / parts;
            for (int k = 0; k <= samples && m_result == CurvePieces::Result::Done; ++k)
                points[k] = at(k == samples ? t1 : t0 + (t1 - t0) * k / samples);
            segment(t0, t1, points, 0);
        }
        return m_result;
    }

private:
    QPointF at(double t)
    {
        const QPointF p = m_curve.at(t);
        if (!isFinite(p))
            m_result = CurvePieces::Result::NotFinite;
        return p;
    }

    // points: the curve at a + (b - a) k / samples, k = 0 to samples.
    void segment(double a, double b, const QPointF *points, int depth)
    {
        if (m_result != CurvePieces::Result::Done)
            return;
        const QPointF pa = points[0];
        const QPointF pb = points[samples];
        const double tolerance2 = m_tolerance * m_tolerance;
        bool straight = true;
        for (int k = 1; k < samples && straight; ++k)
            straight = DrawingItem::squaredDistanceToSegment(points[k], pa, pb) <= tolerance2;
        if (straight) {
            add(CurvePieces::line(pa, pb));
            return;
        }
        ThreePointArc arc;
        const bool fitted = arc.fit(pa, points[samples / 2], pb);
        bool close = fitted;
        for (int k = 1; k < samples && close; ++k)
            close = arc.within(points[k], m_tolerance);
        const double middle = a + (b - a) / 2;
        const bool last = depth >= maxDepth || !(a < middle && middle < b);
        if (close || (last && fitted)) {
            add(arc.piece());
            return;
        }
        if (last) {
            add(CurvePieces::line(pa, pb));
            return;
        }
        QPointF half[samples + 1];
        for (int side = 0; side < 2 && m_result == CurvePieces::Result::Done; ++side) {
            const double from = side == 0 ? a : middle;
            const double to = side == 0 ? middle : b;
            QPointF odd[samples / 2];
            m_curve.run(from + (to - from) / samples, 2 * (to - from) / samples, samples / 2, odd);
            for (int k = 0; k <= samples; ++k) {
                half[k] = k % 2 == 0 ? points[side * samples / 2 + k / 2] : odd[k / 2];
                if (!isFinite(half[k]))
                    m_result = CurvePieces::Result::NotFinite;
            }
            segment(from, to, half, depth + 1);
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

// The curves as the flattener takes them: a point at t, and n points at t, t + step, ...

struct Conic
{
    QPointF centre, u, v;

    QPointF at(double t) const { return centre + u * std::cos(t) + v * std::sin(t); }
    // Turned on step by step rather than by a sine and cosine each.
    void run(double t, double step, int n, QPointF *out) const
    {
        double c = std::cos(t), s = std::sin(t);
        const double cs = std::cos(step), sn = std::sin(step);
        for (int i = 0; i < n; ++i) {
            out[i] = centre + u * c + v * s;
            const double next = c * cs - s * sn;
            s = s * cs + c * sn;
            c = next;
        }
    }
};

struct NurbsSpan
{
    const CurvePieces::Nurbs &curve;
    int span;

    QPointF at(double t) const { return deBoor(curve, t, span); }
    void run(double t, double step, int n, QPointF *out) const
    {
        for (int i = 0; i < n; ++i)
            out[i] = at(t + step * i);
    }
};

// Far out, coordinates round by more than the tolerance: the pieces come as close as the
// numbers allow.
double reachable(double tolerance, double magnitude)
{
    return std::max(tolerance, 1e-12 * magnitude);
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
    const Conic at{centre, u, v};
    const int parts = std::max(1, int(std::ceil(span / (pi / 2) - 1e-9)));
    const double magnitude = std::abs(centre.x()) + std::abs(centre.y()) + a;
    return flatten(at, t0, t0 + span, parts, reachable(tolerance, magnitude), maxPieces, out);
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

CurvePieces::Result CurvePieces::nurbs(const Nurbs &curve, double tolerance, int maxPieces, QVector<Piece> *out)
{
    if (!curve.valid())
        return Result::NotFinite;
    const int n = int(curve.points.size());
    double magnitude = 0;
    for (const QPointF &p : curve.points)
        magnitude = std::max(magnitude, std::abs(p.x()) + std::abs(p.y()));
    tolerance = reachable(tolerance, magnitude);
    // Span by span: the curve is smooth within each, and may have a corner where they meet.
    for (int k = curve.degree; k < n; ++k) {
        const double a = curve.knots[size_t(k)];
        const double b = curve.knots[size_t(k) + 1];
        if (!(a < b))
            continue;
        const Result result = flatten(NurbsSpan{curve, k}, a, b, 1, tolerance, maxPieces, out);
        if (result != Result::Done)
            return result;
    }
    return Result::Done;
}
