/*
 * Reads one entity record of a DXF drawing and turns it into stored geometry. readEntity picks a
 * reader by type name, and each reader pulls its group codes with readInRecord, checks the numbers
 * and appends data to the store's numbers, splines, inserts or placements arrays. It then passes a
 * Shape indexing that data to keep. keep truncates the data again when the layer hides the shape
 * for good, and otherwise records the shape, calling flushRun first inside a block. Entities that
 * are not drawn are only counted, as annotations, as hidden or as unread with a reason, in both
 * tallies of the current run.
 */
#include "DxfParser.h"

#include <QByteArray>
#include <QSet>

#include <algorithm>
#include <limits>

namespace Dxf {

namespace {

// Entities that annotate the drawing rather than draw the part: skipped without a word.
bool isAnnotation(const QByteArray &type)
{
    // Built once, on the first call. Matching is exact and case-sensitive on the type text.
    static const QSet<QByteArray> annotations{
        "TEXT", "MTEXT", "ATTRIB", "ATTDEF", "DIMENSION", "ARC_DIMENSION", "LARGE_RADIAL_DIMENSION",
        "LEADER", "MULTILEADER", "MLEADER", "TOLERANCE", "HATCH", "MPOLYGON", "POINT", "VIEWPORT",
        "IMAGE", "WIPEOUT", "OLEFRAME", "OLE2FRAME", "PDFUNDERLAY", "DWFUNDERLAY", "DGNUNDERLAY",
        "ACAD_TABLE", "SHAPE", "ARCALIGNEDTEXT", "RTEXT", "LIGHT", "GEOPOSITIONMARKER"};
    return annotations.contains(type);
}

} // namespace

// Returns the paper-space flag that the common codes of the record set in c. Skipped records also
// pass c through skipRecord, so the flag holds for them too.
bool Parser::readEntity(const Pair &pair)
{
    Common c;
    // The span of the type is taken before any reader overwrites pair. It names the entity in
    // every shape and tally that follows.
    const Span type = m_in.spanOf(pair);
    if (pair.is("LINE"))
        readLineEntity(c, type);
    else if (pair.is("CIRCLE"))
        readCircleEntity(false, c, type);
    else if (pair.is("ARC"))
        readCircleEntity(true, c, type);
    else if (pair.is("ELLIPSE"))
        readEllipseEntity(c, type);
    else if (pair.is("LWPOLYLINE"))
        readPolylineEntity(c, type);
    else if (pair.is("POLYLINE"))
        readOldPolyline(c, type);
    else if (pair.is("SPLINE"))
        readSplineEntity(c, type);
    else if (pair.is("INSERT"))
        readBlockReference(c, type);
    else if (isAnnotation(QByteArray::fromRawData(pair.text, pair.size))) {
        // fromRawData wraps the type text for the lookup without copying it. The record's
        // remaining pairs are skipped so that reading resumes at the next entity.
        skipRecord(c);
        addAnnotation();
    } else if (pair.is("VERTEX") || pair.is("SEQEND")) {
        // Without their polyline: nothing to draw.
        skipRecord(c);
    } else {
        // Unknown types are counted as unread with Why::Kind, under the layer and visibility the
        // skipped record left in c.
        skipRecord(c);
        addUnread(type, Why::Kind, c);
    }
    return c.paperSpace;
}

// Only kind, layer and name are set here; each caller sets index to where its data begins in the
// store.
Parser::Shape Parser::shape(Kind kind, const Common &c, Span type) const
{
    Shape s;
    s.kind = kind;
    s.layer = c.layer;
    s.name = type;
    return s;
}

// Each point goes in as three numbers, x, y and z, followed by the plain values. A line therefore
// takes 6 numbers, and a conic takes 3 × 3 + 2 = 11.
void Parser::addNumbers(std::initializer_list<Vec3> points, std::initializer_list<double> values)
{
    for (const Vec3 &p : points) {
        m_store->numbers.push_back(p.x);
        m_store->numbers.push_back(p.y);
        m_store->numbers.push_back(p.z);
    }
    for (double v : values)
        m_store->numbers.push_back(v);
}

// The data of a shape is appended before keep is called. A hidden shape is therefore undone by
// truncating its array back to s.index, which also drops anything appended after it.
void Parser::keep(Shape s, bool invisible)
{
    if (hiddenForGood(s.layer, invisible, s.kind == Kind::Insert)) {
        switch (s.kind) {
        case Kind::Spline: m_store->splines.resize(size_t(s.index)); break;
        case Kind::Insert: {
            // An insert whose placement is stored also has the placements array truncated to that
            // placement's index; a negative placement has nothing to undo.
            const int placement = m_store->inserts[size_t(s.index)].placement;
            if (placement >= 0)
                m_store->placements.resize(size_t(placement));
            m_store->inserts.resize(size_t(s.index));
            break;
        }
        default: m_store->numbers.resize(size_t(s.index)); break;
        }
        addHidden();
        return;
    }
    if (m_inBlock)
        flushRun();
    m_store->shapes.push_back(s);
}

// Counts the entity once in each of the two tallies. Tally 0 names it as unread. Tally 1 counts it
// as hidden instead when it is on layer 0 inside a block.
void Parser::addUnread(Span name, Why why, const Common &c)
{
    for (int v = 0; v < 2; ++v) {
        // Under a reference on a layer that is off, layer 0 is hidden too.
        const bool hiddenHere = hiddenForGood(c.layer, c.invisible, false) || (c.layer == 0 && m_inBlock && v == 1);
        Tally &t = m_run.tally[v];
        if (hiddenHere)
            t.hidden = cappedSum(t.hidden, 1);
        else
            addKind(t, {name, why}, 1);
    }
}

void Parser::addAnnotation()
{
    // Each annotation adds one to both tallies.
    for (Tally &t : m_run.tally)
        t.annotations = cappedSum(t.annotations, 1);
}

void Parser::addHidden()
{
    for (Tally &t : m_run.tally)
        t.hidden = cappedSum(t.hidden, 1);
}

// Group 10 is the start point and 11 the end. A line needs both to be usable and is then stored as
// six numbers.
void Parser::readLineEntity(Common &c, Span type)
{
    Vec3 a, b;
    Pair pair;
    while (m_in.readInRecord(pair))
        common(pair, c) || pair.into(10, a) || pair.into(11, b);
    if (!usable(a) || !usable(b)) {
        addUnread(type, Why::BadNumbers, c);
        return;
    }
    Shape s = shape(Kind::Line, c, type);
    s.index = int(m_store->numbers.size());
    addNumbers({a, b}, {});
    keep(s, c.invisible);
}

void Parser::readCircleEntity(bool arc, Common &c, Span type)
{
    Vec3 centre;
    Vec3 extrusion{0, 0, 1};
    double radius = 0;
    double start = 0;
    double end = 360;
    Pair pair;
    while (m_in.readInRecord(pair)) {
        if (common(pair, c) || pair.into(10, centre) || pair.into(210, extrusion))
            continue;
        // A negative radius is read as its size.
        if (pair.code == 40)
            radius = std::abs(pair.number());
        else if (pair.code == 50)
            start = pair.number();
        else if (pair.code == 51)
            end = pair.number();
    }
    // Any non-finite angle, or any unusable centre, radius or extrusion, leaves the circle unread.
    if (!usable(centre) || !usableNumber(radius) || !std::isfinite(start) || !std::isfinite(end)
        || !usable(extrusion)) {
        addUnread(type, Why::BadNumbers, c);
        return;
    }
    // Counter-clockwise from start to end; equal angles given as different numbers (0
    // and 360) make a whole turn. Reduced in degrees, where it is exact.
    double from = 0;
    double to = 360;
    // For start 350 and end 10, from is 350 and to is 10; to is below from, so it becomes 370, a
    // 20° arc across zero. For start 0 and end 360, both reduce to 0 and the texts differ, so to
    // becomes 360. Equal numbers, such as 90 and 90, leave an empty arc.
    if (arc) {
        from = normalised(start, 360);
        to = normalised(end, 360);
        if (to < from || (to == from && start != end))
            to += 360;
    }
    // Centre and angles are in the object's own plane.
    const Affine toWorld = objectToWorld(extrusion);
    Shape s = shape(Kind::Conic, c, type);
    s.index = int(m_store->numbers.size());
    // Stored like an ellipse, as a centre and two perpendicular radius-long axes in the world
    // followed by the angles in radians. A circle keeps its defaults of 0 and 2π.
    addNumbers({toWorld.point(centre), toWorld.vector({radius, 0, 0}), toWorld.vector({0, radius, 0})},
               {from * radiansPerDegree, to * radiansPerDegree});
    keep(s, c.invisible);
}

// Group 40 is the ratio of minor to major axis. Groups 41 and 42 are the start and end parameters,
// defaulting to a whole turn.
void Parser::readEllipseEntity(Common &c, Span type)
{
    Vec3 centre;
    Vec3 major;
    Vec3 extrusion{0, 0, 1};
    double ratio = 0;
    double t0 = 0;
    double t1 = twoPi;
    Pair pair;
    while (m_in.readInRecord(pair)) {
        if (common(pair, c) || pair.into(10, centre) || pair.into(11, major) || pair.into(210, extrusion))
            continue;
        if (pair.code == 40)
            ratio = pair.number();
        else if (pair.code == 41)
            t0 = pair.number();
        else if (pair.code == 42)
            t1 = pair.number();
    }
    // In world coordinates; the extrusion only says which way the minor axis points.
    const double length = extrusion.length();
    // A zero extrusion falls back to +z, so the minor axis can still be formed.
    const Vec3 normal = length > 0 ? extrusion * (1 / length) : Vec3{0, 0, 1};
    // The minor axis is normal × major, scaled by the ratio. For major (2, 0, 0), normal (0, 0, 1)
    // and ratio 0.5, the cross product is (0, 2, 0), which gives a minor axis of (0, 1, 0).
    const Vec3 minor = crossProduct(normal, major) * ratio;
    if (!usable(centre) || !usable(major) || !usable(minor) || !std::isfinite(t0) || !std::isfinite(t1)
        || !usable(extrusion)) {
        addUnread(type, Why::BadNumbers, c);
        return;
    }
    const double from = normalisedRadians(t0);
    double to = normalisedRadians(t1);
    // Unlike arcs, equal ends make a whole ellipse. Parameters 0 and 2π both reduce to 0, so to
    // becomes 2π.
    if (to <= from)
        to += twoPi;
    Shape s = shape(Kind::Conic, c, type);
    s.index = int(m_store->numbers.size());
    addNumbers({centre, major, minor}, {from, to});
    keep(s, c.invisible);
}

// Group 10 holds an x until the next group 20 supplies its y; only then is the vertex added. The z
// of every vertex comes from the elevation in group 38.
void Parser::readPolylineEntity(Common &c, Span type)
{
    std::vector<Vertex> vertices;
    Vec3 extrusion{0, 0, 1};
    double elevation = 0;
    int flags = 0;
    double pendingX = 0;
    bool bad = false;
    Pair pair;
    while (m_in.readInRecord(pair)) {
        if (common(pair, c) || pair.into(210, extrusion))
            continue;
        switch (pair.code) {
        case 70: flags = pair.integer(); break;
        case 38: elevation = pair.number(); break;
        case 10: pendingX = pair.number(); break;
        case 20:
            vertices.push_back({{pendingX, pair.number(), 0}, 0});
            bad = bad || !usable(vertices.back().at);
            // Each vertex makes a piece: more than the limit can never be shown.
            if (vertices.size() > size_t(DxfReader::maxItems) + 1) {
                refuse(Error::TooManyItems);
                return;
            }
            break;
        case 42:
            // A bulge belongs to the vertex read last. Before any vertex it is dropped, but it is
            // still checked to be finite.
            if (!vertices.empty())
                vertices.back().bulge = pair.number();
            bad = bad || !std::isfinite(pair.number());
            break;
        default: break;
        }
    }
    if (bad || !usableNumber(elevation) || !usable(extrusion)) {
        addUnread(type, Why::BadNumbers, c);
        return;
    }
    for (Vertex &v : vertices)
        v.at.z = elevation;
    // Bit 1 closes the polyline; other bits (line-type generation) do not.
    addPolyline(vertices, flags & 1, objectToWorld(extrusion), c, type);
}

// The header record gives the elevation (group 30), the flags and the extrusion. The vertices come
// after it as VERTEX records and end at SEQEND.
void Parser::readOldPolyline(Common &c, Span type)
{
    Vec3 extrusion{0, 0, 1};
    double elevation = 0;
    int flags = 0;
    bool bad = false;
    Pair pair;
    while (m_in.readInRecord(pair)) {
        if (common(pair, c) || pair.into(210, extrusion))
            continue;
        if (pair.code == 30)
            elevation = pair.number();
        else if (pair.code == 70)
            flags = pair.integer();
    }
    // The vertices follow as entities of their own, up to the end of the sequence.
    const bool spatial = flags & 8;
    const bool splineFit = flags & 4;
    std::vector<Vertex> vertices;
    bool tooMany = false;
    while (!failed()) {
        // The mark lets a record that is neither VERTEX nor SEQEND be handed back, so that the
        // caller reads it as the next entity.
        const Mark at = m_in.mark();
        if (!m_in.read(pair))
            break;
        if (pair.code != 0)
            continue;
        if (pair.is("SEQEND")) {
            // SEQEND's own pairs are consumed here so that they are not taken for an entity.
            skipPairs();
            break;
        }
        if (!pair.is("VERTEX")) {
            m_in.back(at);
            break;
        }
        Vertex v;
        int vertexFlags = 0;
        // A vertex's own layer is not used; the whole polyline is drawn on the header's layer.
        Common ignored;
        while (m_in.readInRecord(pair)) {
            if (common(pair, ignored) || pair.into(10, v.at))
                continue;
            if (pair.code == 42)
                v.bulge = pair.number();
            else if (pair.code == 70)
                vertexFlags = pair.integer();
        }
        // The frame of a spline-fit polyline is not drawn, only the points fitted.
        if (splineFit && (vertexFlags & 16))
            continue;
        // Once the count passes maxItems, later vertices are still read through up to SEQEND but
        // are no longer kept. The refusal comes after the sequence has been consumed.
        if (vertices.size() > size_t(DxfReader::maxItems))
            tooMany = true;
        if (tooMany)
            continue;
        bad = bad || !usable(v.at) || !std::isfinite(v.bulge);
        vertices.push_back(v);
    }
    if (tooMany) {
        refuse(Error::TooManyItems);
        return;
    }
    // Flags 16 and 64 mark the polygon mesh and polyface mesh forms, which are not read as
    // outlines.
    if (flags & (16 | 64)) {
        addUnread(type, Why::Mesh, c);
        return;
    }
    if (bad || !usableNumber(elevation) || !usable(extrusion)) {
        addUnread(type, Why::BadNumbers, c);
        return;
    }
    // Flag 8 marks a 3D polyline. Its vertices are world points, so no object frame or elevation
    // is applied to them.
    if (spatial) {
        // Points in the world; no bulges.
        for (Vertex &v : vertices)
            v.bulge = 0;
        addPolyline(vertices, flags & 1, Affine(), c, type);
        return;
    }
    for (Vertex &v : vertices)
        v.at.z = elevation;
    addPolyline(vertices, flags & 1, objectToWorld(extrusion), c, type);
}

// Every piece is appended to the store first, and the shapes are kept only after every piece has
// succeeded. A failure takes the store back to start, so a polyline is kept whole or not at all.
void Parser::addPolyline(const std::vector<Vertex> &vertices, bool closed, const Affine &toWorld, const Common &c,
                         Span type)
{
    if (vertices.size() < 2)
        return;
    // An arc whose centre is out of range is drawn as its chord only while the chord is
    // within the tolerance of it; beyond that the polyline cannot be drawn.
    const double fileTolerance = DxfReader::curveTolerance / m_millimetres;
    const Store::Size start = m_store->size();
    std::vector<Shape> kept;
    bool bad = false;
    const auto segment = [&](const Vertex &from, const Vertex &to) {
        const QPointF a(from.at.x, from.at.y);
        const QPointF b(to.at.x, to.at.y);
        const QPointF chord = b - a;
        const double length = std::hypot(chord.x(), chord.y());
        const double bulge = from.bulge;
        Shape s = shape(Kind::Line, c, type);
        s.index = int(m_store->numbers.size());
        // A bulge on a zero-length chord is ignored, and the piece is stored as a line.
        if (bulge != 0 && length > 0) {
            // The bulge is the tangent of a quarter of the included angle; positive turns
            // counter-clockwise from `from` to `to`.
            const double half = 2 * std::atan(bulge);
            const QPointF unit = chord / length;
            const QPointF left(-unit.y(), unit.x());
            // The centre lies off the chord's midpoint by (length / 2) / tan(half). For the
            // semicircle, tan(π/2) is huge, so the centre sits at the midpoint.
            const QPointF centre = (a + b) / 2 + left * (length / 2 / std::tan(half));
            const QPointF u = a - centre;
            // v is u turned a quarter turn in the direction of travel. Sweeping from angle 0 to
            // 2|half| therefore starts at a and ends at b.
            const QPointF v = bulge > 0 ? QPointF(-u.y(), u.x()) : QPointF(u.y(), -u.x());
            const Vec3 world = toWorld.point({centre.x(), centre.y(), from.at.z});
            // Both the centre in the world and the radius vector must be within range for the
            // piece to be stored as a conic.
            if (usable(world) && std::abs(u.x()) <= m_fileLimit && std::abs(u.y()) <= m_fileLimit) {
                s.kind = Kind::Conic;
                addNumbers({world, toWorld.vector({u.x(), u.y(), 0}), toWorld.vector({v.x(), v.y(), 0})},
                           {0, 2 * std::abs(half)});
                kept.push_back(s);
                return;
            }
            // Its height over the chord.
            if (!(std::abs(bulge) * length / 2 <= fileTolerance)) {
                bad = true;
                return;
            }
        }
        addNumbers({toWorld.point(from.at), toWorld.point(to.at)}, {});
        kept.push_back(s);
    };
    for (size_t i = 0; i + 1 < vertices.size() && !bad; ++i)
        segment(vertices[i], vertices[i + 1]);
    // A closed polyline gets one more piece, from the last vertex back to the first.
    if (closed && !bad)
        segment(vertices.back(), vertices.front());
    if (bad) {
        // takeBack removes everything appended since start, including pieces of this polyline that
        // were already stored.
        m_store->takeBack(start);
        addUnread(type, Why::BadNumbers, c);
        return;
    }
    for (const Shape &s : kept)
        keep(s, c.invisible);
}

// Returns false only when the doubles cannot keep the knots apart. On true, knots holds each knot
// less the first, possibly scaled by a power of ten.
bool Parser::splineKnots(const std::vector<Span> &texts, const std::vector<double> &values,
                         std::vector<double> &knots) const
{
    // The curve is the same for knots moved and scaled together: they are taken less the
    // first. Far from zero a double no longer tells knots apart, so exactly from their
    // decimals where that can be done.
    knots.clear();
    if (texts.empty())
        return true;
    std::vector<Decimal> decimals(texts.size());
    bool exact = true;
    int lowest = std::numeric_limits<int>::max();
    for (size_t i = 0; i < texts.size() && exact; ++i) {
        const char *text = m_in.data().constData() + texts[i].offset;
        exact = exactDecimal(text, text + texts[i].length, decimals[i]);
        // A zero mantissa is skipped here, because its exponent says nothing about the scale. If
        // every mantissa is zero, lowest stays at its maximum and no shift happens.
        if (exact && decimals[i].mantissa != 0)
            lowest = std::min(lowest, decimals[i].exponent);
    }
    // For the texts "1.5" and "2.25", the mantissas are 15 and 225 with exponents −1 and −2, so
    // lowest is −2. 15 is shifted once to 150, and the knots become 0 and 75, the true knots
    // scaled by 100.
    if (exact) {
        // Values are multiplied only while they are under 1e36 in size. Aligned mantissas thus
        // stay under 1e37, and their differences stay well inside the range of a 128-bit integer.
        const __int128 bound = __int128(10000000000000000000ull) * __int128(1000000000000000000ull); // 1e37
        std::vector<__int128> aligned(texts.size());
        for (size_t i = 0; i < texts.size() && exact; ++i) {
            __int128 m = decimals[i].mantissa;
            if (m != 0) {
                for (int shift = decimals[i].exponent - lowest; shift > 0 && exact; --shift) {
                    exact = m < bound / 10 && m > -bound / 10;
                    m *= 10;
                }
            }
            aligned[i] = m;
        }
        if (exact) {
            for (size_t i = 0; i < texts.size(); ++i)
                knots.push_back(double(aligned[i] - aligned[0]));
            return true;
        }
    }
    // As doubles: usable while they keep the knots to far below their spacing.
    double largest = 0;
    for (double v : values) {
        if (!std::isfinite(v))
            return false;
        largest = std::max(largest, std::abs(v));
    }
    const double range = values.back() - values.front();
    // largest · 1e-16 is roughly the spacing of doubles near the largest knot. For knots near 1e10
    // spanning 1, that is 1e-6, which exceeds 1e-9 of the range, so the knots are refused.
    if (range > 0 && largest * 1e-16 > range * 1e-9)
        return false;
    for (double v : values)
        knots.push_back(v - values.front());
    return true;
}

// Groups 10, 20 and 30 give control points, 40 gives knots (kept as text and as number), 41 gives
// weights and 71 the degree. Fit points in group 11 are only counted.
void Parser::readSplineEntity(Common &c, Span type)
{
    Spline spline;
    std::vector<Span> knotTexts;
    std::vector<double> knotValues;
    int flags = 0;
    int fitPoints = 0;
    bool bad = false;
    Pair pair;
    while (m_in.readInRecord(pair)) {
        if (common(pair, c))
            continue;
        switch (pair.code) {
        case 70: flags = pair.integer(); break;
        case 71: spline.curve.degree = pair.integer(); break;
        case 40:
            knotTexts.push_back(m_in.spanOf(pair));
            knotValues.push_back(pair.number());
            break;
        case 41:
            // More weights than points make no curve; they are not kept beyond that.
            if (spline.curve.weights.size() <= size_t(DxfReader::maxItems))
                spline.curve.weights.push_back(pair.number());
            bad = bad || !std::isfinite(pair.number());
            break;
        // A control point starts at group 10. A 20 or 30 arriving before any point is dropped.
        case 10: spline.points.push_back({pair.number(), 0, 0}); break;
        case 20:
            if (!spline.points.empty())
                spline.points.back().y = pair.number();
            break;
        case 30:
            if (!spline.points.empty())
                spline.points.back().z = pair.number();
            break;
        case 11: ++fitPoints; break;
        default: break;
        }
        // Checked after every pair, so the record is refused as soon as either count passes
        // maxItems.
        if (spline.points.size() > size_t(DxfReader::maxItems) || knotTexts.size() > size_t(DxfReader::maxItems)) {
            refuse(Error::TooManyItems);
            return;
        }
    }
    const int n = int(spline.points.size());
    const int p = spline.curve.degree;
    // Only the points a curve is to pass through: which curve a CAD program fits through
    // them is its own (the tangents at the ends above all), so it is not guessed.
    if (n == 0 && fitPoints > 0) {
        addUnread(type, Why::FitPoints, c);
        return;
    }
    for (const Vec3 &point : spline.points)
        bad = bad || !usable(point);
    if (bad || !splineKnots(knotTexts, knotValues, spline.curve.knots)) {
        addUnread(type, Why::BadNumbers, c);
        return;
    }
    // For n = 4 and p = 3, i runs from 0 to 7 and i − p is clamped to [0, 1], giving
    // 0,0,0,0,1,1,1,1: a single Bézier span.
    if (p >= 1 && n > p && spline.curve.knots.empty()) {
        // No knots given: clamped and uniform.
        for (int i = 0; i <= n + p; ++i)
            spline.curve.knots.push_back(std::clamp(i - p, 0, n - p));
    } else if ((flags & 2) && p >= 1 && n >= p && int(spline.curve.knots.size()) == n + 1) {
        // Periodic with one knot per point and one more: the points wrap round.
        const std::vector<double> knots = spline.curve.knots;
        // For n = 4, p = 2 and knots 0 to 4, the period is 4. Indices −2 to 6 wrap to give knots
        // −2, −1, 0, 1, 2, 3, 4, 5, 6: nine knots for the six points that follow.
        const double period = knots[size_t(n)] - knots[0];
        spline.curve.knots.clear();
        for (int i = -p; i <= n + p; ++i) {
            const int wrapped = ((i % n) + n) % n;
            const int laps = (i - wrapped) / n;
            spline.curve.knots.push_back(knots[size_t(wrapped)] + laps * period);
        }
        // The first p points are repeated at the end. A weight is repeated only while there is
        // exactly one weight per point so far.
        for (int i = 0; i < p; ++i) {
            spline.points.push_back(spline.points[size_t(i)]);
            if (int(spline.curve.weights.size()) == n + i)
                spline.curve.weights.push_back(spline.curve.weights[size_t(i)]);
        }
    }
    // All weights equal to 1 make the curve non-rational, so they are dropped; a list with no
    // weights passes the test as well.
    if (std::all_of(spline.curve.weights.begin(), spline.curve.weights.end(), [](double w) { return w == 1; }))
        spline.curve.weights.clear();
    spline.curve.points.resize(spline.points.size());
    if (!spline.curve.valid()) {
        addUnread(type, Why::Kind, c);
        return;
    }
    const std::vector<double> &knots = spline.curve.knots;
    // Counts the distinct knot intervals inside the curve's domain. For 0,0,0,0,1,1,1,1 and degree
    // 3, k takes the values 3 and 4, and only the step from 0 to 1 counts, giving one span.
    for (size_t k = size_t(spline.curve.degree); k + 1 < knots.size() - size_t(spline.curve.degree); ++k)
        spline.spans += knots[k] < knots[k + 1] ? 1 : 0;
    spline.spans = std::max(spline.spans, 1);
    Shape s = shape(Kind::Spline, c, type);
    s.index = int(m_store->splines.size());
    m_store->splines.push_back(std::move(spline));
    keep(s, c.invisible);
}

// Groups 41 to 43 are the scales, 50 the rotation in degrees, 70 and 71 the column and row counts,
// and 44 and 45 their spacings. The counts are clamped to between 1 and 32767 so that they fit the
// qint16 fields.
void Parser::readBlockReference(Common &c, Span type)
{
    Vec3 position;
    Placement placement;
    int columns = 1;
    int rows = 1;
    Span blockName;
    Pair pair;
    while (m_in.readInRecord(pair)) {
        if (common(pair, c) || pair.into(10, position) || pair.into(210, placement.extrusion))
            continue;
        switch (pair.code) {
        case 2: blockName = m_in.spanOf(pair); break;
        case 41: placement.scale.x = pair.number(); break;
        case 42: placement.scale.y = pair.number(); break;
        case 43: placement.scale.z = pair.number(); break;
        case 50: placement.rotation = pair.number(); break;
        case 70: columns = std::clamp(pair.integer(), 1, 32767); break;
        case 71: rows = std::clamp(pair.integer(), 1, 32767); break;
        case 44: placement.columnSpacing = pair.number(); break;
        case 45: placement.rowSpacing = pair.number(); break;
        default: break;
        }
    }
    // Each scale must lie within maxMillimetres in size. Written with ! around <=, a NaN scale
    // also fails.
    const double largestScale = DxfReader::maxMillimetres;
    if (!usable(position) || !usable(placement.extrusion) || !std::isfinite(placement.rotation)
        || !usableNumber(placement.columnSpacing) || !usableNumber(placement.rowSpacing)
        || !(std::abs(placement.scale.x) <= largestScale) || !(std::abs(placement.scale.y) <= largestScale)
        || !(std::abs(placement.scale.z) <= largestScale)) {
        addUnread(type, Why::BadNumbers, c);
        return;
    }
    // A turn of a thousand turns and more is reduced in degrees, where it is exact, before
    // it is taken to radians.
    if (placement.rotation < 0 || placement.rotation >= 360)
        placement.rotation = normalised(placement.rotation, 360);
    // Copies in one place add nothing.
    if (placement.columnSpacing == 0)
        columns = 1;
    if (placement.rowSpacing == 0)
        rows = 1;
    // A reference on a frozen layer shows nothing of its block; on a layer that is off, its
    // block's contents on layer 0 are hidden with it.
    if (hiddenForGood(c.layer, c.invisible, true)) {
        addHidden();
        return;
    }
    Insert insert;
    insert.block = blockOf(blockName);
    // Counts one named reason in both tallies, with none of the layer-0 handling of addUnread.
    const auto name = [&](const KindKey &kind) {
        for (Tally &t : m_run.tally)
            addKind(t, kind, 1);
    };
    if (insert.block < 0) {
        name({blockName, Why::NoBlock});
        return;
    }
    const Block &block = m_blocks[size_t(insert.block)];
    // An external block is counted with an empty name and Why::External.
    if (block.external) {
        name({Span(), Why::External});
        return;
    }
    // Placed by a base point that cannot be used.
    if (!usable(block.base)) {
        name({type, Why::BadNumbers});
        return;
    }
    insert.position = position;
    insert.columns = qint16(columns);
    insert.rows = qint16(rows);
    // A placement is stored only when it does more than move; a pure move keeps just the position.
    if (!placement.onlyMoves()) {
        insert.placement = int(m_store->placements.size());
        m_store->placements.push_back(placement);
    }
    Shape s = shape(Kind::Insert, c, type);
    s.index = int(m_store->inserts.size());
    m_store->inserts.push_back(insert);
    // Visibility was already handled above, so keep tests only the layer.
    keep(s, false);
}

} // namespace Dxf
