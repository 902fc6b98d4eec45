#include "DxfReader.h"

#include "CappedRead.h"
#include "CurvePieces.h"

#include <qcustomplot.h>

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTextCodec>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <deque>
#include <limits>
#include <unordered_map>
#include <vector>

namespace {

constexpr double pi = 3.14159265358979323846;
constexpr double twoPi = 2 * pi;
constexpr double radiansPerDegree = pi / 180;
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

qint64 cappedSum(qint64 a, qint64 b)
{
    return std::min(a + b, countCap);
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

char upper(char c)
{
    return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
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

// Text from the file as the user is told it: printable ASCII, at most `limit` characters.
QString printable(const char *text, int size, int limit = 32)
{
    QString shown;
    for (int i = 0; i < size && i < limit; ++i)
        shown += text[i] >= ' ' && text[i] < 127 ? QChar(text[i]) : QChar('?');
    if (size > limit)
        shown += QStringLiteral("…");
    return shown;
}

// Group codes whose values are numbers; the others hold texts, names and handles.
bool isNumericCode(int code)
{
    return (code >= 10 && code <= 79) || (code >= 90 && code <= 99) || (code >= 110 && code <= 149)
        || (code >= 160 && code <= 179) || (code >= 210 && code <= 239) || (code >= 270 && code <= 299)
        || (code >= 370 && code <= 389) || (code >= 400 && code <= 409) || (code >= 420 && code <= 429)
        || (code >= 440 && code <= 469) || (code >= 1010 && code <= 1071);
}

// The whole text as a number in the C locale: a sign, digits with a point, an exponent;
// also "nan" and "inf", which the entities that hold them are named for.
bool parseNumber(const char *begin, const char *end, double &value)
{
    if (begin < end && *begin == '+') {
        ++begin;
        if (begin < end && *begin == '-')
            return false;
    }
    if (begin == end)
        return false;
    const auto r = std::from_chars(begin, end, value);
    if (r.ptr != end)
        return false;
    if (r.ec == std::errc())
        return true;
    if (r.ec != std::errc::result_out_of_range)
        return false;
    // Beyond a double: infinite, or below its smallest.
    const char *e = std::find_if(begin, end, [](char c) { return c == 'e' || c == 'E'; });
    const bool negative = *begin == '-';
    const bool tiny = e + 1 < end && e[1] == '-';
    value = tiny ? 0.0 : std::numeric_limits<double>::infinity();
    if (negative)
        value = -value;
    return true;
}

// A decimal number as written, exactly: mantissa · 10^exponent, while it has at most 36
// digits that are not trailing zeros.
struct Decimal
{
    __int128 mantissa = 0;
    int exponent = 0;
};

bool exactDecimal(const char *begin, const char *end, Decimal &d)
{
    bool negative = false;
    if (begin < end && (*begin == '+' || *begin == '-'))
        negative = *begin++ == '-';
    __int128 m = 0;
    int digits = 0;
    int exponent = 0;
    bool any = false;
    bool point = false;
    for (; begin < end; ++begin) {
        const char c = *begin;
        if (c == '.') {
            if (point)
                return false;
            point = true;
            continue;
        }
        if (c < '0' || c > '9')
            break;
        any = true;
        if (m == 0 && c == '0') {
            if (point)
                --exponent;
            continue;
        }
        if (digits >= 36) {
            if (c != '0')
                return false;
            if (!point)
                ++exponent;
            continue;
        }
        m = m * 10 + (c - '0');
        ++digits;
        if (point)
            --exponent;
    }
    if (!any)
        return false;
    if (begin < end) {
        if (*begin != 'e' && *begin != 'E')
            return false;
        ++begin;
        if (begin < end && *begin == '+')
            ++begin;
        int x = 0;
        const auto r = std::from_chars(begin, end, x);
        if (r.ec != std::errc() || r.ptr != end || x > 100000 || x < -100000)
            return false;
        exponent += x;
    }
    d.mantissa = negative ? -m : m;
    d.exponent = exponent;
    return true;
}

using Piece = DrawingItem::Piece;
using Omission = DxfReader::Omission;
using Error = DxfReader::Error;

// A name in the file by its place: kept so, a name costs a few bytes whatever its length.
struct Span
{
    quint32 offset = 0;
    quint32 length = 0;
};

// Names met in the file, found again by their text without regard to the case of ASCII
// letters.
class NameTable
{
public:
    explicit NameTable(const QByteArray &data) : m_data(data) {}

    int find(Span name) const
    {
        if (m_slots.empty())
            return -1;
        const quint32 hash = hashOf(name);
        const size_t mask = m_slots.size() - 1;
        for (size_t i = hash & mask;; i = (i + 1) & mask) {
            const qint32 at = m_slots[i];
            if (at < 0)
                return -1;
            if (m_entries[size_t(at)].hash == hash && equal(m_entries[size_t(at)].name, name))
                return at;
        }
    }

    // Its index; new names are numbered on.
    int insert(Span name)
    {
        const int found = find(name);
        if (found >= 0)
            return found;
        if ((m_entries.size() + 1) * 2 > m_slots.size())
            grow();
        const int index = int(m_entries.size());
        m_entries.push_back({name, hashOf(name)});
        place(index);
        return index;
    }

private:
    struct Entry
    {
        Span name;
        quint32 hash;
    };

    quint32 hashOf(Span name) const
    {
        const char *text = m_data.constData() + name.offset;
        quint32 hash = 2166136261u;
        for (quint32 i = 0; i < name.length; ++i)
            hash = (hash ^ quint8(upper(text[i]))) * 16777619u;
        return hash;
    }
    bool equal(Span a, Span b) const
    {
        if (a.length != b.length)
            return false;
        const char *x = m_data.constData() + a.offset;
        const char *y = m_data.constData() + b.offset;
        for (quint32 i = 0; i < a.length; ++i)
            if (upper(x[i]) != upper(y[i]))
                return false;
        return true;
    }
    void place(int index)
    {
        const size_t mask = m_slots.size() - 1;
        size_t i = m_entries[size_t(index)].hash & mask;
        while (m_slots[i] >= 0)
            i = (i + 1) & mask;
        m_slots[i] = index;
    }
    void grow()
    {
        m_slots.assign(std::max<size_t>(16, m_slots.size() * 2), -1);
        for (size_t i = 0; i < m_entries.size(); ++i)
            place(int(i));
    }

    const QByteArray &m_data;
    std::deque<Entry> m_entries;
    std::vector<qint32> m_slots;
};

// What about an entity keeps it from being shown, beside its kind not being read.
enum class Why : quint8 { Kind, FitPoints, Mesh, External, BadNumbers, NoBlock, TooComplex };

// A kind of geometry not read: an entity type (or, for a reference, its missing block) from
// the file, and why.
struct KindKey
{
    Span name;
    Why why = Why::Kind;
};

// What a stretch of the drawing held that is not drawn: the first few kinds not read, in
// the order met, and the rest counted together.
struct Tally
{
    qint64 annotations = 0;
    qint64 hidden = 0;
    qint64 others = 0;
    std::vector<std::pair<KindKey, qint64>> kinds;
};

// One pass over the file's group pairs: the header's unit, the layers, the blocks, and
// the entities of model space, each expanded and turned into pieces as it is read.
class Parser
{
public:
    Parser(const QByteArray &data, double scale)
        : m_data(data)
        , m_scale(scale)
        , m_tolerance(std::abs(DxfReader::curveTolerance * scale) * 0.8)
        , m_limit(DxfReader::maxMillimetres * std::abs(scale))
        , m_layerNames(m_data)
        , m_blockNames(m_data)
    {
        m_layers.push_back(Layer());
    }

    void run();

    Error error = Error::None;
    QString errorBlock;
    int errorLine = 0;
    QString errorText;
    QVector<Piece> pieces;
    QVector<Omission> unread;
    qint64 otherUnread = 0;
    qint64 hidden = 0;
    int paperSpace = 0;
    qint64 annotations = 0;

private:
    struct Pair
    {
        int code = -1;
        const char *text = nullptr;
        int size = 0;
        // Numeric codes only.
        double value = 0;

        bool is(const char *word) const
        {
            return int(std::strlen(word)) == size && std::memcmp(text, word, size_t(size)) == 0;
        }
        QByteArray bytes() const { return QByteArray(text, size); }
        double number() const { return value; }
        int integer() const
        {
            return std::isfinite(value) ? int(std::clamp(value, -2147483647.0, 2147483647.0)) : 0;
        }
        // Codes base, base + 10 and base + 20 are x, y and z of one point.
        bool into(int base, Vec3 &p) const
        {
            if (code == base)
                p.x = value;
            else if (code == base + 10)
                p.y = value;
            else if (code == base + 20)
                p.z = value;
            else
                return false;
            return true;
        }
    };

    // How far the stores of shapes reach, to take back what was added after.
    struct Stores
    {
        size_t shapes, numbers, splines, inserts;
    };
    Stores stores() const { return {m_shapes.size(), m_numbers.size(), m_splines.size(), m_inserts.size()}; }
    void takeBack(const Stores &to)
    {
        m_shapes.resize(to.shapes);
        m_numbers.resize(to.numbers);
        m_splines.resize(to.splines);
        m_inserts.resize(to.inserts);
    }

    // A place in the file to come back to.
    struct Mark
    {
        int pos;
        int line;
    };

    // What every entity may carry besides its geometry.
    struct Common
    {
        int layer = 0;
        bool paperSpace = false;
        bool invisible = false;
    };

    enum class Kind : quint8 { Line, Conic, Spline, Insert, Unread, Annotation };
    // The kinds that become pieces of the drawing, and count against its limit.
    static bool isDrawn(Kind kind) { return kind == Kind::Line || kind == Kind::Conic || kind == Kind::Spline; }
    // An entity as read, in world coordinates of its block (or of model space): a line
    // from a to b, or a conic a + b cos t + c sin t for t from t0 to t1, by the index of
    // its numbers; a spline or a reference by index; unread or annotating entities of one
    // kind in a row, by their count. Twenty bytes: a block may hold millions.
    struct Shape
    {
        Kind kind = Kind::Line;
        Why why = Why::Kind;
        bool invisible = false;
        int layer = 0;
        int index = -1;
        // The entity's type; for a reference, its block.
        Span name;

        int count() const { return index; }
    };
    // The curve's points in the world coordinates of its block; the curve itself takes them
    // placed for each reference.
    struct Spline
    {
        CurvePieces::Nurbs curve;
        std::vector<Vec3> points;
        // Knot spans it is drawn over: a piece at least each.
        int spans = 0;
    };
    // Block contents p are placed at outer (array offset (scale (p - base))), where outer
    // puts the block at the position, turned, in the plane of the extrusion.
    struct Insert
    {
        Span block;
        Vec3 position;
        Vec3 extrusion{0, 0, 1};
        double rotation = 0;
        Vec3 scale{1, 1, 1};
        int columns = 1;
        int rows = 1;
        double columnSpacing = 0;
        double rowSpacing = 0;

        qint64 copies() const { return qint64(columns) * rows; }
        Affine outer() const
        {
            return objectToWorld(extrusion) * Affine::translation(position) * Affine::rotation(rotation * radiansPerDegree);
        }
    };
    struct Block
    {
        Span name;
        Vec3 base;
        // Its shapes, in m_shapes.
        quint32 begin = 0;
        quint32 end = 0;
        bool external = false;
        // More to show than the limit: whatever refers to it is refused, so its contents
        // are not kept.
        bool oversized = false;
        // A base point that cannot be used: references to it are named.
        bool badBase = false;
        enum State : quint8 { Unmeasured, Measuring, Measured } state = Unmeasured;
        int measure = -1;
    };
    // A block that is referenced, measured once for all references: elements to show (at
    // least), copies made by the references within, levels of references, the shapes each
    // copy draws, and what it holds beside them, with its layer-0 contents shown or not.
    struct Measure
    {
        qint64 elements = 0;
        qint64 copies = 0;
        int levels = 1;
        std::vector<quint32> drawable;
        int tally[2] = {-1, -1};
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
    // How the shapes of a block are seen: contents on layer 0 take the reference's layer.
    struct Context
    {
        bool inBlock = false;
        bool hidden = false;
    };

    void fail(Error e, int line, const char *text = nullptr, int size = 0);
    void cutOff();
    bool readLine(const char *&begin, const char *&end);
    bool readPair(Pair &pair);
    Mark mark() const { return {m_pos, m_line}; }
    void back(Mark m)
    {
        m_pos = m.pos;
        m_line = m.line;
    }
    // Pairs of one record: false at the end of the file and before the next record's
    // code 0, which is left unread.
    bool readEntityPair(Pair &pair);
    bool common(const Pair &pair, Common &c);
    void skipRecord(Common &c);
    // The next record of a section, or of a block when end is "ENDBLK": false after the
    // end record, and before another section or the end of the drawing (left unread).
    bool nextRecord(Pair &pair, const char *end);
    bool failed() const { return error != Error::None; }
    Vec3 pointAt(size_t at) const { return {m_numbers[at], m_numbers[at + 1], m_numbers[at + 2]}; }
    Span spanOf(const Pair &pair) const { return {quint32(pair.text - m_data.constData()), quint32(pair.size)}; }
    bool usableNumber(double v) const { return std::isfinite(v) && std::abs(v) <= m_fileLimit; }
    bool usable(const Vec3 &v) const { return usableNumber(v.x) && usableNumber(v.y) && usableNumber(v.z); }
    bool shown(QPointF p) const
    {
        return std::isfinite(p.x()) && std::isfinite(p.y()) && std::abs(p.x()) <= m_limit && std::abs(p.y()) <= m_limit;
    }

    void readHeader();
    void readTables();
    void readLayer();
    void readBlocks();
    void readBlock();
    void readEntities();
    void skipSection();
    // True for an entity of paper space, which the part is not drawn in.
    bool readEntity(const Pair &type);
    void readLineEntity(Common &c, Span type);
    void readCircleEntity(bool arc, Common &c, Span type);
    void readEllipseEntity(Common &c, Span type);
    void readPolylineEntity(Common &c, Span type);
    void readOldPolyline(Common &c, Span type);
    void readSplineEntity(Common &c, Span type);
    bool splineKnots(const std::vector<Span> &texts, const std::vector<double> &values,
                     std::vector<double> &knots) const;
    void readBlockReference(Common &c, Span type);

    void addPolyline(const std::vector<Vertex> &vertices, bool closed, const Affine &toWorld, const Common &c,
                     Span type);
    void addNumbers(std::initializer_list<Vec3> points, std::initializer_list<double> values);
    void addUnread(Span name, Why why, const Common &c);
    void addAnnotation(const Common &c);
    Shape shape(Kind kind, const Common &c, Span type) const;
    int layerOf(Span name);
    int blockOf(Span name) const;
    // The block a reference draws from, or -1: missing, external, or placed by a base point
    // that cannot be used.
    int followed(const Insert &insert) const
    {
        const int child = blockOf(insert.block);
        return child >= 0 && !m_blocks[size_t(child)].external && !m_blocks[size_t(child)].badBase ? child : -1;
    }
    QString nameOf(Span name) const
    {
        return textOf(QByteArray::fromRawData(m_data.constData() + name.offset, int(name.length)));
    }

    // A drawn shape of a block that a reference may show: those on layer 0 show as their
    // reference's layer allows.
    bool countsInBlock(const Shape &s) const
    {
        return isDrawn(s.kind) && !s.invisible && (s.layer == 0 || !m_layers[size_t(s.layer)].hidden);
    }
    bool hiddenIn(const Shape &s, Context ctx) const
    {
        return s.layer == 0 && ctx.inBlock ? ctx.hidden : m_layers[size_t(s.layer)].hidden;
    }
    bool frozenIn(const Shape &s, Context ctx) const
    {
        return !(s.layer == 0 && ctx.inBlock) && m_layers[size_t(s.layer)].frozen;
    }
    bool sameKind(const KindKey &a, const KindKey &b) const;
    void addKind(Tally &into, const KindKey &kind, qint64 count) const;
    void addTally(Tally &into, const Tally &from, qint64 times) const;

    bool measure(int block, int depth);
    const Tally &blockTally(int block, bool hidden);
    void tallyShape(const Shape &s, Context ctx, Tally &into, qint64 times);
    void expandEntity(quint32 begin, quint32 end, const Affine &toDisplay);
    void drawShape(quint32 index, Context ctx, const Affine &toDisplay);
    void draw(quint32 index, const Affine &toDisplay);
    void noteFailure(const Shape &s, Why why);
    void finish();

    QByteArray m_data;
    int m_pos = 0;
    int m_line = 0;
    bool m_sawSection = false;
    QByteArray m_section;
    double m_scale;
    double m_millimetres = 1;
    double m_tolerance;
    // Largest coordinate shown, in display units, and in the file's units.
    double m_limit;
    double m_fileLimit = DxfReader::maxMillimetres;
    std::vector<Layer> m_layers;
    NameTable m_layerNames;
    std::deque<Block> m_blocks;
    NameTable m_blockNames;
    // Shapes of the blocks, then of the entity of model space being read. Deques: they grow
    // with the file without ever holding it twice.
    std::deque<Shape> m_shapes;
    std::deque<double> m_numbers;
    std::deque<Spline> m_splines;
    std::deque<Insert> m_inserts;
    std::deque<Measure> m_measures;
    std::deque<Tally> m_tallies;
    quint32 m_blockShapes = 0;
    // Unread and annotating entities in a row from here on are counted in one shape.
    quint32 m_runStart = 0;
    // Curves of blocks that could not be drawn: tried once, named at every copy.
    std::unordered_map<quint32, Why> m_failedCurves;
    Tally m_total;
    qint64 m_elements = 0;
    qint64 m_copies = 0;
    // Pieces of curves made, kept or not.
    qint64 m_work = 0;
};

void Parser::fail(Error e, int line, const char *text, int size)
{
    if (failed())
        return;
    error = e;
    errorLine = line;
    if (text)
        errorText = printable(text, size, 40);
}

void Parser::cutOff()
{
    fail(Error::Truncated, m_line);
    if (error == Error::Truncated && errorText.isEmpty())
        errorText = m_section.isEmpty() ? QStringLiteral("?") : printable(m_section.constData(), m_section.size());
}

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
    ++m_line;
    return true;
}

bool Parser::readPair(Pair &pair)
{
    if (failed())
        return false;
    const char *begin = nullptr;
    const char *end = nullptr;
    if (!readLine(begin, end))
        return false;
    trim(begin, end);
    if (begin == end) {
        // Blank lines at the end of the file end it.
        const char *data = m_data.constData();
        if (std::all_of(data + m_pos, data + m_data.size(), isSpace)) {
            m_pos = m_data.size();
            return false;
        }
    }
    int code = 0;
    const auto r = std::from_chars(begin, end, code);
    if (begin == end || r.ec != std::errc() || r.ptr != end) {
        fail(Error::BadCode, m_line, begin, int(end - begin));
        return false;
    }
    if (!readLine(begin, end)) {
        cutOff();
        return false;
    }
    trim(begin, end);
    pair.code = code;
    pair.text = begin;
    pair.size = int(end - begin);
    pair.value = 0;
    if (isNumericCode(code) && !parseNumber(begin, end, pair.value)) {
        fail(Error::BadNumber, m_line, begin, int(end - begin));
        return false;
    }
    return true;
}

bool Parser::readEntityPair(Pair &pair)
{
    const Mark at = mark();
    if (!readPair(pair))
        return false;
    if (pair.code == 0) {
        back(at);
        return false;
    }
    return true;
}

bool Parser::common(const Pair &pair, Common &c)
{
    switch (pair.code) {
    case 8:
        c.layer = layerOf(spanOf(pair));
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
    for (;;) {
        const Mark at = mark();
        if (!readPair(pair)) {
            // The file ends before its section does.
            cutOff();
            return false;
        }
        if (pair.code != 0)
            continue;
        if (pair.is(end)) {
            Common ignored;
            skipRecord(ignored);
            return false;
        }
        if (pair.is("ENDSEC") || pair.is("EOF") || pair.is("SECTION") || (inBlock && pair.is("BLOCK"))) {
            back(at);
            return false;
        }
        return true;
    }
}

void Parser::run()
{
    const char *data = m_data.constData();
    const int size = m_data.size();
    // Line ends of CR alone, as older programs write them: the first line end tells.
    for (int i = 0; i < size; ++i) {
        if (data[i] == '\n')
            break;
        if (data[i] == '\r') {
            if (i + 1 < size && data[i + 1] == '\n')
                break;
            m_data.replace('\r', '\n');
            break;
        }
    }
    if (m_data.startsWith("\xEF\xBB\xBF"))
        m_pos = 3;
    const int start = m_pos;
    Pair pair;
    while (readPair(pair)) {
        if (pair.code != 0)
            continue;
        if (pair.is("EOF"))
            break;
        if (!pair.is("SECTION"))
            continue;
        m_sawSection = true;
        const Mark at = mark();
        Pair name;
        if (!readPair(name)) {
            cutOff();
            break;
        }
        if (name.code != 2) {
            back(at);
            continue;
        }
        m_section = name.bytes();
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
        } else {
            skipSection();
        }
    }
    // Broken before the first section: whatever it is, it is not a DXF drawing.
    if ((error == Error::BadCode || error == Error::BadNumber || error == Error::Truncated) && !m_sawSection)
        error = Error::NotDxf;
    // Pairs, but no drawing; an empty file is only empty.
    const char *text = m_data.constData();
    if (!failed() && !m_sawSection && !std::all_of(text + start, text + m_data.size(), isSpace))
        error = Error::NotDxf;
    if (!failed())
        finish();
}

void Parser::skipSection()
{
    Pair pair;
    while (nextRecord(pair, "ENDSEC")) {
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
    if (!failed() && m_pos >= m_data.size())
        cutOff();
    m_fileLimit = DxfReader::maxMillimetres / m_millimetres;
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
    Span name;
    bool named = false;
    int flags = 0;
    int colour = 7;
    Pair pair;
    while (readEntityPair(pair)) {
        if (pair.code == 2) {
            name = spanOf(pair);
            named = true;
        } else if (pair.code == 70) {
            flags = pair.integer();
        } else if (pair.code == 62) {
            colour = pair.integer();
        }
    }
    if (!named)
        return;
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
    Span name;
    Pair pair;
    while (readEntityPair(pair)) {
        if (pair.into(10, block.base))
            continue;
        if (pair.code == 2)
            name = spanOf(pair);
        // External references: their drawing is in another file.
        else if (pair.code == 70)
            block.external = pair.integer() & (4 | 8);
    }
    block.badBase = !usable(block.base);
    const Stores start = stores();
    block.begin = quint32(start.shapes);
    m_runStart = block.begin;
    qint64 shown = 0;
    while (nextRecord(pair, "ENDBLK")) {
        if (block.oversized) {
            Common ignored;
            skipRecord(ignored);
            continue;
        }
        const size_t before = m_shapes.size();
        readEntity(pair);
        for (size_t i = before; i < m_shapes.size(); ++i)
            shown += countsInBlock(m_shapes[i]) ? 1 : 0;
        if (shown > DxfReader::maxItems) {
            block.oversized = true;
            takeBack(start);
        }
    }
    block.end = quint32(m_shapes.size());
    block.name = name;
    if (failed())
        return;
    // A later definition of the same name replaces the earlier.
    const int index = m_blockNames.insert(name);
    if (size_t(index) == m_blocks.size())
        m_blocks.push_back(block);
    else
        m_blocks[size_t(index)] = block;
}

void Parser::readEntities()
{
    // Each entity of model space is read after the blocks, drawn, and taken back.
    const Stores blocks = stores();
    m_blockShapes = quint32(blocks.shapes);
    m_runStart = m_blockShapes;
    const Affine toDisplay = Affine::scaling(Vec3{1, 1, 1} * (m_scale * m_millimetres));
    Pair pair;
    while (nextRecord(pair, "ENDSEC")) {
        if (readEntity(pair))
            ++paperSpace;
        else if (!failed())
            expandEntity(m_blockShapes, quint32(m_shapes.size()), toDisplay);
        takeBack(blocks);
    }
}

bool Parser::readEntity(const Pair &pair)
{
    Common c;
    const Span type = spanOf(pair);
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
        skipRecord(c);
        addAnnotation(c);
    } else if (pair.is("VERTEX") || pair.is("SEQEND")) {
        // Without their polyline: nothing to draw.
        skipRecord(c);
    } else {
        skipRecord(c);
        addUnread(type, Why::Kind, c);
    }
    return c.paperSpace;
}

Parser::Shape Parser::shape(Kind kind, const Common &c, Span type) const
{
    Shape s;
    s.kind = kind;
    s.layer = c.layer;
    s.invisible = c.invisible;
    s.name = type;
    return s;
}

void Parser::addNumbers(std::initializer_list<Vec3> points, std::initializer_list<double> values)
{
    for (const Vec3 &p : points) {
        m_numbers.push_back(p.x);
        m_numbers.push_back(p.y);
        m_numbers.push_back(p.z);
    }
    for (double v : values)
        m_numbers.push_back(v);
}

void Parser::readLineEntity(Common &c, Span type)
{
    Vec3 a, b;
    Pair pair;
    while (readEntityPair(pair))
        common(pair, c) || pair.into(10, a) || pair.into(11, b);
    if (!usable(a) || !usable(b)) {
        addUnread(type, Why::BadNumbers, c);
        return;
    }
    Shape s = shape(Kind::Line, c, type);
    s.index = int(m_numbers.size());
    addNumbers({a, b}, {});
    m_shapes.push_back(s);
}

void Parser::readCircleEntity(bool arc, Common &c, Span type)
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
    if (!usable(centre) || !usableNumber(radius) || !std::isfinite(start) || !std::isfinite(end)
        || !usable(extrusion)) {
        addUnread(type, Why::BadNumbers, c);
        return;
    }
    // Counter-clockwise from start to end; equal angles given as different numbers (0
    // and 360) make a whole turn.
    double from = 0;
    double to = 360;
    if (arc) {
        from = normalised(start, 360);
        to = normalised(end, 360);
        if (to < from || (to == from && start != end))
            to += 360;
    }
    // Centre and angles are in the object's own plane.
    const Affine toWorld = objectToWorld(extrusion);
    Shape s = shape(Kind::Conic, c, type);
    s.index = int(m_numbers.size());
    addNumbers({toWorld.point(centre), toWorld.vector({radius, 0, 0}), toWorld.vector({0, radius, 0})},
               {from * radiansPerDegree, to * radiansPerDegree});
    m_shapes.push_back(s);
}

void Parser::readEllipseEntity(Common &c, Span type)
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
    // In world coordinates; the extrusion only says which way the minor axis points.
    const double length = extrusion.length();
    const Vec3 normal = length > 0 ? extrusion * (1 / length) : Vec3{0, 0, 1};
    const Vec3 minor = crossProduct(normal, major) * ratio;
    if (!usable(centre) || !usable(major) || !usable(minor) || !std::isfinite(t0) || !std::isfinite(t1)
        || !usable(extrusion)) {
        addUnread(type, Why::BadNumbers, c);
        return;
    }
    double from = normalised(t0, twoPi);
    double to = normalised(t1, twoPi);
    if (to <= from)
        to += twoPi;
    Shape s = shape(Kind::Conic, c, type);
    s.index = int(m_numbers.size());
    addNumbers({centre, major, minor}, {from, to});
    m_shapes.push_back(s);
}

void Parser::readPolylineEntity(Common &c, Span type)
{
    std::vector<Vertex> vertices;
    Vec3 extrusion{0, 0, 1};
    double elevation = 0;
    int flags = 0;
    double pendingX = 0;
    bool bad = false;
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
            bad = bad || !usable(vertices.back().at);
            // Each vertex makes a piece: more than the limit can never be shown.
            if (vertices.size() > size_t(DxfReader::maxItems) + 1) {
                fail(Error::TooManyItems, m_line);
                return;
            }
            break;
        case 42:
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

void Parser::readOldPolyline(Common &c, Span type)
{
    Vec3 extrusion{0, 0, 1};
    double elevation = 0;
    int flags = 0;
    bool bad = false;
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
        const Mark at = mark();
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
            back(at);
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
            fail(Error::TooManyItems, m_line);
            return;
        }
        bad = bad || !usable(v.at) || !std::isfinite(v.bulge);
        vertices.push_back(v);
    }
    if (flags & (16 | 64)) {
        addUnread(type, Why::Mesh, c);
        return;
    }
    if (bad || !usableNumber(elevation) || !usable(extrusion)) {
        addUnread(type, Why::BadNumbers, c);
        return;
    }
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

void Parser::addPolyline(const std::vector<Vertex> &vertices, bool closed, const Affine &toWorld, const Common &c,
                         Span type)
{
    if (vertices.size() < 2)
        return;
    const auto segment = [&](const Vertex &from, const Vertex &to) {
        const QPointF a(from.at.x, from.at.y);
        const QPointF b(to.at.x, to.at.y);
        const QPointF chord = b - a;
        const double length = std::hypot(chord.x(), chord.y());
        const double bulge = from.bulge;
        Shape s = shape(Kind::Line, c, type);
        s.index = int(m_numbers.size());
        if (bulge != 0 && length > 0) {
            // The bulge is the tangent of a quarter of the included angle; positive turns
            // counter-clockwise from `from` to `to`.
            const double half = 2 * std::atan(bulge);
            const QPointF unit = chord / length;
            const QPointF left(-unit.y(), unit.x());
            const QPointF centre = (a + b) / 2 + left * (length / 2 / std::tan(half));
            const QPointF u = a - centre;
            const QPointF v = bulge > 0 ? QPointF(-u.y(), u.x()) : QPointF(u.y(), -u.x());
            // An arc too flat to be told from its chord stays a line.
            const Vec3 world = toWorld.point({centre.x(), centre.y(), from.at.z});
            if (usable(world) && std::abs(u.x()) <= m_fileLimit && std::abs(u.y()) <= m_fileLimit) {
                s.kind = Kind::Conic;
                addNumbers({world, toWorld.vector({u.x(), u.y(), 0}), toWorld.vector({v.x(), v.y(), 0})},
                           {0, 2 * std::abs(half)});
                m_shapes.push_back(s);
                return;
            }
        }
        addNumbers({toWorld.point(from.at), toWorld.point(to.at)}, {});
        m_shapes.push_back(s);
    };
    for (size_t i = 0; i + 1 < vertices.size(); ++i)
        segment(vertices[i], vertices[i + 1]);
    if (closed)
        segment(vertices.back(), vertices.front());
}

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
        const char *text = m_data.constData() + texts[i].offset;
        exact = exactDecimal(text, text + texts[i].length, decimals[i]);
        if (exact && decimals[i].mantissa != 0)
            lowest = std::min(lowest, decimals[i].exponent);
    }
    if (exact) {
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
    if (range > 0 && largest * 1e-16 > range * 1e-9)
        return false;
    for (double v : values)
        knots.push_back(v - values.front());
    return true;
}

