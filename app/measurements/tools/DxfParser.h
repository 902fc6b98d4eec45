#pragma once

// The reading of one DXF file into the pieces of its drawing, for DxfReader: the sections
// and their records (DxfParser.cpp), the entities (DxfEntityReaders.cpp), and the blocks,
// read when a reference first needs them, with what their references make and leave out
// (DxfBlockExpansion.cpp).

#include "CurvePieces.h"
#include "DrawingItem.h"
#include "DxfChunked.h"
#include "DxfGeometry.h"
#include "DxfNameTable.h"
#include "DxfPairs.h"
#include "DxfReader.h"

#include <QVector>

#include <unordered_map>
#include <utility>
#include <vector>

namespace Dxf {

using Piece = DrawingItem::Piece;
using Omission = DxfReader::Omission;

// Counts beyond any limit stay here rather than overflow.
constexpr qint64 countCap = qint64(1) << 50;

inline qint64 cappedSum(qint64 a, qint64 b)
{
    return std::min(a + b, countCap);
}

inline qint64 cappedProduct(qint64 a, qint64 b)
{
    if (a == 0 || b == 0)
        return 0;
    return a > countCap / b ? countCap : a * b;
}

// What about an entity keeps it from being shown, beside its kind not being read.
// A record outside every section is named by its type.
enum class Why : quint8 { Kind, FitPoints, Mesh, External, BadNumbers, NoBlock, TooComplex, OutsideSection };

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

    bool empty() const { return annotations == 0 && hidden == 0 && others == 0 && kinds.empty(); }
};

class Parser
{
public:
    Parser(QByteArray data, double scale);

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
    using Mark = PairReader::Mark;

    // What every entity may carry besides its geometry.
    struct Common
    {
        int layer = 0;
        bool paperSpace = false;
        bool invisible = false;
    };

    // Line, conic and spline become pieces of the drawing and count against its limit; a
    // reference draws its block; a run stands for what a stretch of a block holds that is
    // never drawn.
    enum class Kind : quint8 { Line, Conic, Spline, Insert, Run };
    static bool isDrawn(Kind kind) { return kind == Kind::Line || kind == Kind::Conic || kind == Kind::Spline; }
    // An entity kept to be drawn, in world coordinates of its block (or of model space): a
    // line from a to b, or a conic a + b cos t + c sin t for t from t0 to t1, by the index of
    // its numbers; a spline, a reference or a run by index. Twenty bytes: a block may hold
    // a hundred thousand.
    struct Shape
    {
        Kind kind = Kind::Line;
        int layer = 0;
        int index = -1;
        // The entity's type.
        Span name;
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
    // puts the block at the position, turned, in the plane of the extrusion. What does more
    // than move the block is kept apart, for the references that have it: a block may hold a
    // hundred thousand references that only move it.
    struct Placement
    {
        Vec3 extrusion{0, 0, 1};
        // Degrees, within a turn.
        double rotation = 0;
        Vec3 scale{1, 1, 1};
        double columnSpacing = 0;
        double rowSpacing = 0;

        bool onlyMoves() const
        {
            return extrusion.x == 0 && extrusion.y == 0 && extrusion.z == 1 && rotation == 0 && scale.x == 1
                && scale.y == 1 && scale.z == 1 && columnSpacing == 0 && rowSpacing == 0;
        }
    };
    struct Insert
    {
        int block = -1;
        qint16 columns = 1;
        qint16 rows = 1;
        // In the store's placements, or -1.
        int placement = -1;
        Vec3 position;

        qint64 copies() const { return qint64(columns) * rows; }
    };
    // What a stretch of a block holds that is never drawn, as a reference shown counts it
    // and as one on a layer that is off does (its contents on layer 0 then hidden too).
    struct Run
    {
        Tally tally[2];
    };
    // Entities kept to be drawn, with their numbers.
    struct Store
    {
        Chunked<Shape> shapes;
        Chunked<double> numbers;
        Chunked<Spline> splines;
        Chunked<Insert> inserts;
        Chunked<Placement> placements;
        Chunked<Run> runs;

        struct Size
        {
            size_t shapes, numbers, splines, inserts, placements, runs;
        };
        Size size() const
        {
            return {shapes.size(), numbers.size(), splines.size(), inserts.size(), placements.size(), runs.size()};
        }
        void takeBack(const Size &to);
        void clear() { takeBack({0, 0, 0, 0, 0, 0}); }
        const Placement &placementOf(const Insert &insert) const
        {
            static const Placement onlyMoved;
            return insert.placement < 0 ? onlyMoved : placements[size_t(insert.placement)];
        }
        Vec3 pointAt(size_t at) const { return {numbers[at], numbers[at + 1], numbers[at + 2]}; }
    };
    // A block as the file defines it; its contents are read from their place in the file
    // when a reference first needs them.
    struct Block
    {
        Span name;
        Vec3 base;
        Mark contents{0, 0};
        // External references: their drawing is in another file.
        bool external = false;
        enum State : quint8 { Unread, Measuring, Measured } state = Unread;
        int measure = -1;
    };
    // A block that is referenced, read and measured once for all references: its shapes in
    // the block store, elements to show (at least), copies made by the references within,
    // levels of references, the shapes each copy draws, and what it holds beside them, with
    // its layer-0 contents shown or not.
    struct Measure
    {
        quint32 begin = 0;
        quint32 end = 0;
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

