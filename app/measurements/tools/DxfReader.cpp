#include "DxfReader.h"

#include "CappedRead.h"
#include "CurvePieces.h"

#include <qcustomplot.h>

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QTextCodec>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace {

constexpr double pi = 3.14159265358979323846;
constexpr double twoPi = 2 * pi;
constexpr double radiansPerDegree = pi / 180;
// Block contents visited for all references, annotations and elements not shown
// included: bounds the work of references within references whatever they hold.
constexpr qint64 maxVisits = qint64(50) * DxfReader::maxItems;
// Counts beyond any limit stay here rather than overflow.
constexpr qint64 countCap = qint64(1) << 50;

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

void trim(const char *&begin, const char *&end)
{
    while (begin < end && isSpace(*begin))
        ++begin;
    while (end > begin && isSpace(end[-1]))
        --end;
}

qint64 capped(qint64 v)
{
    return std::min(v, countCap);
}

qint64 cappedProduct(qint64 a, qint64 b)
{
    if (a == 0 || b == 0)
        return 0;
    return a > countCap / b ? countCap : a * b;
}

// Into [0, period), whatever the size of the angle.
double normalised(double angle, double period)
{
    double r = std::fmod(angle, period);
    if (r < 0)
        r += period;
    if (r >= period)
        r -= period;
    return r;
}

// Layer and block names compare without regard to the case of ASCII letters.
QByteArray nameKey(const QByteArray &name)
{
    QByteArray key = name;
    for (char &c : key)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    return key;
}

// Names from the file are in its code page: UTF-8 from R2007 on, mostly Windows-1251
// here before.
QString textOf(const QByteArray &bytes)
{
    QTextCodec::ConverterState state;
    const QString utf8 = QTextCodec::codecForName("UTF-8")->toUnicode(bytes.constData(), bytes.size(), &state);
    if (state.invalidChars == 0)
        return utf8;
    if (QTextCodec *codec = QTextCodec::codecForName("Windows-1251"))
        return codec->toUnicode(bytes);
    return QString::fromLatin1(bytes);
}

struct Vec3
{
    double x = 0;
    double y = 0;
    double z = 0;

    Vec3 operator+(const Vec3 &o) const { return {x + o.x, y + o.y, z + o.z}; }
    Vec3 operator-(const Vec3 &o) const { return {x - o.x, y - o.y, z - o.z}; }
    Vec3 operator*(double k) const { return {x * k, y * k, z * k}; }
    double length() const { return std::sqrt(x * x + y * y + z * z); }
    // Seen from above, as the drawing is shown.
    QPointF plan() const { return QPointF(x, y); }
};

Vec3 crossProduct(const Vec3 &a, const Vec3 &b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// p → m p + t.
struct Affine
{
    double m[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    Vec3 t;

    Vec3 vector(const Vec3 &v) const
    {
        return {m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z, m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z,
                m[2][0] * v.x + m[2][1] * v.y + m[2][2] * v.z};
    }
    Vec3 point(const Vec3 &p) const { return vector(p) + t; }

    static Affine translation(const Vec3 &d)
    {
        Affine a;
        a.t = d;
        return a;
    }
    static Affine scaling(const Vec3 &s)
    {
        Affine a;
        a.m[0][0] = s.x;
        a.m[1][1] = s.y;
        a.m[2][2] = s.z;
        return a;
    }
    // Counter-clockwise about the z axis.
    static Affine rotation(double radians)
    {
        Affine a;
        const double c = std::cos(radians);
        const double s = std::sin(radians);
        a.m[0][0] = c;
        a.m[0][1] = -s;
        a.m[1][0] = s;
        a.m[1][1] = c;
        return a;
    }
    // x, y and z of the object's own axes, in the world.
    static Affine axes(const Vec3 &x, const Vec3 &y, const Vec3 &z)
    {
        Affine a;
        const Vec3 columns[3] = {x, y, z};
        for (int c = 0; c < 3; ++c) {
            a.m[0][c] = columns[c].x;
            a.m[1][c] = columns[c].y;
            a.m[2][c] = columns[c].z;
        }
        return a;
    }
};

// outer after inner.
Affine operator*(const Affine &outer, const Affine &inner)
{
    Affine r;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r.m[i][j] = outer.m[i][0] * inner.m[0][j] + outer.m[i][1] * inner.m[1][j] + outer.m[i][2] * inner.m[2][j];
    r.t = outer.point(inner.t);
    return r;
}

// The object coordinate system of an extrusion direction, into world coordinates: the
// arbitrary axis algorithm of the DXF format.
Affine objectToWorld(const Vec3 &extrusion)
{
    const double length = extrusion.length();
    if (!(length > 0) || !std::isfinite(length))
        return Affine();
    const Vec3 n = extrusion * (1 / length);
    const Vec3 ax = std::abs(n.x) < 1.0 / 64 && std::abs(n.y) < 1.0 / 64 ? crossProduct({0, 1, 0}, n)
                                                                          : crossProduct({0, 0, 1}, n);
    const Vec3 x = ax * (1 / ax.length());
    const Vec3 y = crossProduct(n, x);
    return Affine::axes(x, y * (1 / y.length()), n);
}

// Millimetres per drawing unit of the header's $INSUNITS; 1 for none, an unknown one,
// and millimetres.
double millimetresPerUnit(int code)
{
    switch (code) {
    case 1: return 25.4; // inches
    case 2: return 304.8; // feet
    case 3: return 1609344.0; // miles
    case 5: return 10.0; // centimetres
    case 6: return 1000.0; // metres
    case 7: return 1e6; // kilometres
    case 8: return 25.4e-6; // microinches
    case 9: return 0.0254; // mils
    case 10: return 914.4; // yards
    case 11: return 1e-7; // ångströms
    case 12: return 1e-6; // nanometres
    case 13: return 1e-3; // micrometres
    case 14: return 100.0; // decimetres
    case 15: return 1e4; // decametres
    case 16: return 1e5; // hectometres
    case 17: return 1e12; // gigametres
    case 18: return 1.495978707e14; // astronomical units
    case 19: return 9.4607304725808e18; // light years
    case 20: return 3.0856775814913673e19; // parsecs
    case 21: return 1200.0 / 3937 * 1000; // US survey feet
    case 22: return 100.0 / 3937 * 1000; // US survey inches
    case 23: return 3600.0 / 3937 * 1000; // US survey yards
    case 24: return 6336000.0 / 3937 * 1000; // US survey miles
    default: return 1.0;
    }
}

// Entities that annotate the drawing rather than draw the part: skipped without a word.
bool isAnnotation(const QByteArray &type)
{
    static const QSet<QByteArray> annotations{
        "TEXT", "MTEXT", "ATTRIB", "ATTDEF", "DIMENSION", "ARC_DIMENSION", "LARGE_RADIAL_DIMENSION",
        "LEADER", "MULTILEADER", "MLEADER", "TOLERANCE", "HATCH", "MPOLYGON", "POINT", "VIEWPORT",
        "IMAGE", "WIPEOUT", "OLEFRAME", "OLE2FRAME", "PDFUNDERLAY", "DWFUNDERLAY", "DGNUNDERLAY",
        "ACAD_TABLE", "SHAPE", "ARCALIGNEDTEXT", "RTEXT", "LIGHT", "GEOPOSITIONMARKER"};
    return annotations.contains(type);
}

// The kind of an entity that is not read, as the user is told it: its type, printable.
QString kindOf(const QByteArray &type)
{
    QString kind;
    for (char c : type.left(32))
        kind += c > ' ' && c < 127 ? QChar(c) : QChar('?');
    return kind.isEmpty() ? QStringLiteral("?") : kind;
}

using Piece = DrawingItem::Piece;
using Omission = DxfReader::Omission;

// One pass over the file's group pairs: the header's unit, the layers, the blocks, and
// the entities of model space, each expanded and turned into pieces as it is read.
class Parser
{
public:
    Parser(const QByteArray &data, double scale)
        : m_data(data)
        , m_scale(scale)
        , m_tolerance(std::abs(DxfReader::curveTolerance * scale) * 0.8)
    {
        layerOf("0");
    }

    void run();

    DxfReader::Error error = DxfReader::Error::None;
    QString errorBlock;
    QVector<Piece> pieces;
    QVector<Omission> unread;
    int hidden = 0;
    int paperSpace = 0;
    int annotations = 0;

private:
    struct Pair
    {
        int code = -1;
        const char *text = nullptr;
        int size = 0;

        bool is(const char *word) const
        {
            return int(std::strlen(word)) == size && std::memcmp(text, word, size_t(size)) == 0;
        }
        QByteArray bytes() const { return QByteArray(text, size); }
        // Locale-independent; an unreadable number counts as 0.
        double number() const
        {
            const char *begin = text;
            const char *end = text + size;
            if (begin < end && *begin == '+')
                ++begin;
            double v = 0;
            const auto r = std::from_chars(begin, end, v);
            if (r.ec == std::errc() && r.ptr == end)
                return v;
            return bytes().toDouble();
        }
        int integer() const
        {
            const double v = number();
            return std::isfinite(v) ? int(std::clamp(v, -2147483647.0, 2147483647.0)) : 0;
        }
        // Codes base, base + 10 and base + 20 are x, y and z of one point.
        bool into(int base, Vec3 &p) const
        {
            if (code == base)
                p.x = number();
            else if (code == base + 10)
                p.y = number();
            else if (code == base + 20)
                p.z = number();
            else
                return false;
            return true;
        }
    };

    // What every entity may carry besides its geometry.
    struct Common
    {
        int layer = 0;
        bool paperSpace = false;
        bool invisible = false;
    };

    enum class Kind { Line, Conic, Spline, Insert, Unread, Annotation };
    // The kinds that become pieces of the drawing, and count against its limit.
    static bool isDrawn(Kind kind) { return kind == Kind::Line || kind == Kind::Conic || kind == Kind::Spline; }
    // An entity as read, in world coordinates of its block (or of model space): a line
    // from a to b; a conic a + b cos t + c sin t for t from t0 to t1; a spline or a
    // reference by index; `count` unread or annotating entities of one kind in a row.
    struct Shape
    {
        Kind kind = Kind::Line;
        int layer = 0;
        bool invisible = false;
        Vec3 a, b, c;
        double t0 = 0;
        double t1 = 0;
        int index = -1;
        int count = 1;
    };
    // The curve's points in the world coordinates of its block; the curve itself takes them
    // placed for each reference.
    struct Spline
    {
        CurvePieces::Nurbs curve;
        std::vector<Vec3> points;
    };
    // Block contents p are placed at outer (array offset (scale (p - base))).
    struct Insert
    {
        QByteArray block;
        Affine outer;
        Vec3 scale{1, 1, 1};
        int columns = 1;
        int rows = 1;
        double columnSpacing = 0;
        double rowSpacing = 0;
    };
    struct Block
    {
        QByteArray name;
        Vec3 base;
        bool external = false;
        std::vector<Shape> shapes;
        // Measured once, for all references: elements to show (at least), shapes
        // visited, and levels of references within.
        enum { Unmeasured, Measuring, Measured } state = Unmeasured;
        qint64 elements = 0;
        qint64 visits = 0;
        int levels = 0;
    };
    struct Layer
    {
        bool hidden = false;
        bool frozen = false;
    };
    struct Vertex
    {
        Vec3 at;
        double bulge = 0;
    };

    bool readLine(const char *&begin, const char *&end);
    bool readPair(Pair &pair);
    // Pairs of one record: false at the end of the file and before the next record's
    // code 0, which is left unread.
    bool readEntityPair(Pair &pair);
    bool common(const Pair &pair, Common &c);
    void skipRecord(Common &c);
    // The next record of a section, or of a block when end is "ENDBLK": false after the
    // end record, and before another section or the end of the drawing (left unread).
    bool nextRecord(Pair &pair, const char *end);
    bool failed() const { return error != DxfReader::Error::None; }

    void readHeader();
    void readTables();
    void readLayer();
    void readBlocks();
    void readBlock();
    void readEntities();
    // True for an entity of paper space, which the part is not drawn in.
    bool readEntity(const QByteArray &type, std::vector<Shape> &out);
    void readLineEntity(Common &c, std::vector<Shape> &out);
    void readCircleEntity(bool arc, Common &c, std::vector<Shape> &out);
    void readEllipseEntity(Common &c, std::vector<Shape> &out);
    void readPolylineEntity(Common &c, std::vector<Shape> &out);
    void readOldPolyline(Common &c, std::vector<Shape> &out);
    void readSplineEntity(Common &c, std::vector<Shape> &out);
    void readBlockReference(Common &c, std::vector<Shape> &out);

    void addPolyline(const std::vector<Vertex> &vertices, bool closed, const Affine &toWorld, const Common &c,
                     std::vector<Shape> &out);
    void addUnread(const QString &kind, const Common &c, std::vector<Shape> &out);
    void addAnnotation(const Common &c, std::vector<Shape> &out);
    Shape shape(Kind kind, const Common &c) const;
    int layerOf(const QByteArray &name);
    int kindIndex(const QString &kind);

    bool measure(int block, int depth);
    void expand(const std::vector<Shape> &shapes, const Affine &toDisplay, int inheritedLayer);
    void expandReference(const Insert &insert, const Affine &toDisplay, int layer);
    void draw(const Shape &s, const Affine &toDisplay);
    void noteUnread(int kind, int count);
    bool countElement();

    QByteArray m_data;
    int m_pos = 0;
    double m_scale;
    double m_millimetres = 1;
    double m_tolerance;
    std::vector<Layer> m_layers;
    QHash<QByteArray, int> m_layerIndex;
    std::vector<Block> m_blocks;
    QHash<QByteArray, int> m_blockIndex;
    std::vector<Spline> m_splines;
    std::vector<Insert> m_inserts;
    QStringList m_kinds;
    QHash<QString, int> m_kindIndex;
    std::vector<int> m_unreadAt; // by kind: where in unread, or -1
    qint64 m_elements = 0;
    qint64 m_visits = 0;
    int m_referenceDepth = 0;
};

bool Parser::readLine(const char *&begin, const char *&end)
{
    if (m_pos >= m_data.size())
        return false;
    const char *data = m_data.constData();
    const int size = m_data.size();
    const void *newline = std::memchr(data + m_pos, '\n', size_t(size - m_pos));
    const int lineEnd = newline ? int(static_cast<const char *>(newline) - data) : size;
    begin = data + m_pos;
    end = data + lineEnd;
    m_pos = newline ? lineEnd + 1 : size;
    return true;
}

bool Parser::readPair(Pair &pair)
{
    const char *begin = nullptr;
    const char *end = nullptr;
    // A line that is no group code is passed over: the pairs go on from the next one.
    for (;;) {
        if (!readLine(begin, end))
            return false;
        trim(begin, end);
        int code = 0;
        const auto r = std::from_chars(begin, end, code);
        if (begin < end && r.ec == std::errc() && r.ptr == end) {
            pair.code = code;
            break;
        }
    }
    if (!readLine(begin, end))
        return false;
    trim(begin, end);
    pair.text = begin;
    pair.size = int(end - begin);
    return true;
}

bool Parser::readEntityPair(Pair &pair)
{
    if (failed())
        return false;
    const int at = m_pos;
    if (!readPair(pair))
        return false;
    if (pair.code == 0) {
        m_pos = at;
        return false;
    }
    return true;
}

bool Parser::common(const Pair &pair, Common &c)
{
    switch (pair.code) {
    case 8:
        c.layer = layerOf(pair.bytes());
        return true;
    case 60:
        c.invisible = pair.integer() == 1;
        return true;
    case 67:
        c.paperSpace = pair.integer() == 1;
        return true;
    default:
        return false;
    }
}

void Parser::skipRecord(Common &c)
{
    Pair pair;
    while (readEntityPair(pair))
        common(pair, c);
}

bool Parser::nextRecord(Pair &pair, const char *end)
{
    const bool inBlock = std::strcmp(end, "ENDBLK") == 0;
    while (!failed()) {
        const int at = m_pos;
        if (!readPair(pair))
            return false;
        if (pair.code != 0)
            continue;
        if (pair.is(end)) {
            Common ignored;
            skipRecord(ignored);
            return false;
        }
        if (pair.is("ENDSEC") || pair.is("EOF") || pair.is("SECTION") || (inBlock && pair.is("BLOCK"))) {
            m_pos = at;
            return false;
        }
        return true;
    }
    return false;
}

void Parser::run()
{
    if (m_data.startsWith("\xEF\xBB\xBF"))
        m_pos = 3;
    Pair pair;
    while (!failed() && readPair(pair)) {
        if (pair.code != 0 || !pair.is("SECTION"))
            continue;
        const int at = m_pos;
        Pair name;
        if (!readPair(name))
            break;
        if (name.code != 2) {
            m_pos = at;
            continue;
        }
        if (name.is("HEADER")) {
            readHeader();
        } else if (name.is("TABLES")) {
            readTables();
        } else if (name.is("BLOCKS")) {
            readBlocks();
        } else if (name.is("ENTITIES")) {
            // The drawing ends with its entities: what follows is not read.
            readEntities();
            break;
        }
    }
}

void Parser::readHeader()
{
    Pair pair;
    while (readEntityPair(pair)) {
        if (pair.code == 9 && pair.is("$INSUNITS")) {
            Pair value;
            if (readEntityPair(value) && value.code == 70)
                m_millimetres = millimetresPerUnit(value.integer());
        }
    }
}

void Parser::readTables()
{
    Pair pair;
    while (nextRecord(pair, "ENDSEC"))
        if (pair.is("LAYER"))
            readLayer();
}

void Parser::readLayer()
{
    QByteArray name;
    int flags = 0;
    int colour = 7;
    Pair pair;
    while (readEntityPair(pair)) {
        if (pair.code == 2)
            name = pair.bytes();
        else if (pair.code == 70)
            flags = pair.integer();
        else if (pair.code == 62)
            colour = pair.integer();
    }
    Layer &layer = m_layers[size_t(layerOf(name))];
    // A negative colour turns the layer off; bit 1 freezes it.
    layer.frozen = flags & 1;
    layer.hidden = layer.frozen || colour < 0;
}

void Parser::readBlocks()
{
    Pair pair;
    while (nextRecord(pair, "ENDSEC"))
        if (pair.is("BLOCK"))
            readBlock();
}

void Parser::readBlock()
{
    Block block;
    Pair pair;
    while (readEntityPair(pair)) {
        if (pair.into(10, block.base))
            continue;
        if (pair.code == 2)
            block.name = pair.bytes();
        // External references: their drawing is in another file.
        else if (pair.code == 70)
            block.external = pair.integer() & (4 | 8);
    }
    while (nextRecord(pair, "ENDBLK")) {
        const size_t before = block.shapes.size();
        readEntity(pair.bytes(), block.shapes);
        // Kept for every reference to come: counts against the limit as read.
        for (size_t i = before; i < block.shapes.size() && !failed(); ++i) {
            if (isDrawn(block.shapes[i].kind))
                countElement();
        }
    }
    if (failed())
        return;
    // A later definition of the same name replaces the earlier.
    const QByteArray key = nameKey(block.name);
    const auto found = m_blockIndex.constFind(key);
    if (found != m_blockIndex.constEnd()) {
        m_blocks[size_t(*found)] = std::move(block);
    } else {
        m_blockIndex.insert(key, int(m_blocks.size()));
        m_blocks.push_back(std::move(block));
    }
}

void Parser::readEntities()
{
    const Affine toDisplay = Affine::scaling(Vec3{1, 1, 1} * (m_scale * m_millimetres));
    std::vector<Shape> shapes;
    Pair pair;
    while (nextRecord(pair, "ENDSEC")) {
        const size_t splines = m_splines.size();
        const size_t inserts = m_inserts.size();
        if (readEntity(pair.bytes(), shapes))
            ++paperSpace;
        else
            expand(shapes, toDisplay, -1);
        shapes.clear();
        m_splines.resize(splines);
        m_inserts.resize(inserts);
    }
}

bool Parser::readEntity(const QByteArray &type, std::vector<Shape> &out)
{
    Common c;
    if (type == "LINE")
        readLineEntity(c, out);
    else if (type == "CIRCLE")
        readCircleEntity(false, c, out);
    else if (type == "ARC")
        readCircleEntity(true, c, out);
    else if (type == "ELLIPSE")
        readEllipseEntity(c, out);
    else if (type == "LWPOLYLINE")
        readPolylineEntity(c, out);
    else if (type == "POLYLINE")
        readOldPolyline(c, out);
    else if (type == "SPLINE")
        readSplineEntity(c, out);
    else if (type == "INSERT")
        readBlockReference(c, out);
    else if (isAnnotation(type)) {
        skipRecord(c);
        addAnnotation(c, out);
    } else if (type == "VERTEX" || type == "SEQEND") {
        // Without their polyline: nothing to draw.
        skipRecord(c);
    } else {
        skipRecord(c);
        addUnread(kindOf(type), c, out);
    }
    return c.paperSpace;
}

Parser::Shape Parser::shape(Kind kind, const Common &c) const
{
    Shape s;
    s.kind = kind;
    s.layer = c.layer;
    s.invisible = c.invisible;
    return s;
}

void Parser::readLineEntity(Common &c, std::vector<Shape> &out)
{
    Vec3 a, b;
    Pair pair;
    while (readEntityPair(pair))
        common(pair, c) || pair.into(10, a) || pair.into(11, b);
    Shape s = shape(Kind::Line, c);
    s.a = a;
    s.b = b;
    out.push_back(s);
}

void Parser::readCircleEntity(bool arc, Common &c, std::vector<Shape> &out)
{
    Vec3 centre;
    Vec3 extrusion{0, 0, 1};
    double radius = 0;
    double start = 0;
    double end = 360;
    Pair pair;
    while (readEntityPair(pair)) {
        if (common(pair, c) || pair.into(10, centre) || pair.into(210, extrusion))
            continue;
        if (pair.code == 40)
            radius = std::abs(pair.number());
        else if (pair.code == 50)
            start = pair.number();
        else if (pair.code == 51)
            end = pair.number();
    }
    // Counter-clockwise from start to end; equal angles given as different numbers (0
    // and 360) make a whole turn.
    double from = 0;
    double to = 360;
    if (arc) {
        if (!std::isfinite(start) || !std::isfinite(end))
            return;
        from = normalised(start, 360);
        to = normalised(end, 360);
        if (to < from || (to == from && start != end))
            to += 360;
    }
    // Centre and angles are in the object's own plane.
    const Affine toWorld = objectToWorld(extrusion);
    Shape s = shape(Kind::Conic, c);
    s.a = toWorld.point(centre);
    s.b = toWorld.vector({radius, 0, 0});
    s.c = toWorld.vector({0, radius, 0});
    s.t0 = from * radiansPerDegree;
    s.t1 = to * radiansPerDegree;
    out.push_back(s);
}

void Parser::readEllipseEntity(Common &c, std::vector<Shape> &out)
{
    Vec3 centre;
    Vec3 major;
    Vec3 extrusion{0, 0, 1};
    double ratio = 0;
    double t0 = 0;
    double t1 = twoPi;
    Pair pair;
    while (readEntityPair(pair)) {
        if (common(pair, c) || pair.into(10, centre) || pair.into(11, major) || pair.into(210, extrusion))
            continue;
        if (pair.code == 40)
            ratio = pair.number();
        else if (pair.code == 41)
            t0 = pair.number();
        else if (pair.code == 42)
            t1 = pair.number();
    }
    if (!std::isfinite(t0) || !std::isfinite(t1))
        return;
    // In world coordinates; the extrusion only says which way the minor axis points.
    const double length = extrusion.length();
    const Vec3 normal = length > 0 ? extrusion * (1 / length) : Vec3{0, 0, 1};
    Shape s = shape(Kind::Conic, c);
    s.a = centre;
    s.b = major;
    s.c = crossProduct(normal, major) * ratio;
    s.t0 = normalised(t0, twoPi);
    s.t1 = normalised(t1, twoPi);
    if (s.t1 <= s.t0)
        s.t1 += twoPi;
    out.push_back(s);
}

void Parser::readPolylineEntity(Common &c, std::vector<Shape> &out)
{
    std::vector<Vertex> vertices;
    Vec3 extrusion{0, 0, 1};
    double elevation = 0;
    double pendingX = 0;
    int flags = 0;
    Pair pair;
    while (readEntityPair(pair)) {
        if (common(pair, c) || pair.into(210, extrusion))
            continue;
        switch (pair.code) {
        case 70: flags = pair.integer(); break;
        case 38: elevation = pair.number(); break;
        case 10: pendingX = pair.number(); break;
        case 20:
            vertices.push_back({{pendingX, pair.number(), 0}, 0});
            // Each vertex makes a piece: more than the limit can never be shown.
            if (vertices.size() > size_t(DxfReader::maxItems) + 1) {
                error = DxfReader::Error::TooManyItems;
                return;
            }
            break;
        case 42:
            if (!vertices.empty())
                vertices.back().bulge = pair.number();
            break;
        default: break;
        }
    }
    for (Vertex &v : vertices)
        v.at.z = elevation;
    // Bit 1 closes the polyline; other bits (line-type generation) do not.
    addPolyline(vertices, flags & 1, objectToWorld(extrusion), c, out);
}

void Parser::readOldPolyline(Common &c, std::vector<Shape> &out)
{
    Vec3 extrusion{0, 0, 1};
    double elevation = 0;
    int flags = 0;
    Pair pair;
    while (readEntityPair(pair)) {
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
    while (!failed()) {
        const int at = m_pos;
        if (!readPair(pair))
            break;
        if (pair.code != 0)
            continue;
        if (pair.is("SEQEND")) {
            Common ignored;
            skipRecord(ignored);
            break;
        }
        if (!pair.is("VERTEX")) {
            m_pos = at;
            break;
        }
        Vertex v;
        int vertexFlags = 0;
        Common ignored;
        while (readEntityPair(pair)) {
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
        if (vertices.size() > size_t(DxfReader::maxItems)) {
            error = DxfReader::Error::TooManyItems;
            return;
        }
        vertices.push_back(v);
    }
    if (flags & (16 | 64)) {
        addUnread(QStringLiteral("POLYLINE (сеть)"), c, out);
        return;
    }
    if (spatial) {
        // Points in the world; no bulges.
        for (Vertex &v : vertices)
            v.bulge = 0;
        addPolyline(vertices, flags & 1, Affine(), c, out);
        return;
    }
    for (Vertex &v : vertices)
        v.at.z = elevation;
    addPolyline(vertices, flags & 1, objectToWorld(extrusion), c, out);
}

void Parser::addPolyline(const std::vector<Vertex> &vertices, bool closed, const Affine &toWorld, const Common &c,
                         std::vector<Shape> &out)
{
    if (vertices.size() < 2)
        return;
    const auto segment = [&](const Vertex &from, const Vertex &to) {
        const QPointF a(from.at.x, from.at.y);
        const QPointF b(to.at.x, to.at.y);
        const QPointF chord = b - a;
        const double length = std::hypot(chord.x(), chord.y());
        const double bulge = from.bulge;
        Shape s = shape(Kind::Line, c);
        s.a = toWorld.point(from.at);
        s.b = toWorld.point(to.at);
        if (bulge != 0 && length > 0 && std::isfinite(bulge)) {
            // The bulge is the tangent of a quarter of the included angle; positive turns
            // counter-clockwise from `from` to `to`.
            const double half = 2 * std::atan(bulge);
            const QPointF unit = chord / length;
            const QPointF left(-unit.y(), unit.x());
            const QPointF centre = (a + b) / 2 + left * (length / 2 / std::tan(half));
            const QPointF u = a - centre;
            const QPointF v = bulge > 0 ? QPointF(-u.y(), u.x()) : QPointF(u.y(), -u.x());
            // An arc too flat to be told from its chord stays a line.
            if (std::isfinite(centre.x()) && std::isfinite(centre.y())) {
                s.kind = Kind::Conic;
                s.a = toWorld.point({centre.x(), centre.y(), from.at.z});
                s.b = toWorld.vector({u.x(), u.y(), 0});
                s.c = toWorld.vector({v.x(), v.y(), 0});
                s.t0 = 0;
                s.t1 = 2 * std::abs(half);
            }
        } else if (!std::isfinite(bulge)) {
            s.a.x = qQNaN();
        }
        out.push_back(s);
    };
    for (size_t i = 0; i + 1 < vertices.size(); ++i)
        segment(vertices[i], vertices[i + 1]);
    if (closed)
        segment(vertices.back(), vertices.front());
}

void Parser::readSplineEntity(Common &c, std::vector<Shape> &out)
{
    Spline spline;
    int flags = 0;
    int fitPoints = 0;
    Pair pair;
    while (readEntityPair(pair)) {
        if (common(pair, c))
            continue;
        switch (pair.code) {
        case 70: flags = pair.integer(); break;
        case 71: spline.curve.degree = pair.integer(); break;
        case 40: spline.curve.knots.push_back(pair.number()); break;
        case 41: spline.curve.weights.push_back(pair.number()); break;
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
        if (spline.points.size() > size_t(DxfReader::maxItems) || spline.curve.knots.size() > size_t(DxfReader::maxItems)) {
            error = DxfReader::Error::TooManyItems;
            return;
        }
    }
    const int n = int(spline.points.size());
    const int p = spline.curve.degree;
    // Only the points a curve is to pass through: which curve a CAD program fits through
    // them is its own (the tangents at the ends above all), so it is not guessed.
    if (n == 0 && fitPoints > 0) {
        addUnread(QStringLiteral("SPLINE (по определяющим точкам)"), c, out);
        return;
    }
    if (p >= 1 && n > p && spline.curve.knots.empty()) {
        // No knots given: clamped and uniform.
        for (int i = 0; i <= n + p; ++i)
            spline.curve.knots.push_back(std::clamp(i - p, 0, n - p));
    } else if ((flags & 2) && p >= 1 && n >= p && int(spline.curve.knots.size()) == n + 1) {
        // Periodic with one knot per point and one more: the points wrap round.
        const std::vector<double> knots = spline.curve.knots;
        const double period = knots[size_t(n)] - knots[0];
        spline.curve.knots.clear();
        for (int i = -p; i <= n + p; ++i) {
            const int wrapped = ((i % n) + n) % n;
            const int laps = (i - wrapped) / n;
            spline.curve.knots.push_back(knots[size_t(wrapped)] + laps * period);
        }
        for (int i = 0; i < p; ++i) {
            spline.points.push_back(spline.points[size_t(i)]);
            if (int(spline.curve.weights.size()) == n + i)
                spline.curve.weights.push_back(spline.curve.weights[size_t(i)]);
        }
    }
    if (std::all_of(spline.curve.weights.begin(), spline.curve.weights.end(), [](double w) { return w == 1; }))
        spline.curve.weights.clear();
    spline.curve.points.resize(spline.points.size());
    if (!spline.curve.valid()) {
        addUnread(QStringLiteral("SPLINE"), c, out);
        return;
    }
    Shape s = shape(Kind::Spline, c);
    s.index = int(m_splines.size());
    m_splines.push_back(std::move(spline));
    out.push_back(s);
}

void Parser::readBlockReference(Common &c, std::vector<Shape> &out)
{
    Insert insert;
    Vec3 position;
    Vec3 extrusion{0, 0, 1};
    double rotation = 0;
    Pair pair;
    while (readEntityPair(pair)) {
        if (common(pair, c) || pair.into(10, position) || pair.into(210, extrusion))
            continue;
        switch (pair.code) {
        case 2: insert.block = pair.bytes(); break;
        case 41: insert.scale.x = pair.number(); break;
        case 42: insert.scale.y = pair.number(); break;
        case 43: insert.scale.z = pair.number(); break;
        case 50: rotation = pair.number(); break;
        case 70: insert.columns = std::clamp(pair.integer(), 1, 32767); break;
        case 71: insert.rows = std::clamp(pair.integer(), 1, 32767); break;
        case 44: insert.columnSpacing = pair.number(); break;
        case 45: insert.rowSpacing = pair.number(); break;
        default: break;
        }
    }
    // Copies in one place add nothing.
    if (insert.columnSpacing == 0)
        insert.columns = 1;
    if (insert.rowSpacing == 0)
        insert.rows = 1;
    // Placed, turned about the insertion point, in the plane of the extrusion; the rows
    // and columns are turned along.
    insert.outer = objectToWorld(extrusion) * Affine::translation(position)
        * Affine::rotation(std::isfinite(rotation) ? rotation * radiansPerDegree : 0);
    Shape s = shape(Kind::Insert, c);
    s.index = int(m_inserts.size());
    m_inserts.push_back(std::move(insert));
    out.push_back(s);
}

void Parser::addUnread(const QString &kind, const Common &c, std::vector<Shape> &out)
{
    const int index = kindIndex(kind);
    if (!out.empty() && out.back().kind == Kind::Unread && out.back().index == index && out.back().layer == c.layer
        && out.back().invisible == c.invisible && out.back().count < DxfReader::maxItems) {
        ++out.back().count;
        return;
    }
    Shape s = shape(Kind::Unread, c);
    s.index = index;
    out.push_back(s);
}

void Parser::addAnnotation(const Common &c, std::vector<Shape> &out)
{
    if (!out.empty() && out.back().kind == Kind::Annotation && out.back().count < DxfReader::maxItems) {
        ++out.back().count;
        return;
    }
    out.push_back(shape(Kind::Annotation, c));
}

int Parser::layerOf(const QByteArray &name)
{
    const QByteArray key = nameKey(name);
    const auto found = m_layerIndex.constFind(key);
    if (found != m_layerIndex.constEnd())
        return *found;
    const int index = int(m_layers.size());
    m_layers.push_back(Layer());
    m_layerIndex.insert(key, index);
    return index;
}

int Parser::kindIndex(const QString &kind)
{
    const auto found = m_kindIndex.constFind(kind);
    if (found != m_kindIndex.constEnd())
        return *found;
    m_kinds.append(kind);
    m_kindIndex.insert(kind, m_kinds.size() - 1);
    return m_kinds.size() - 1;
}

bool Parser::countElement()
{
    if (m_elements >= DxfReader::maxItems) {
        error = DxfReader::Error::TooManyItems;
        return false;
    }
    ++m_elements;
    return true;
}

// The block's elements, visits and levels, over all references within, before any is
// followed: a reference to itself, references deeper than the limit and more than the
// limits hold are refused without building anything.
bool Parser::measure(int index, int depth)
{
    Block &block = m_blocks[size_t(index)];
    if (block.state == Block::Measured)
        return true;
    if (block.state == Block::Measuring || depth > DxfReader::maxNesting) {
        error = block.state == Block::Measuring ? DxfReader::Error::BlockCycle : DxfReader::Error::TooDeep;
        errorBlock = textOf(block.name);
        return false;
    }
    block.state = Block::Measuring;
    qint64 elements = 0;
    qint64 visits = qint64(block.shapes.size());
    int levels = 1;
    for (const Shape &s : block.shapes) {
        if (isDrawn(s.kind)) {
            // Those on layer 0 show as their reference's layer allows: counted.
            if (!s.invisible && (s.layer == 0 || !m_layers[size_t(s.layer)].hidden))
                ++elements;
        } else if (s.kind == Kind::Insert) {
            const Insert &insert = m_inserts[size_t(s.index)];
            const int child = m_blockIndex.value(nameKey(insert.block), -1);
            if (child < 0 || m_blocks[size_t(child)].external)
                continue;
            if (!measure(child, depth + 1))
                return false;
            const Block &inner = m_blocks[size_t(child)];
            const qint64 copies = qint64(insert.columns) * insert.rows;
            elements = capped(elements + cappedProduct(copies, inner.elements));
            visits = capped(visits + cappedProduct(copies, inner.visits + 1));
            levels = std::max(levels, inner.levels + 1);
        }
    }
    Block &measured = m_blocks[size_t(index)];
    measured.state = Block::Measured;
    measured.elements = elements;
    measured.visits = visits;
    measured.levels = levels;
    return true;
}

void Parser::expand(const std::vector<Shape> &shapes, const Affine &toDisplay, int inheritedLayer)
{
    for (const Shape &s : shapes) {
        if (failed())
            return;
        // Contents on layer 0 take the layer of their reference.
        const int layer = s.layer == 0 && inheritedLayer >= 0 ? inheritedLayer : s.layer;
        const bool shown = !s.invisible && !m_layers[size_t(layer)].hidden;
        switch (s.kind) {
        case Kind::Annotation:
            annotations += s.count;
            break;
        case Kind::Unread:
            if (shown)
                noteUnread(s.index, s.count);
            else
                hidden += s.count;
            break;
        case Kind::Insert:
            // A reference on a frozen layer hides all of its block; on a layer that is
            // off, only what takes the reference's layer.
            if (s.invisible || m_layers[size_t(layer)].frozen)
                ++hidden;
            else
                expandReference(m_inserts[size_t(s.index)], toDisplay, layer);
            break;
        default:
            if (shown)
                draw(s, toDisplay);
            else
                ++hidden;
            break;
        }
    }
}

void Parser::expandReference(const Insert &insert, const Affine &toDisplay, int layer)
{
    const int index = m_blockIndex.value(nameKey(insert.block), -1);
    if (index < 0)
        return;
    if (m_blocks[size_t(index)].external) {
        noteUnread(kindIndex(QStringLiteral("внешняя ссылка")), 1);
        return;
    }
    if (!measure(index, 1))
        return;
    const Block &block = m_blocks[size_t(index)];
    if (block.levels > DxfReader::maxNesting) {
        error = DxfReader::Error::TooDeep;
        errorBlock = textOf(block.name);
        return;
    }
    // The outermost reference answers for all within it.
    const qint64 copies = qint64(insert.columns) * insert.rows;
    if (m_referenceDepth == 0) {
        const qint64 visits = cappedProduct(copies, block.visits);
        if (m_elements + cappedProduct(copies, block.elements) > DxfReader::maxItems
            || m_visits + visits > maxVisits) {
            error = DxfReader::Error::TooManyItems;
            return;
        }
        m_visits += visits;
    }
    ++m_referenceDepth;
    const Affine inner = Affine::scaling(insert.scale) * Affine::translation(Vec3() - block.base);
    for (int row = 0; row < insert.rows && !failed(); ++row) {
        for (int column = 0; column < insert.columns && !failed(); ++column) {
            const Affine offset = Affine::translation({column * insert.columnSpacing, row * insert.rowSpacing, 0});
            expand(block.shapes, toDisplay * insert.outer * offset * inner, layer);
        }
    }
    --m_referenceDepth;
}

void Parser::noteUnread(int kind, int count)
{
    if (m_unreadAt.size() <= size_t(kind))
        m_unreadAt.resize(size_t(kind) + 1, -1);
    const int at = m_unreadAt[size_t(kind)];
    if (at < 0) {
        m_unreadAt[size_t(kind)] = unread.size();
        unread.append({m_kinds[kind], count});
    } else {
        unread[at].count = int(std::min<qint64>(qint64(unread[at].count) + count, std::numeric_limits<int>::max()));
    }
}

void Parser::draw(const Shape &s, const Affine &toDisplay)
{
    const int before = pieces.size();
    const int room = int(DxfReader::maxItems - m_elements);
    CurvePieces::Result result = CurvePieces::Result::Done;
    if (s.kind == Kind::Line) {
        const QPointF a = toDisplay.point(s.a).plan();
        const QPointF b = toDisplay.point(s.b).plan();
        if (!std::isfinite(a.x()) || !std::isfinite(a.y()) || !std::isfinite(b.x()) || !std::isfinite(b.y()))
            return;
        if (room < 1)
            result = CurvePieces::Result::TooMany;
        else
            pieces.append(CurvePieces::line(a, b));
    } else if (s.kind == Kind::Conic) {
        result = CurvePieces::conic(toDisplay.point(s.a).plan(), toDisplay.vector(s.b).plan(),
                                    toDisplay.vector(s.c).plan(), s.t0, s.t1, m_tolerance, before + room, &pieces);
    } else {
        Spline &spline = m_splines[size_t(s.index)];
        for (size_t i = 0; i < spline.points.size(); ++i)
            spline.curve.points[i] = toDisplay.point(spline.points[i]).plan();
        result = CurvePieces::nurbs(spline.curve, m_tolerance, before + room, &pieces);
    }
    if (result == CurvePieces::Result::TooMany)
        error = DxfReader::Error::TooManyItems;
    if (result != CurvePieces::Result::Done) {
        pieces.resize(before);
        return;
    }
    m_elements += pieces.size() - before;
}

} // namespace

DxfReader::DxfReader(QCustomPlot *plot) : m_plot(plot) {}

DxfReader::~DxfReader()
{
    removeItems(m_items);
}

QVector<QCPAbstractItem *> DxfReader::takeItems()
{
    QVector<QCPAbstractItem *> taken;
    taken.swap(m_items);
    return taken;
}

bool DxfReader::load(const QString &path, double scale)
{
    QFile file(path);
    if (QFileInfo(path).isDir() || !file.open(QIODevice::ReadOnly)) {
        qDebug() << "Can't open file " << path;
        m_error = Error::CannotOpen;
        return false;
    }
    CappedRead read = readCapped(file, maxFileSize);
    file.close();
    if (read.tooLarge || read.failed) {
        m_error = read.tooLarge ? Error::TooLarge : Error::CannotOpen;
        return false;
    }
    if (read.data.startsWith("AutoCAD Binary DXF")) {
        m_error = Error::Binary;
        return false;
    }
    Parser parser(read.data, scale);
    read.data.clear();
    parser.run();
    m_error = parser.error;
    m_errorBlock = parser.errorBlock;
    if (m_error != Error::None)
        return false;
    m_unread = parser.unread;
    m_hidden = parser.hidden;
    m_paperSpace = parser.paperSpace;
    m_annotations = parser.annotations;
    m_pieceCount = parser.pieces.size();
    createItems(std::move(parser.pieces));
    return true;
}

void DxfReader::createItems(QVector<DxfElement> elements)
{
    if (!m_plot || elements.isEmpty())
        return;
    // Made on its layer: moving an item between layers scans the layers' lists.
    QCPLayer *previous = m_plot->currentLayer();
    m_plot->setCurrentLayer(QStringLiteral("overlay"));
    auto *drawing = new DrawingItem(m_plot);
    m_plot->setCurrentLayer(previous);
    drawing->setPieces(std::move(elements));
    m_items.append(drawing);
}

void DxfReader::removeItems(QVector<QCPAbstractItem *> &items)
{
    if (m_plot)
        for (QCPAbstractItem *item : qAsConst(items))
            m_plot->removeItem(item);
    items.clear();
}
