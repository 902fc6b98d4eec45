#pragma once

#include "DrawingItem.h"

#include <QPointer>
#include <QString>
#include <QVector>

class QCPAbstractItem;
class QCustomPlot;

// One drawn element of a drawing, in display units.
using DxfElement = DrawingItem::Piece;

// Turns an ASCII DXF drawing, of any version from R12 on, into the lines and arcs a CAD
// program shows of its model space: lines, circles, arcs, ellipses, light-weight and
// old-style polylines with their bulges, splines, and block references (scaled, turned,
// mirrored, in rows and columns, nested), each where its extrusion puts it, in the unit
// of the drawing, without what lies on layers that are off or frozen. Ellipses, splines
// and circles seen at a slant become arcs and lines within curveTolerance of the whole
// curve, not only of points taken along it. Annotations (texts, dimensions, hatches,
// points...) are skipped; other geometry that is not read is counted by kind, for the user
// to be told, and so are entities whose numbers cannot be drawn, curves that no pieces
// come close to, references to blocks that are not there and records outside every section.
//
// A file that is not DXF text, or whose pairs are broken or cut off, is refused with the
// line where it breaks; what follows its EOF is not read. Its sections count wherever they
// stand. The work and memory of a load follow the file and the limits, not what its
// references ask for: every copy a reference makes counts, and a block's contents are read
// only when a reference needs them.
//
// The whole file is read into plain elements first; they become one drawing item on the
// layer "overlay" only when the file was read within the limits and holds any, so a
// refused file leaves nothing behind. Without a plot the file is only read. Items not
// taken with takeItems() are removed from the plot with the reader.
class DxfReader
{
public:
    enum class Error {
        None,
        CannotOpen,
        TooLarge,
        TooManyItems,
        Binary,
        BlockCycle,
        TooDeep,
        // Not DXF text at all: other bytes, UTF-16, no sections.
        NotDxf,
        // A DWG drawing, whatever its name.
        Dwg,
        // A group-code line that is not a whole integer.
        BadCode,
        // The value of a numeric group code that is not a number as the C locale writes it.
        BadNumber,
        // The file ends inside a section.
        Truncated,
        // References make more copies of blocks than maxCopies.
        TooManyCopies,
    };

    static constexpr qint64 maxFileSize = qint64(64) << 20;
    // Every element counts, block contents and copies for references included.
    static constexpr int maxItems = 100000;
    // Copies made by block references, at every level, empty blocks included.
    static constexpr int maxCopies = 100000;
    // Block references within blocks, this deep at most.
    static constexpr int maxNesting = 32;
    // Largest distance of a flattened curve from the true one, in millimetres.
    static constexpr double curveTolerance = 1e-4;
    // Coordinates and lengths beyond this many millimetres cannot be a part's drawing, and
    // leave too few digits for the tolerance.
    static constexpr double maxMillimetres = 1e9;
    // Pieces of one curve, at most, beside a few for each of its spans: a curve needing
    // more is named as not read.
    static constexpr int maxCurvePieces = 20000;
    // Kinds of geometry not read that are named; the rest are only counted.
    static constexpr int maxNamedKinds = 8;

    // Geometry of the drawing left out, of one kind: a DXF entity type, or one with what
    // about it is not read.
    struct Omission
    {
        QString kind;
        int count = 0;
    };

    explicit DxfReader(QCustomPlot *plot);
    ~DxfReader();
    DxfReader(const DxfReader &) = delete;
    DxfReader &operator=(const DxfReader &) = delete;

    // Reads the file once; scale turns millimetres into display units (a drawing without
    // a unit counts as millimetres). True when the file was read within the limits, even
    // when it holds no element.
    bool load(const QString &path, double scale);
    Error error() const { return m_error; }
    // The block a BlockCycle or TooDeep refusal is about.
    QString errorBlock() const { return m_errorBlock; }
    // Where a BadCode, BadNumber or Truncated file breaks: the line (from 1), what stands
    // there (printable, shortened), and for Truncated the section it ends in.
    int errorLine() const { return m_errorLine; }
    QString errorText() const { return m_errorText; }

    // Lines and arcs read, with or without a plot to draw them on.
    int pieceCount() const { return m_pieceCount; }
    const QVector<QCPAbstractItem *> &items() const { return m_items; }
    // Hands the items over: from now on they are the caller's.
    QVector<QCPAbstractItem *> takeItems();

    // What the model space held beside the elements shown, block contents counted per
    // reference: geometry not read, by kind in the order first met (at most maxNamedKinds
    // kinds, the rest counted together); elements on layers that are off or frozen, or
    // made invisible; elements of paper space; annotations.
    const QVector<Omission> &unread() const { return m_unread; }
    int otherUnreadCount() const { return m_otherUnread; }
    int hiddenCount() const { return m_hidden; }
    int paperSpaceCount() const { return m_paperSpace; }
    int annotationCount() const { return m_annotations; }

private:
    void createItems(QVector<DxfElement> elements);
    void removeItems(QVector<QCPAbstractItem *> &items);

    QVector<QCPAbstractItem *> m_items;
    QPointer<QCustomPlot> m_plot;
    int m_pieceCount = 0;
    Error m_error = Error::None;
    QString m_errorBlock;
    int m_errorLine = 0;
    QString m_errorText;
    QVector<Omission> m_unread;
    int m_otherUnread = 0;
    int m_hidden = 0;
    int m_paperSpace = 0;
    int m_annotations = 0;
};
