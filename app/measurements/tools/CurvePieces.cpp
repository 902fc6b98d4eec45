#include "CurvePieces.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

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

// A stretch of a curve as a rational Bézier curve: its points in homogeneous coordinates,
// weights above 0. The stretch lies in the convex hull of the points x / w, y / w: each of
// its points is their average, weighed by the Bernstein polynomials times the weights.
struct Hull
{
    int degree = 0;
    double x[maxDegree + 1], y[maxDegree + 1], w[maxDegree + 1];

    QPointF point(int i) const { return QPointF(x[i] / w[i], y[i] / w[i]); }

    // De Casteljau's algorithm at s: the stretch up to s into first, the rest into second
    // (either may be this).
    void split(double s, Hull *first, Hull *second) const
    {
        const int n = degree;
        double cx[maxDegree + 1], cy[maxDegree + 1], cw[maxDegree + 1];
        std::copy(x, x + n + 1, cx);
        std::copy(y, y + n + 1, cy);
        std::copy(w, w + n + 1, cw);
        for (Hull *h : {first, second})
            if (h)
                h->degree = n;
        for (int r = 0; r <= n; ++r) {
            if (first) {
                first->x[r] = cx[0];
                first->y[r] = cy[0];
                first->w[r] = cw[0];
            }
            if (second) {
                second->x[n - r] = cx[n - r];
                second->y[n - r] = cy[n - r];
                second->w[n - r] = cw[n - r];
            }
            for (int i = 0; i < n - r; ++i) {
                cx[i] += s * (cx[i + 1] - cx[i]);
                cy[i] += s * (cy[i + 1] - cy[i]);
                cw[i] += s * (cw[i + 1] - cw[i]);
            }
        }
    }
};

// Pascal's triangle, to the largest degree.
using Binomials = std::array<std::array<double, maxDegree + 1>, maxDegree + 1>;
const Binomials &binomials()
{
    static const Binomials table = [] {
        Binomials t{};
        for (size_t n = 0; n <= size_t(maxDegree); ++n) {
            t[n][0] = 1;
            for (size_t i = 1; i <= n; ++i)
                t[n][i] = t[n - 1][i - 1] + (i < n ? t[n - 1][i] : 0);
        }
        return t;
    }();
    return table;
}

// Largest distance of the stretch from the segment, at most: the distance to a segment is
// convex, so within the hull it is largest at a point.
double lineBound(const Hull &h, QPointF a, QPointF b)
{
    double largest = 0;
    for (int i = 0; i <= h.degree; ++i) {
        const double d = DrawingItem::squaredDistanceToSegment(h.point(i), a, b);
        if (!std::isfinite(d))
            return std::numeric_limits<double>::infinity();
        largest = std::max(largest, d);
    }
    return std::sqrt(largest);
}

// Largest distance of the stretch from the arc, at most; infinite when that cannot be told.
// The stretch keeps within the arc's sector when its points do (a sector of less than a half
// turn is convex); its distance from the circle follows g = |p - c|² - r², which over the
// stretch is N(s) / W(s)², N and W² polynomials of twice the degree in Bernstein form whose
// coefficients N_k and V_k (V_k > 0) make g an average of the N_k / V_k.
double arcBound(const Hull &h, const ThreePointArc &arc)
{
    constexpr double unbounded = std::numeric_limits<double>::infinity();
    if (arc.major)
        return unbounded;
    const QPointF c = arc.centre;
    const double r = arc.radius;
    const double s = arc.counterClockwise ? 1 : -1;
    const QPointF toA = (arc.a - c) / r;
    const QPointF toB = (arc.b - c) / r;
    const QPointF middle = toA + toB;
    // How far a point of the hull stands outside the sector, across a bounding radius.
    double outside = 0;
    // Relative to the centre (plain numbers: an array of points would be cleared first).
    double px[maxDegree + 1], py[maxDegree + 1];
    const int n = h.degree;
    for (int i = 0; i <= n; ++i) {
        const QPointF p = h.point(i) - c;
        if (!(QPointF::dotProduct(p, middle) > 0))
            return unbounded;
        outside = std::max(outside, std::max(-s * cross(toA, p), -s * cross(p, toB)));
        px[i] = p.x();
        py[i] = p.y();
    }
    // Each pair of points adds to the coefficients of degree i + j.
    const double *binomial = binomials()[size_t(n)].data();
    double numerator[2 * maxDegree + 1];
    double weight[2 * maxDegree + 1];
    std::fill(numerator, numerator + 2 * n + 1, 0.0);
    std::fill(weight, weight + 2 * n + 1, 0.0);
    const double r2 = r * r;
    // Weights matter only relative to one another.
    const double scale = 1 / *std::max_element(h.w, h.w + n + 1);
    double bw[maxDegree + 1];
    for (int i = 0; i <= n; ++i)
        bw[i] = binomial[i] * h.w[i] * scale;
    for (int i = 0; i <= n; ++i) {
        for (int j = i; j <= n; ++j) {
            const double v = (i == j ? 1 : 2) * bw[i] * bw[j];
            numerator[i + j] += v * (px[i] * px[j] + py[i] * py[j] - r2);
            weight[i + j] += v;
        }
    }
    double low = unbounded, high = -unbounded;
    for (int k = 0; k <= 2 * n; ++k) {
        const double g = numerator[k] / weight[k];
        if (!std::isfinite(g))
            return unbounded;
        low = std::min(low, g);
        high = std::max(high, g);
    }
    // |p - c| - r = g / (|p - c| + r), outwards and inwards.
    const double beyond = high > 0 ? high / (std::sqrt(r2 + high) + r) : 0;
    const double within = low < 0 ? -low / (std::sqrt(std::max(0.0, r2 + low)) + r) : 0;
    const double bound = std::max(beyond, within) + 2 * outside;
    return std::isfinite(bound) ? bound : unbounded;
}

