/*
 * Expands block references in a parsed DXF file and turns them into drawn pieces within fixed
 * limits. Each referenced block is first measured: its contents are read from their place in the
 * file into a separate block store, and its elements, copies and nesting levels are summed over
 * all references inside it, with cycles, excess depth and excess size refused before anything is
 * drawn. expandEntity walks the top-level shapes in order. For each reference it needs measure to
 * succeed, then checks the totals, tallies the shape and finally draws it. drawShape recurses
 * through the measured blocks, composing placement transforms. m_elements, m_copies and m_work are
 * running totals shared by all of these calls.
 */
#include "DxfParser.h"

#include <algorithm>
#include <cstring>

namespace Dxf {

void Parser::flushRun()
{
    // An empty run adds no shape, so the shapes on either side of it stay adjacent in the store.
    if (m_run.tally[0].empty() && m_run.tally[1].empty())
        return;
    Shape s;
    s.kind = Kind::Run;
    s.index = int(m_blockStore.runs.size());
    m_blockStore.runs.push_back(std::move(m_run));
    m_blockStore.shapes.push_back(s);
    m_run = Run();
}

// Reads the block's contents from their place in the file into the block store: what may be
// drawn as shapes, what never is as runs between them. A block with more to show or to copy
// than the limits keeps nothing: whatever refers to it is refused.
void Parser::readBlockContents(int index, Measure &m)
{
    // The reader position, target store, block flag and pending run belong to whatever was being
    // read when the block was reached; they are saved here and restored at the end so that reading
    // resumes where it was.
    const Mark resume = m_in.mark();
    Store *store = m_store;
    const bool inBlock = m_inBlock;
    Run run = std::move(m_run);
    m_store = &m_blockStore;
    m_inBlock = true;
    m_run = Run();

    // Blocks are read lazily: the reader jumps back to the contents position recorded for the
    // block.
    m_in.back(m_blocks[size_t(index)].contents);
    const Store::Size start = m_blockStore.size();
    m.begin = quint32(start.shapes);
    qint64 elements = 0;
    qint64 copies = 0;
    // Marks how many shapes have been classified already, so each pass of the loop below looks
    // only at the shapes the latest readEntity added.
    size_t counted = start.shapes;
    bool oversized = false;
    Pair pair;
    // After the block is oversized, its remaining records are still consumed through to ENDBLK,
    // but only skipped.
    while (nextRecord(pair, "ENDBLK")) {
        if (oversized || stopped()) {
            skipPairs();
            continue;
        }
        readEntity(pair);
        for (; counted < m_blockStore.shapes.size(); ++counted) {
            const Shape &s = m_blockStore.shapes[counted];
            if (isDrawn(s.kind))
                ++elements;
            else if (s.kind == Kind::Insert)
                copies += m_blockStore.inserts[size_t(s.index)].copies();
        }
        // These counts are first-level only: every drawn shape counts 1 and an insert counts its
        // own copies. Once either limit is passed, takeBack drops everything this block added, and
        // the capped count marks it so that measure and expandEntity refuse any reference to it.
        if (elements > DxfReader::maxItems || copies > DxfReader::maxCopies) {
            oversized = true;
            m_blockStore.takeBack(start);
            m_run = Run();
            if (elements > DxfReader::maxItems)
                m.elements = countCap;
            else
                m.copies = countCap;
        }
    }
    if (!oversized)
        flushRun();
    // begin..end is this block's range in the block store; for an oversized block takeBack leaves
    // it empty.
    m.end = quint32(m_blockStore.shapes.size());

    m_in.back(resume);
    m_store = store;
    m_inBlock = inBlock;
    m_run = std::move(run);
}

// The block's elements, copies and levels, over all references within, before any is
// followed: a reference to itself, references deeper than the limit and more than the
// limits hold are refused without building anything.
bool Parser::measure(int index, int depth)
{
    {
        // The block is looked up again after readBlockContents and the nested measure calls rather
        // than keeping this reference across them.
        Block &block = m_blocks[size_t(index)];
        if (block.state == Block::Measured)
            return true;
        // Reaching a block still marked Measuring means it lies inside itself: A inserting B
        // inserting A gives measure(A,1), measure(B,2), then measure(A,3) finds A Measuring.
        if (block.state == Block::Measuring || depth > DxfReader::maxNesting) {
            refuse(block.state == Block::Measuring ? Error::BlockCycle : Error::TooDeep, block.name);
            return false;
        }
        block.state = Block::Measuring;
    }
    Measure m;
    readBlockContents(index, m);
    if (stopped())
        return false;
    for (quint32 i = m.begin; i < m.end; ++i) {
        const Shape &s = m_blockStore.shapes[i];
        if (isDrawn(s.kind)) {
            // A spline counts one element per knot span, so a spline of 5 spans adds 5; other
            // drawn kinds add 1.
            m.elements = cappedSum(m.elements, s.kind == Kind::Spline ? m_blockStore.splines[size_t(s.index)].spans : 1);
            m.drawable.push_back(i);
        } else if (s.kind == Kind::Insert) {
            const Insert &insert = m_blockStore.inserts[size_t(s.index)];
            // Beyond the limits any reference to it is refused: no block more is read for it.
            const bool doomed = m.elements > DxfReader::maxItems || m.copies > DxfReader::maxCopies;
            // A block already measured costs nothing more to add, so only unmeasured ones are
            // skipped.
            if (doomed && m_blocks[size_t(insert.block)].state != Block::Measured)
                continue;
            if (!measure(insert.block, depth + 1))
                return false;
            const Measure &inner = m_measures[size_t(m_blocks[size_t(insert.block)].measure)];
            const qint64 copies = insert.copies();
            // Each copy of the reference brings itself plus the inner copies: a 2 by 3 array (6
            // copies) of a block holding 4 copies adds 6 × (4 + 1) = 30 copies and 6 times the
            // inner elements.
            m.copies = cappedSum(m.copies, cappedProduct(copies, cappedSum(inner.copies, 1)));
            m.elements = cappedSum(m.elements, cappedProduct(copies, inner.elements));
            m.levels = std::max(m.levels, inner.levels + 1);
            // drawable lists only drawn shapes and inserts that lead to something drawn; drawShape
            // visits nothing else.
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

// Names are compared as byte ranges of the input buffer by offset and length, so no name is
// copied.
bool Parser::sameKind(const KindKey &a, const KindKey &b) const
{
    if (a.why != b.why || a.name.length != b.name.length)
        return false;
    const char *data = m_in.data().constData();
    return std::memcmp(data + a.name.offset, data + b.name.offset, a.name.length) == 0;
}

// Counts for a kind already listed are merged. New kinds are listed up to maxNamedKinds, and the
// rest go into others; counts of zero or less are ignored.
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

// Each measure caches two tallies, indexed by the hidden flag; -1 means not yet built.
const Tally &Parser::blockTally(int index, bool hidden)
{
    const int measured = m_blocks[size_t(index)].measure;
    const int known = m_measures[size_t(measured)].tally[hidden];
    if (known >= 0)
        return m_tallies[size_t(known)];
    // Built in a local and pushed only after the nested blockTally calls made through tallyShape
    // have pushed theirs, so the index recorded belongs to this tally.
    Tally t;
    const Context ctx{true, hidden};
    const Measure &m = m_measures[size_t(measured)];
    for (quint32 i = m.begin; i < m.end; ++i)
        tallyShape(m_blockStore, m_blockStore.shapes[i], ctx, t, 1);
    m_tallies.push_back(std::move(t));
    m_measures[size_t(measured)].tally[hidden] = int(m_tallies.size()) - 1;
    return m_tallies.back();
}

void Parser::tallyShape(const Store &store, const Shape &s, Context ctx, Tally &into, qint64 times)
{
    switch (s.kind) {
    case Kind::Run:
        // A run's counts were gathered while it was read: slot 1 holds the counts for a hidden
        // context, slot 0 the others.
        addTally(into, store.runs[size_t(s.index)].tally[ctx.hidden ? 1 : 0], times);
        break;
    case Kind::Insert: {
        // On a layer that is off, what takes the reference's layer is hidden with it.
        const Insert &insert = store.inserts[size_t(s.index)];
        if (m_blocks[size_t(insert.block)].state == Block::Measured) {
            const Tally &inner = blockTally(insert.block, hiddenIn(s, ctx));
            addTally(into, inner, cappedProduct(times, insert.copies()));
        }
        break;
    }
    default:
        // Drawn shapes add to the tally only when hidden; shown ones are counted as pieces by
        // draw.
        if (hiddenIn(s, ctx))
            into.hidden = cappedSum(into.hidden, times);
        break;
    }
}

void Parser::expandEntity()
{
    const Context top;
    for (quint32 i = 0; i < m_entityStore.shapes.size() && !stopped(); ++i) {
        const Shape &s = m_entityStore.shapes[i];
        if (s.kind == Kind::Insert) {
            const Insert &insert = m_entityStore.inserts[size_t(s.index)];
            // Top-level references start at depth 1, so a chain of maxNesting blocks below them is
            // still accepted.
            if (!measure(insert.block, 1))
                return;
            const Measure &m = m_measures[size_t(m_blocks[size_t(insert.block)].measure)];
            if (m.levels > DxfReader::maxNesting) {
                refuse(Error::TooDeep, m_blocks[size_t(insert.block)].name);
                return;
            }
            // The outermost reference answers for all within it, before anything is made.
            const qint64 copies = cappedProduct(insert.copies(), cappedSum(m.copies, 1));
            if (m_elements + cappedProduct(insert.copies(), m.elements) > DxfReader::maxItems) {
                refuse(Error::TooManyItems);
                return;
            }
            if (m_copies + copies > DxfReader::maxCopies) {
                refuse(Error::TooManyCopies);
                return;
            }
            m_copies += copies;
        }
        tallyShape(m_entityStore, s, top, m_total, 1);
        drawShape(m_entityStore, i, top, m_toDisplay);
    }
}

void Parser::drawShape(Store &store, quint32 index, Context ctx, const Affine &toDisplay)
{
    const Shape &s = store.shapes[index];
    if (stopped())
        return;
    if (isDrawn(s.kind)) {
        if (!hiddenIn(s, ctx))
            draw(store, index, toDisplay);
        return;
    }
    if (s.kind != Kind::Insert)
        return;
    const Insert &insert = store.inserts[size_t(s.index)];
    const Block &block = m_blocks[size_t(insert.block)];
    if (block.state != Block::Measured)
        return;
    const Measure &m = m_measures[size_t(block.measure)];
    // A block with nothing drawable is not walked at all, however many copies it has.
    if (m.elements == 0)
        return;
    const Context inner{true, hiddenIn(s, ctx)};
    const Placement &placement = store.placementOf(insert);
    // Read from right to left, a block point is shifted by minus the base and scaled, moved by its
    // grid offset, rotated, moved to the insert position, and then taken through the extrusion
    // frame to display. The grid spacing is therefore rotated with the block: column 2 at spacing
    // 10 is 20 units along the rotated x axis.
    const Affine outer = toDisplay * objectToWorld(placement.extrusion) * Affine::translation(insert.position)
                       * Affine::rotation(placement.rotation * radiansPerDegree);
    const Affine placed = Affine::scaling(placement.scale) * Affine::translation(Vec3() - block.base);
    for (int row = 0; row < insert.rows && !stopped(); ++row) {
        for (int column = 0; column < insert.columns && !stopped(); ++column) {
            const Affine offset = Affine::translation({column * placement.columnSpacing, row * placement.rowSpacing, 0});
            const Affine copy = outer * offset * placed;
            for (quint32 i : m.drawable)
                drawShape(m_blockStore, i, inner, copy);
        }
    }
}

void Parser::noteFailure(const Shape &s, Why why)
{
    addKind(m_total, {s.name, why}, 1);
}

void Parser::draw(Store &store, quint32 index, const Affine &toDisplay)
{
    const Shape &s = store.shapes[index];
    const int before = pieces.size();
    // The number of items still allowed in the whole drawing before this shape.
    const qint64 room = DxfReader::maxItems - m_elements;
    CurvePieces::Result result = CurvePieces::Result::Done;
    if (s.kind == Kind::Line) {
        // Points are three numbers each in store.numbers, so the end point starts 3 after the
        // start.
        const QPointF pa = toDisplay.point(store.pointAt(size_t(s.index))).plan();
        const QPointF pb = toDisplay.point(store.pointAt(size_t(s.index) + 3)).plan();
        if (!shown(pa) || !shown(pb)) {
            noteFailure(s, Why::BadNumbers);
            return;
        }
        if (room < 1) {
            refuse(Error::TooManyItems);
            return;
        }
        pieces.append(CurvePieces::line(pa, pb));
        ++m_elements;
        return;
    }
    // A curve of a block that failed fails at every copy: tried once.
    const bool inBlock = &store == &m_blockStore;
    if (inBlock) {
        const auto known = m_failedCurves.find(index);
        if (known != m_failedCurves.end()) {
            noteFailure(s, known->second);
            return;
        }
    }
    // Each knot span, or quarter of a conic, may well take a few pieces.
    const qint64 spans = s.kind == Kind::Spline ? store.splines[size_t(s.index)].spans : 4;
    // A conic counts as 4 spans, so it may take maxCurvePieces + 64 pieces.
    const qint64 own = cappedSum(DxfReader::maxCurvePieces, cappedProduct(16, spans));
    // Pieces made and thrown away count too: a file of curves that fail cannot keep the
    // reader flattening.
    const qint64 budget = std::max<qint64>(0, 2 * qint64(DxfReader::maxItems) - m_work);
    // The smallest of the three limits. It is passed on as before + cap because pieces already
    // holds earlier shapes.
    const int cap = int(std::min({room, own, budget}));
    if (s.kind == Kind::Conic) {
        const size_t at = size_t(s.index);
        const QPointF centre = toDisplay.point(store.pointAt(at)).plan();
        // Axes go through vector, so the translation of toDisplay does not move them.
        const QPointF u = toDisplay.vector(store.pointAt(at + 3)).plan();
        const QPointF v = toDisplay.vector(store.pointAt(at + 6)).plan();
        if (!shown(centre) || !shown(u) || !shown(v))
            result = CurvePieces::Result::NotFinite;
        else
            result = CurvePieces::conic(centre, u, v, store.numbers[at + 9], store.numbers[at + 10], m_tolerance,
                                        before + cap, &pieces);
    } else {
        Spline &spline = store.splines[size_t(s.index)];
        // The transformed control points are written into spline.curve, which is overwritten for
        // each copy; a non-finite point ends the loop.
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
    // When room was the smallest limit, the drawing is full and the whole file is refused. For
    // example, with room 50 and own 1064, TooMany refuses the drawing, while with room 5000 it
    // marks only this curve as too complex.
    if (result == CurvePieces::Result::TooMany && room <= std::min(own, budget)) {
        // The drawing is full, not the curve.
        refuse(Error::TooManyItems);
        return;
    }
    const Why why = result == CurvePieces::Result::NotFinite ? Why::BadNumbers : Why::TooComplex;
    if (inBlock)
        m_failedCurves.emplace(index, why);
    noteFailure(s, why);
}

} // namespace Dxf
