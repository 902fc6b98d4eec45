/*
 * Reads one DXF file: run walks its SECTION records, reads the header's units, the layer table and
 * the block definitions, draws the model-space entities and skips all other sections. Block
 * contents are only checked here, and their marks kept for later reads. If the header, a layer or
 * a block changes after an ENTITIES section was read, restart forgets the drawing and each
 * recorded ENTITIES section is read again from its mark. A reader error or a refusal by a limit
 * ends the run and is copied into the public fields. Otherwise finish turns the tally of what was
 * not drawn into named omissions.
 */
#include "DxfParser.h"

#include <QTextCodec>

#include <limits>

namespace Dxf {

namespace {

// Names from the file are in its code page: UTF-8 from R2007 on, mostly Windows-1251
// here before.
QString textOf(const QByteArray &bytes)
{
    // The bytes are decoded as UTF-8 when that finds no invalid characters, then as Windows-1251
    // if that codec exists; Latin-1 comes last and accepts any byte.
    QTextCodec::ConverterState state;
    const QString utf8 = QTextCodec::codecForName("UTF-8")->toUnicode(bytes.constData(), bytes.size(), &state);
    if (state.invalidChars == 0)
        return utf8;
    if (QTextCodec *codec = QTextCodec::codecForName("Windows-1251"))
        return codec->toUnicode(bytes);
    return QString::fromLatin1(bytes);
}

} // namespace

void Parser::Store::takeBack(const Size &to)
{
    // Shrinks each chunked list back to an earlier size, dropping what was added since; clear does
    // the same with all zeros.
    shapes.resize(to.shapes);
    numbers.resize(to.numbers);
    splines.resize(to.splines);
    inserts.resize(to.inserts);
    placements.resize(to.placements);
    runs.resize(to.runs);
}

// The tolerance and the limit are in display units: the reader's constants times the magnitude of
// the scale, the tolerance with a margin of 0.8.
Parser::Parser(QByteArray data, double scale)
    : m_in(std::move(data))
    , m_scale(scale)
    , m_tolerance(std::abs(DxfReader::curveTolerance * scale) * 0.8)
    , m_limit(DxfReader::maxMillimetres * std::abs(scale))
    , m_layerNames(m_in.data())
    , m_blockNames(m_in.data())
{
    // Index 0 is layer "0", which layerOf returns without any table entry; named layers start at
    // 1.
    m_layers.push_back(Layer());
}

QString Parser::nameOf(Span name) const
{
    // fromRawData makes no copy, and textOf's result is built before that array goes out of scope.
    return textOf(QByteArray::fromRawData(m_in.data().constData() + name.offset, int(name.length)));
}

void Parser::refuse(Error e, Span block)
{
    // The first refusal stands, and none is recorded once the reader has failed.
    if (stopped())
        return;
    m_refusal = e;
    m_refusalBlock = block;
}

void Parser::run()
{
    Pair pair;
    // Only code-0 records matter at this level; other pairs between records are passed over.
    while (m_in.read(pair)) {
        if (pair.code != 0)
            continue;
        if (pair.is("EOF"))
            break;
        if (!pair.is("SECTION")) {
            // A record outside every section is no part of the drawing, but the drawing is
            // not whole without it: it is named. An ENDSEC left over holds nothing.
            if (!pair.is("ENDSEC"))
                addKind(m_outside, {m_in.spanOf(pair), Why::OutsideSection}, 1);
            continue;
        }
        m_sawSection = true;
        const Mark at = m_in.mark();
        Pair name;
        // A SECTION record with nothing after it means the file was cut off.
        if (!m_in.read(name)) {
            m_in.cutOff();
            break;
        }
        // A SECTION not followed by code 2 is put back, and its next pair is read as a record of
        // this loop.
        if (name.code != 2) {
            m_in.back(at);
            continue;
        }
        m_in.setSection(name.bytes());
        // Sections in any order, any number of times: the entities are drawn with the
        // header, tables and blocks of the whole file.
        if (name.is("HEADER")) {
            readHeader();
        } else if (name.is("TABLES")) {
            readTables();
        } else if (name.is("BLOCKS")) {
            readBlocks();
        } else if (name.is("ENTITIES")) {
            // The mark, just after the section's name, is kept even when the section is skipped,
            // so a later re-read starts there.
            m_entitySections.push_back(m_in.mark());
            // Once a change asks for a re-read, later ENTITIES sections are only skipped and left
            // to that pass.
            if (m_changedAfterEntities || stopped())
                skipSection();
            else
                readEntities();
        } else {
            skipSection();
        }
    }
    // Broken before the first section: whatever it is, it is not a DXF drawing.
    const Error broken = m_in.error();
    // Format errors before any section become NotDxf. A file of pairs with no section is also
    // NotDxf, while a file of only blank lines stays error-free and draws nothing.
    if ((broken == Error::BadCode || broken == Error::BadNumber || broken == Error::Truncated) && !m_sawSection)
        m_in.notDxf();
    // Pairs, but no drawing; an empty file is only empty.
    if (!failed() && !m_sawSection && !m_in.blank())
        m_in.notDxf();
    if (failed()) {
        error = m_in.error();
        errorLine = m_in.errorLine();
        errorText = m_in.errorText();
        return;
    }
    // Each ENTITIES section is read again from its mark, with the final header, layers and blocks;
    // the section name is set for a cut-off error.
    if (m_changedAfterEntities) {
        restart();
        m_in.setSection("ENTITIES");
        for (const Mark &at : m_entitySections) {
            if (stopped())
                break;
            m_in.back(at);
            readEntities();
        }
    }
    // A refusal returns before finish, so unread and the other counts stay unfilled.
    if (m_refusal != Error::None) {
        error = m_refusal;
        if (m_refusalBlock.length > 0)
            errorBlock = nameOf(m_refusalBlock);
        return;
    }
    finish();
}

// What drawing the entities made is forgotten; the header, tables and blocks stay.
void Parser::restart()
{
    // Every block goes back to unread, so its contents are read and measured anew. m_outside, the
    // layers and the block definitions are kept.
    pieces.clear();
    paperSpace = 0;
    m_total = Tally();
    m_elements = 0;
    m_copies = 0;
    m_work = 0;
    m_failedCurves.clear();
    m_refusal = Error::None;
    m_refusalBlock = Span();
    for (size_t i = 0; i < m_blocks.size(); ++i) {
        m_blocks[i].state = Block::Unread;
        m_blocks[i].measure = -1;
    }
    m_blockStore.clear();
    m_entityStore.clear();
    m_measures.resize(0);
    m_tallies.resize(0);
    m_run = Run();
}

bool Parser::common(const Pair &pair, Common &c)
{
    // Code 8 names a layer, which layerOf adds if it is new; 60 and 67 count only when their value
    // is exactly 1. The result tells the caller the pair was taken.
    switch (pair.code) {
    case 8:
        c.layer = layerOf(m_in.spanOf(pair));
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
    // Reads up to the next code 0, keeping only the layer and the flags.
    while (m_in.readInRecord(pair))
        common(pair, c);
}

void Parser::skipPairs()
{
    Pair pair;
    while (m_in.readInRecord(pair)) {
    }
}

bool Parser::nextRecord(Pair &pair, const char *end)
{
    // Inside BLOCKS, a new BLOCK also ends a block whose ENDBLK is missing.
    const bool inBlock = std::strcmp(end, "ENDBLK") == 0;
    for (;;) {
        const Mark at = m_in.mark();
        // At the end of the file this reports a cut-off in the current section; after a broken
        // line, the first error stays.
        if (!m_in.read(pair)) {
            // The file ends before its section does.
            m_in.cutOff();
            return false;
        }
        if (pair.code != 0)
            continue;
        // The end record's own pairs are read past; an ENDSEC met inside a block is put back for
        // the section loop.
        if (pair.is(end)) {
            skipPairs();
            return false;
        }
        if (pair.is("ENDSEC") || pair.is("EOF") || pair.is("SECTION") || (inBlock && pair.is("BLOCK"))) {
            m_in.back(at);
            return false;
        }
        return true;
    }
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
    while (m_in.readInRecord(pair)) {
        // Only $INSUNITS is read; if the pair after it is not code 70, it is passed over.
        if (pair.code == 9 && pair.is("$INSUNITS")) {
            Pair value;
            if (m_in.readInRecord(value) && value.code == 70) {
                const double millimetres = millimetresPerUnit(value.integer());
                // A change of units after an ENTITIES section was read asks for a re-read.
                m_changedAfterEntities = m_changedAfterEntities
                    || (!m_entitySections.empty() && millimetres != m_millimetres);
                m_millimetres = millimetres;
            }
        }
    }
    // Up to its end: a record within it is none of the drawing's, nor outside a section.
    skipSection();
    // Coordinates in file units are usable only while they stay within maxMillimetres once
    // converted.
    m_fileLimit = DxfReader::maxMillimetres / m_millimetres;
}

void Parser::readTables()
{
    Pair pair;
    // Only LAYER records are read; TABLE, ENDTAB and other records are passed over by nextRecord.
    while (nextRecord(pair, "ENDSEC"))
        if (pair.is("LAYER"))
            readLayer();
}

void Parser::readLayer()
{
    Span name;
    bool named = false;
    int flags = 0;
    // The default colour is positive; only its sign is used below.
    int colour = 7;
    Pair pair;
    while (m_in.readInRecord(pair)) {
        if (pair.code == 2) {
            name = m_in.spanOf(pair);
            named = true;
        } else if (pair.code == 70) {
            flags = pair.integer();
        } else if (pair.code == 62) {
            colour = pair.integer();
        }
    }
    // A layer record without a name changes nothing.
    if (!named)
        return;
    // A later record for the same name overwrites both flags.
    Layer &layer = m_layers[size_t(layerOf(name))];
    // A negative colour turns the layer off; bit 1 freezes it.
    const Layer was = layer;
    layer.frozen = flags & 1;
    layer.hidden = layer.frozen || colour < 0;
    m_changedAfterEntities = m_changedAfterEntities
        || (!m_entitySections.empty() && (was.frozen != layer.frozen || was.hidden != layer.hidden));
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
    while (m_in.readInRecord(pair)) {
        // Codes 10, 20 and 30 give the base point.
        if (pair.into(10, block.base))
            continue;
        // Flag values 4 and 8 mark an external reference.
        if (pair.code == 2)
            block.name = m_in.spanOf(pair);
        else if (pair.code == 70)
            block.external = pair.integer() & (4 | 8);
    }
    // Its contents are only checked here, and read when a reference needs them.
    block.contents = m_in.mark();
    // The mark falls just after the BLOCK record's pairs; the contents up to ENDBLK are read
    // through here only to check them.
    while (nextRecord(pair, "ENDBLK"))
        skipPairs();
    // A block cut off or broken is not registered.
    if (failed())
        return;
    // A later definition of the same name replaces the earlier.
    const int index = m_blockNames.insert(block.name);
    // For a new name, insert returns the next index, which is then the size of m_blocks.
    if (size_t(index) == m_blocks.size())
        m_blocks.push_back(block);
    else
        m_blocks[size_t(index)] = block;
    // Any block read after an ENTITIES section asks for a re-read, even an identical redefinition.
    m_changedAfterEntities = m_changedAfterEntities || !m_entitySections.empty();
}

void Parser::readEntities()
{
    // Each entity of model space is read, drawn, and forgotten.
    m_store = &m_entityStore;
    // File units go to display units through millimetres: a unit of 25.4 mm at scale 2 multiplies
    // by 50.8.
    m_inBlock = false;
    m_toDisplay = Affine::scaling(Vec3{1, 1, 1} * (m_scale * m_millimetres));
    Pair pair;
    while (nextRecord(pair, "ENDSEC")) {
        // After a stop, each remaining record is still read and checked, so a later broken line
        // still fails the file.
        if (stopped()) {
            skipPairs();
            continue;
        }
        m_run = Run();
        // An entity of paper space is only counted. Otherwise, unless reading failed, the shown
        // tally of its run is added and the entity expanded.
        if (readEntity(pair)) {
            ++paperSpace;
        } else if (!failed()) {
            addTally(m_total, m_run.tally[0], 1);
            expandEntity();
        }
        // Model-space shapes are kept only while their own entity is drawn.
        m_entityStore.clear();
    }
}

int Parser::layerOf(Span name)
{
    // Layer "0" is fixed at index 0. Other names get their table index plus one, and a new name
    // appends a default visible layer.
    if (name.length == 1 && m_in.data().constData()[name.offset] == '0')
        return 0;
    const int index = m_layerNames.insert(name) + 1;
    if (size_t(index) == m_layers.size())
        m_layers.push_back(Layer());
    return index;
}

void Parser::finish()
{
    // After the kinds of the entities, read once more or not.
    addTally(m_total, m_outside, 1);
    // m_outside is added here only, after any re-read, so it is counted once.
    unread.clear();
    const char *data = m_in.data().constData();
    for (const auto &kind : m_total.kinds) {
        const char *text = data + kind.first.name.offset;
        const int size = int(kind.first.name.length);
        QString name;
        // A kind with an empty type shows as "?".
        const QString type = size > 0 ? printable(text, size) : QStringLiteral("?");
        switch (kind.first.why) {
        case Why::Kind: name = type; break;
        case Why::FitPoints: name = type + QStringLiteral(" (по определяющим точкам)"); break;
        case Why::Mesh: name = type + QStringLiteral(" (сеть)"); break;
        case Why::External: name = QStringLiteral("внешняя ссылка"); break;
        case Why::BadNumbers: name = type + QStringLiteral(" (неверные числа)"); break;
        case Why::TooComplex: name = type + QStringLiteral(" (слишком сложная кривая)"); break;
        case Why::OutsideSection: name = type + QStringLiteral(" (вне раздела)"); break;
        case Why::NoBlock: {
            // A missing block's name is decoded from the file's bytes, cut at 64 bytes, and an
            // ellipsis marks the cut.
            QString block = textOf(QByteArray(text, std::min(size, 64)));
            if (size > 64)
                block += QStringLiteral("…");
            name = QStringLiteral("INSERT (нет блока «%1»)").arg(block);
            break;
        }
        }
        // Counts held as qint64, up to countCap, are clipped to int for the list.
        unread.append({name, int(std::min<qint64>(kind.second, std::numeric_limits<int>::max()))});
    }
    otherUnread = m_total.others;
    hidden = m_total.hidden;
    annotations = m_total.annotations;
}

} // namespace Dxf