void Parser::readSplineEntity(Common &c, Span type)
{
    Spline spline;
    std::vector<Span> knotTexts;
    std::vector<double> knotValues;
    int flags = 0;
    int fitPoints = 0;
    bool bad = false;
    Pair pair;
    while (readEntityPair(pair)) {
        if (common(pair, c))
            continue;
        switch (pair.code) {
        case 70: flags = pair.integer(); break;
        case 71: spline.curve.degree = pair.integer(); break;
        case 40:
            knotTexts.push_back(spanOf(pair));
            knotValues.push_back(pair.number());
            break;
        case 41:
            spline.curve.weights.push_back(pair.number());
            bad = bad || !std::isfinite(pair.number());
            break;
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
        if (spline.points.size() > size_t(DxfReader::maxItems) || knotTexts.size() > size_t(DxfReader::maxItems)) {
            fail(Error::TooManyItems, m_line);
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
        addUnread(type, Why::Kind, c);
        return;
    }
    const std::vector<double> &knots = spline.curve.knots;
    for (size_t k = size_t(spline.curve.degree); k + 1 < knots.size() - size_t(spline.curve.degree); ++k)
        spline.spans += knots[k] < knots[k + 1] ? 1 : 0;
    spline.spans = std::max(spline.spans, 1);
    Shape s = shape(Kind::Spline, c, type);
    s.index = int(m_splines.size());
    m_splines.push_back(std::move(spline));
    m_shapes.push_back(s);
}

void Parser::readBlockReference(Common &c, Span type)
{
    Insert insert;
    Pair pair;
    while (readEntityPair(pair)) {
        if (common(pair, c) || pair.into(10, insert.position) || pair.into(210, insert.extrusion))
            continue;
        switch (pair.code) {
        case 2: insert.block = spanOf(pair); break;
        case 41: insert.scale.x = pair.number(); break;
        case 42: insert.scale.y = pair.number(); break;
        case 43: insert.scale.z = pair.number(); break;
        case 50: insert.rotation = pair.number(); break;
        case 70: insert.columns = std::clamp(pair.integer(), 1, 32767); break;
        case 71: insert.rows = std::clamp(pair.integer(), 1, 32767); break;
        case 44: insert.columnSpacing = pair.number(); break;
        case 45: insert.rowSpacing = pair.number(); break;
        default: break;
        }
    }
    const double largestScale = DxfReader::maxMillimetres;
    if (!usable(insert.position) || !usable(insert.extrusion) || !std::isfinite(insert.rotation)
        || !usableNumber(insert.columnSpacing) || !usableNumber(insert.rowSpacing)
        || !(std::abs(insert.scale.x) <= largestScale) || !(std::abs(insert.scale.y) <= largestScale)
        || !(std::abs(insert.scale.z) <= largestScale)) {
        addUnread(type, Why::BadNumbers, c);
        return;
    }
    // Copies in one place add nothing.
    if (insert.columnSpacing == 0)
        insert.columns = 1;
    if (insert.rowSpacing == 0)
        insert.rows = 1;
    Shape s = shape(Kind::Insert, c, type);
    s.index = int(m_inserts.size());
    m_inserts.push_back(insert);
    m_shapes.push_back(s);
}

void Parser::addUnread(Span name, Why why, const Common &c)
{
    if (m_shapes.size() > m_runStart) {
        Shape &last = m_shapes.back();
        if (last.kind == Kind::Unread && last.why == why && last.layer == c.layer && last.invisible == c.invisible
            && last.index < (1 << 30) && sameKind({last.name, last.why}, {name, why})) {
            ++last.index;
            return;
        }
    }
    Shape s = shape(Kind::Unread, c, name);
    s.why = why;
    s.index = 1;
    m_shapes.push_back(s);
}

void Parser::addAnnotation(const Common &c)
{
    if (m_shapes.size() > m_runStart) {
        Shape &last = m_shapes.back();
        if (last.kind == Kind::Annotation && last.index < (1 << 30)) {
            ++last.index;
            return;
        }
    }
    Shape s = shape(Kind::Annotation, c, Span());
    s.index = 1;
    m_shapes.push_back(s);
}

int Parser::layerOf(Span name)
{
    if (name.length == 1 && m_data.constData()[name.offset] == '0')
        return 0;
    const int index = m_layerNames.insert(name) + 1;
    if (size_t(index) == m_layers.size())
        m_layers.push_back(Layer());
    return index;
}

int Parser::blockOf(Span name) const
{
    return m_blockNames.find(name);
}

bool Parser::sameKind(const KindKey &a, const KindKey &b) const
{
    if (a.why != b.why || a.name.length != b.name.length)
        return false;
    return std::memcmp(m_data.constData() + a.name.offset, m_data.constData() + b.name.offset, a.name.length) == 0;
}

void Parser::addKind(Tally &into, const KindKey &kind, qint64 count) const
{
    if (count <= 0)
        return;
    for (auto &known : into.kinds) {
        if (sameKind(known.first, kind)) {
            known.second = cappedSum(known.second, count);
            return;
        }
    }
    if (into.kinds.size() < size_t(DxfReader::maxNamedKinds))
        into.kinds.push_back({kind, count});
    else
        into.others = cappedSum(into.others, count);
}

void Parser::addTally(Tally &into, const Tally &from, qint64 times) const
{
    into.annotations = cappedSum(into.annotations, cappedProduct(from.annotations, times));
    into.hidden = cappedSum(into.hidden, cappedProduct(from.hidden, times));
    into.others = cappedSum(into.others, cappedProduct(from.others, times));
    for (const auto &kind : from.kinds)
        addKind(into, kind.first, cappedProduct(kind.second, times));
}

// The block's elements, copies and levels, over all references within, before any is
// followed: a reference to itself, references deeper than the limit and more than the
// limits hold are refused without building anything.
bool Parser::measure(int index, int depth)
{
    {
        Block &block = m_blocks[size_t(index)];
        if (block.state == Block::Measured)
            return true;
        if (block.state == Block::Measuring || depth > DxfReader::maxNesting) {
            error = block.state == Block::Measuring ? Error::BlockCycle : Error::TooDeep;
            errorBlock = nameOf(block.name);
            return false;
        }
        block.state = Block::Measuring;
    }
    Measure m;
    if (m_blocks[size_t(index)].oversized)
        m.elements = countCap;
    const quint32 begin = m_blocks[size_t(index)].begin;
    const quint32 end = m_blocks[size_t(index)].end;
    for (quint32 i = begin; i < end; ++i) {
        const Shape &s = m_shapes[i];
        if (isDrawn(s.kind)) {
            if (countsInBlock(s)) {
                m.elements = cappedSum(m.elements, s.kind == Kind::Spline ? m_splines[size_t(s.index)].spans : 1);
                m.drawable.push_back(i);
            }
        } else if (s.kind == Kind::Insert) {
            // Never followed: neither counted.
            if (s.invisible || frozenIn(s, Context{true, false}))
                continue;
            const Insert &insert = m_inserts[size_t(s.index)];
            const int child = followed(insert);
            if (child < 0)
                continue;
            if (!measure(child, depth + 1))
                return false;
            const Measure &inner = m_measures[size_t(m_blocks[size_t(child)].measure)];
            const qint64 copies = insert.copies();
            m.copies = cappedSum(m.copies, cappedProduct(copies, cappedSum(inner.copies, 1)));
            m.elements = cappedSum(m.elements, cappedProduct(copies, inner.elements));
            m.levels = std::max(m.levels, inner.levels + 1);
            if (inner.elements > 0)
                m.drawable.push_back(i);
        }
    }
    m_measures.push_back(std::move(m));
    Block &measured = m_blocks[size_t(index)];
    measured.state = Block::Measured;
    measured.measure = int(m_measures.size()) - 1;
    return true;
}

const Tally &Parser::blockTally(int index, bool hidden)
{
    const int measured = m_blocks[size_t(index)].measure;
    const int known = m_measures[size_t(measured)].tally[hidden];
    if (known >= 0)
        return m_tallies[size_t(known)];
    Tally t;
    const Context ctx{true, hidden};
    for (quint32 i = m_blocks[size_t(index)].begin; i < m_blocks[size_t(index)].end; ++i)
        tallyShape(m_shapes[i], ctx, t, 1);
    m_tallies.push_back(std::move(t));
    m_measures[size_t(measured)].tally[hidden] = int(m_tallies.size()) - 1;
    return m_tallies.back();
}

void Parser::tallyShape(const Shape &s, Context ctx, Tally &into, qint64 times)
{
    const bool hiddenShape = s.invisible || hiddenIn(s, ctx);
    switch (s.kind) {
    case Kind::Annotation:
        into.annotations = cappedSum(into.annotations, cappedProduct(s.count(), times));
        break;
    case Kind::Unread:
        if (hiddenShape)
            into.hidden = cappedSum(into.hidden, cappedProduct(s.count(), times));
        else
            addKind(into, {s.name, s.why}, cappedProduct(s.count(), times));
        break;
    case Kind::Insert: {
        // A reference on a frozen layer hides all of its block; on a layer that is off,
        // only what takes the reference's layer.
        if (s.invisible || frozenIn(s, ctx)) {
            into.hidden = cappedSum(into.hidden, times);
            break;
        }
        const Insert &insert = m_inserts[size_t(s.index)];
        const int child = blockOf(insert.block);
        if (child < 0) {
            addKind(into, {insert.block, Why::NoBlock}, times);
        } else if (m_blocks[size_t(child)].external) {
            addKind(into, {Span(), Why::External}, times);
        } else if (m_blocks[size_t(child)].badBase) {
            addKind(into, {s.name, Why::BadNumbers}, times);
        } else if (m_blocks[size_t(child)].state == Block::Measured) {
            const Tally &inner = blockTally(child, hiddenIn(s, ctx));
            addTally(into, inner, cappedProduct(times, insert.copies()));
        }
        break;
    }
    default:
        if (hiddenShape)
            into.hidden = cappedSum(into.hidden, times);
        break;
    }
}

void Parser::expandEntity(quint32 begin, quint32 end, const Affine &toDisplay)
{
    const Context top;
    for (quint32 i = begin; i < end && !failed(); ++i) {
        const Shape &s = m_shapes[i];
        if (s.kind == Kind::Insert && !s.invisible && !frozenIn(s, top)) {
            const Insert &insert = m_inserts[size_t(s.index)];
            const int child = followed(insert);
            if (child >= 0) {
                if (!measure(child, 1))
                    return;
                const Measure &m = m_measures[size_t(m_blocks[size_t(child)].measure)];
                if (m.levels > DxfReader::maxNesting) {
                    error = Error::TooDeep;
                    errorBlock = nameOf(m_blocks[size_t(child)].name);
                    return;
                }
                // The outermost reference answers for all within it, before anything is made.
                const qint64 copies = cappedProduct(insert.copies(), cappedSum(m.copies, 1));
                if (m_elements + cappedProduct(insert.copies(), m.elements) > DxfReader::maxItems) {
                    error = Error::TooManyItems;
                    return;
                }
                if (m_copies + copies > DxfReader::maxCopies) {
                    error = Error::TooManyCopies;
                    return;
                }
                m_copies += copies;
            }
        }
        tallyShape(s, top, m_total, 1);
        drawShape(i, top, toDisplay);
    }
}

void Parser::drawShape(quint32 index, Context ctx, const Affine &toDisplay)
{
    const Shape &s = m_shapes[index];
    if (failed() || s.invisible)
        return;
    if (isDrawn(s.kind)) {
        if (!hiddenIn(s, ctx))
            draw(index, toDisplay);
        return;
    }
    if (s.kind != Kind::Insert || frozenIn(s, ctx))
        return;
    const Insert &insert = m_inserts[size_t(s.index)];
    const int child = followed(insert);
    if (child < 0 || m_blocks[size_t(child)].state != Block::Measured)
        return;
    const Block &block = m_blocks[size_t(child)];
    const Measure &m = m_measures[size_t(block.measure)];
    if (m.elements == 0)
        return;
    const Context inner{true, hiddenIn(s, ctx)};
    const Affine outer = toDisplay * insert.outer();
    const Affine placed = Affine::scaling(insert.scale) * Affine::translation(Vec3() - block.base);
    for (int row = 0; row < insert.rows && !failed(); ++row) {
        for (int column = 0; column < insert.columns && !failed(); ++column) {
            const Affine offset = Affine::translation({column * insert.columnSpacing, row * insert.rowSpacing, 0});
            const Affine copy = outer * offset * placed;
            for (quint32 i : m.drawable)
                drawShape(i, inner, copy);
        }
    }
}

void Parser::noteFailure(const Shape &s, Why why)
{
    addKind(m_total, {s.name, why}, 1);
}

void Parser::draw(quint32 index, const Affine &toDisplay)
{
    const Shape &s = m_shapes[index];
    const int before = pieces.size();
    const qint64 room = DxfReader::maxItems - m_elements;
    CurvePieces::Result result = CurvePieces::Result::Done;
    if (s.kind == Kind::Line) {
        const QPointF pa = toDisplay.point(pointAt(size_t(s.index))).plan();
        const QPointF pb = toDisplay.point(pointAt(size_t(s.index) + 3)).plan();
        if (!shown(pa) || !shown(pb)) {
            noteFailure(s, Why::BadNumbers);
            return;
        }
        if (room < 1) {
            error = Error::TooManyItems;
            return;
        }
        pieces.append(CurvePieces::line(pa, pb));
        ++m_elements;
        return;
    }
    // A curve of a block that failed fails at every copy: tried once.
    const bool inBlock = index < m_blockShapes;
    if (inBlock) {
        const auto known = m_failedCurves.find(index);
        if (known != m_failedCurves.end()) {
            noteFailure(s, known->second);
            return;
        }
    }
    // Each knot span, or quarter of a conic, may well take a few pieces.
    const qint64 spans = s.kind == Kind::Spline ? m_splines[size_t(s.index)].spans : 4;
    const qint64 own = cappedSum(DxfReader::maxCurvePieces, cappedProduct(16, spans));
    // Pieces made and thrown away count too: a file of curves that fail cannot keep the
    // reader flattening.
    const qint64 budget = std::max<qint64>(0, 2 * qint64(DxfReader::maxItems) - m_work);
    const int cap = int(std::min({room, own, budget}));
    if (s.kind == Kind::Conic) {
        const size_t at = size_t(s.index);
        const QPointF centre = toDisplay.point(pointAt(at)).plan();
        const QPointF u = toDisplay.vector(pointAt(at + 3)).plan();
        const QPointF v = toDisplay.vector(pointAt(at + 6)).plan();
        if (!shown(centre) || !shown(u) || !shown(v))
            result = CurvePieces::Result::NotFinite;
        else
            result = CurvePieces::conic(centre, u, v, m_numbers[at + 9], m_numbers[at + 10], m_tolerance, before + cap,
                                    &pieces);
    } else {
        Spline &spline = m_splines[size_t(s.index)];
        for (size_t i = 0; i < spline.points.size() && result == CurvePieces::Result::Done; ++i) {
            const QPointF p = toDisplay.point(spline.points[i]).plan();
            if (!shown(p))
                result = CurvePieces::Result::NotFinite;
            spline.curve.points[i] = p;
        }
        if (result == CurvePieces::Result::Done)
            result = CurvePieces::nurbs(spline.curve, m_tolerance, before + cap, &pieces);
    }
    m_work += pieces.size() - before;
    if (result == CurvePieces::Result::Done) {
        m_elements += pieces.size() - before;
        return;
    }
    pieces.resize(before);
    if (result == CurvePieces::Result::TooMany && room <= std::min(own, budget)) {
        // The drawing is full, not the curve.
        error = Error::TooManyItems;
        return;
    }
    const Why why = result == CurvePieces::Result::TooMany ? Why::TooComplex : Why::BadNumbers;
    if (inBlock)
        m_failedCurves.emplace(index, why);
    noteFailure(s, why);
}

void Parser::finish()
{
    unread.clear();
    for (const auto &kind : m_total.kinds) {
        const char *text = m_data.constData() + kind.first.name.offset;
        const int size = int(kind.first.name.length);
        QString name;
        const QString type = size > 0 ? printable(text, size) : QStringLiteral("?");
        switch (kind.first.why) {
        case Why::Kind: name = type; break;
        case Why::FitPoints: name = type + QStringLiteral(" (по определяющим точкам)"); break;
        case Why::Mesh: name = type + QStringLiteral(" (сеть)"); break;
        case Why::External: name = QStringLiteral("внешняя ссылка"); break;
        case Why::BadNumbers: name = type + QStringLiteral(" (неверные числа)"); break;
        case Why::TooComplex: name = type + QStringLiteral(" (слишком сложная кривая)"); break;
        case Why::NoBlock: {
            QString block = textOf(QByteArray(text, std::min(size, 64)));
            if (size > 64)
                block += QStringLiteral("…");
            name = QStringLiteral("INSERT (нет блока «%1»)").arg(block);
            break;
        }
        }
        unread.append({name, int(std::min<qint64>(kind.second, std::numeric_limits<int>::max()))});
    }
    otherUnread = m_total.others;
    hidden = m_total.hidden;
    annotations = m_total.annotations;
}

// A DWG drawing begins with its version: "AC1032", "AC1.50", ...
bool isDwg(const QByteArray &data)
{
    if (data.size() < 6 || !data.startsWith("AC"))
        return false;
    for (int i = 2; i < 6; ++i)
        if (!((data[i] >= '0' && data[i] <= '9') || data[i] == '.'))
            return false;
    return true;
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
    if (isDwg(read.data)) {
        m_error = Error::Dwg;
        return false;
    }
    // UTF-16, or no text at all.
    if (read.data.startsWith("\xFF\xFE") || read.data.startsWith("\xFE\xFF") || read.data.left(4096).contains('\0')) {
        m_error = Error::NotDxf;
        return false;
    }
    Parser parser(read.data, scale);
    read.data.clear();
    parser.run();
    m_error = parser.error;
    m_errorBlock = parser.errorBlock;
    m_errorLine = parser.errorLine;
    m_errorText = parser.errorText;
    if (m_error != Error::None)
        return false;
    const auto count = [](qint64 n) { return int(std::min<qint64>(n, std::numeric_limits<int>::max())); };
    m_unread = parser.unread;
    m_otherUnread = count(parser.otherUnread);
    m_hidden = count(parser.hidden);
    m_paperSpace = parser.paperSpace;
    m_annotations = count(parser.annotations);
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