// Stretches of a curve halved until a line or an arc through their ends and middle keeps
// within the tolerance of every sample, and of the whole stretch by its hull. The samples
// choose the piece and reject most that do not fit at little cost; the hull bounds what
// lies between them, where a rational curve may run on fast. A half takes every other
// sample of its whole.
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
        Hull hull;
        bool hullMade = false;
        const auto stretch = [&]() -> const Hull & {
            if (!hullMade)
                m_curve.hull(a, b, points, hull);
            hullMade = true;
            return hull;
        };
        bool straight = true;
        for (int k = 1; k < samples && straight; ++k)
            straight = DrawingItem::squaredDistanceToSegment(points[k], pa, pb) <= tolerance2;
        if (straight && bounded(stretch(), [&](const Hull &h) { return lineBound(h, pa, pb); })) {
            add(CurvePieces::line(pa, pb));
            return;
        }
        ThreePointArc arc;
        bool close = arc.fit(pa, points[samples / 2], pb);
        for (int k = 1; k < samples && close; ++k)
            close = arc.within(points[k], m_tolerance);
        if (close && bounded(stretch(), [&](const Hull &h) { return arcBound(h, arc); })) {
            add(arc.piece());
            return;
        }
        const double middle = a + (b - a) / 2;
        if (depth >= maxDepth || !(a < middle && middle < b)) {
            // Halved as far as the numbers go, and still no piece within the tolerance.
            m_result = CurvePieces::Result::NotClose;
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

    // Whether the bound keeps the stretch within the tolerance: a hull's points stand
    // further off than the curve does, less so for its halves, so a hull that fails is
    // halved twice before the piece is given up.
    template<typename Bound>
    bool bounded(const Hull &hull, const Bound &bound, int halvings = 2) const
    {
        if (bound(hull) <= m_tolerance)
            return true;
        if (halvings == 0)
            return false;
        Hull first, second;
        hull.split(0.5, &first, &second);
        return bounded(first, bound, halvings - 1) && bounded(second, bound, halvings - 1);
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

// The polar form of knot span k (knots[k] < knots[k + 1]) at the arguments, argument(r)
// for step r of de Boor's algorithm, on the points weighted into homogeneous coordinates:
// all t give the point at t; a p - i times and b i times the i-th point of the stretch from
// a to b as a Bézier curve. Arguments within the span keep every step an average.
template<typename Argument>
void polar(const CurvePieces::Nurbs &curve, int k, Argument argument, double &px, double &py, double &pw)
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
        const double t = argument(r);
        for (int j = p; j >= r; --j) {
            const size_t i = size_t(k - p + j);
            const double alpha = (t - curve.knots[i]) / (curve.knots[i + size_t(p - r) + 1] - curve.knots[i]);
            x[j] = (1 - alpha) * x[j - 1] + alpha * x[j];
            y[j] = (1 - alpha) * y[j - 1] + alpha * y[j];
            w[j] = (1 - alpha) * w[j - 1] + alpha * w[j];
        }
    }
    px = x[p];
    py = y[p];
    pw = w[p];
}

QPointF deBoor(const CurvePieces::Nurbs &curve, double t, int k)
{
    double x, y, w;
    polar(curve, k, [t](int) { return t; }, x, y, w);
    return QPointF(x / w, y / w);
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
    // An arc of less than a half turn of a circle is a rational quadratic Bézier curve: the
    // middle point where the tangents at its ends meet, weighted by the cosine of half its
    // angle. The conic is that circle's image.
    // points: the conic at t0 + (t1 - t0) k / samples, k = 0 to samples.
    void hull(double t0, double t1, const QPointF *points, Hull &h) const
    {
        const double weight = std::cos((t1 - t0) / 2);
        const QPointF corner = centre * weight + (points[samples / 2] - centre);
        h.degree = 2;
        for (int i = 0; i < 3; ++i) {
            const QPointF q = i == 1 ? corner : points[i * samples / 2];
            h.x[i] = q.x();
            h.y[i] = q.y();
            h.w[i] = i == 1 ? weight : 1;
        }
    }
};

struct NurbsSpan
{
    NurbsSpan(const CurvePieces::Nurbs &curve, int span)
        : curve(curve)
        , span(span)
        , from(curve.knots[size_t(span)])
        , length(curve.knots[size_t(span) + 1] - from)
    {
        // The whole span as a Bézier curve, once: stretches of it are cut from it.
        const double to = curve.knots[size_t(span) + 1];
        whole.degree = curve.degree;
        for (int i = 0; i <= curve.degree; ++i)
            polar(curve, span, [&](int r) { return r <= i ? to : from; }, whole.x[i], whole.y[i], whole.w[i]);
    }

    const CurvePieces::Nurbs &curve;
    int span;
    double from;
    double length;
    Hull whole;

    QPointF at(double t) const { return deBoor(curve, t, span); }
    void run(double t, double step, int n, QPointF *out) const
    {
        for (int i = 0; i < n; ++i)
            out[i] = at(t + step * i);
    }
    void hull(double a, double b, const QPointF *, Hull &h) const
    {
        const double s0 = (a - from) / length;
        const double s1 = (b - from) / length;
        whole.split(s1, &h, nullptr);
        if (s0 > 0)
            h.split(s0 / s1, nullptr, &h);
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