    // DxfParser.cpp: sections and records.
    bool failed() const { return m_in.failed(); }
    // Refused by a limit, or broken: nothing more is drawn.
    bool stopped() const { return m_in.failed() || m_refusal != Error::None; }
    void refuse(Error e, Span block = Span());
    bool common(const Pair &pair, Common &c);
    void skipRecord(Common &c);
    // The rest of the record, only checked.
    void skipPairs();
    // The next record of a section, or of a block when end is "ENDBLK": false after the
    // end record, and before another section or the end of the drawing (left unread).
    bool nextRecord(Pair &pair, const char *end);
    void readHeader();
    void readTables();
    void readLayer();
    void readBlocks();
    void readBlock();
    void readEntities();
    void skipSection();
    void restart();
    void finish();
    int layerOf(Span name);
    int blockOf(Span name) const { return m_blockNames.find(name); }
    bool usableNumber(double v) const { return std::isfinite(v) && std::abs(v) <= m_fileLimit; }
    bool usable(const Vec3 &v) const { return usableNumber(v.x) && usableNumber(v.y) && usableNumber(v.z); }
    bool shown(QPointF p) const
    {
        return std::isfinite(p.x()) && std::isfinite(p.y()) && std::abs(p.x()) <= m_limit && std::abs(p.y()) <= m_limit;
    }
    QString nameOf(Span name) const;

    // DxfEntityReaders.cpp: one record each, into the store being filled.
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
    // A shape to draw, with its numbers just added; one that can never be shown where it
    // stands is counted as hidden instead.
    void keep(Shape s, bool invisible);
    // Hidden where it is read, whatever shows it: invisible, or on a layer that is off (for a
    // reference, frozen) — except a block's contents on layer 0, which show as their
    // reference's layer allows.
    bool hiddenForGood(int layer, bool invisible, bool reference) const
    {
        if (invisible)
            return true;
        if (layer == 0 && m_inBlock)
            return false;
        const Layer &l = m_layers[size_t(layer)];
        return reference ? l.frozen : l.hidden;
    }
    void addUnread(Span name, Why why, const Common &c);
    void addAnnotation();
    void addHidden();
    Shape shape(Kind kind, const Common &c, Span type) const;

    // DxfBlockExpansion.cpp: blocks read when needed, measured, counted and drawn.
    void readBlockContents(int block, Measure &m);
    void flushRun();
    bool measure(int block, int depth);
    bool hiddenIn(const Shape &s, Context ctx) const
    {
        return s.layer == 0 && ctx.inBlock ? ctx.hidden : m_layers[size_t(s.layer)].hidden;
    }
    bool sameKind(const KindKey &a, const KindKey &b) const;
    void addKind(Tally &into, const KindKey &kind, qint64 count) const;
    void addTally(Tally &into, const Tally &from, qint64 times) const;
    const Tally &blockTally(int block, bool hidden);
    void tallyShape(const Store &store, const Shape &s, Context ctx, Tally &into, qint64 times);
    void expandEntity();
    void drawShape(Store &store, quint32 index, Context ctx, const Affine &toDisplay);
    void draw(Store &store, quint32 index, const Affine &toDisplay);
    void noteFailure(const Shape &s, Why why);

    PairReader m_in;
    bool m_sawSection = false;
    double m_scale;
    double m_millimetres = 1;
    double m_tolerance;
    // Largest coordinate shown, in display units, and in the file's units.
    double m_limit;
    double m_fileLimit = DxfReader::maxMillimetres;
    std::vector<Layer> m_layers;
    NameTable m_layerNames;
    Chunked<Block> m_blocks;
    NameTable m_blockNames;
    // Where each ENTITIES section begins; a file whose header, tables or blocks change after
    // one was read is read again, from them.
    std::vector<Mark> m_entitySections;
    bool m_changedAfterEntities = false;
    // The contents of blocks read so far, and the entity of model space being read.
    Store m_blockStore;
    Store m_entityStore;
    // The store being filled, and whether it is a block's.
    Store *m_store = &m_entityStore;
    bool m_inBlock = false;
    // Model space into display units, made once for each ENTITIES section.
    Affine m_toDisplay;
    // What the entities read since the last shape kept hold beside it.
    Run m_run;
    Chunked<Measure> m_measures;
    Chunked<Tally> m_tallies;
    // Curves of blocks that could not be drawn: tried once, named at every copy.
    std::unordered_map<quint32, Why> m_failedCurves;
    Tally m_total;
    // Records outside every section, found once whatever is read again.
    Tally m_outside;
    qint64 m_elements = 0;
    qint64 m_copies = 0;
    // Pieces of curves made, kept or not.
    qint64 m_work = 0;
    // A limit the drawing went beyond, and the block it is about.
    Error m_refusal = Error::None;
    Span m_refusalBlock;
};

} // namespace Dxf
