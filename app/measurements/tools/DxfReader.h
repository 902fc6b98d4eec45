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
// and circles seen at a slant become arcs and lines within curveTolerance. Annotations
// (texts, dimensions, hatches, points...) are skipped; other geometry that is not read
// is counted by kind, for the user to be told.
//
// The whole file is read into plain elements first; they become one drawing item on the
// layer "overlay" only when the file was read within the limits and holds any, so a
// refused file leaves nothing behind. Without a plot the file is only read. Items not
// taken with takeItems() are removed from the plot with the reader.
class DxfReader
{
public:
    enum class Error { None, CannotOpen, TooLarge, TooManyItems, Binary, BlockCycle, TooDeep };

    static constexpr qint64 maxFileSize = qint64(64) << 20;
    // Every element counts, block contents and copies for references included.
    static constexpr int maxItems = 100000;
    // Block references within blocks, this deep at most.
    static constexpr int maxNesting = 32;
    // Largest distance of a flattened curve from the true one, in millimetres.
    static constexpr double curveTolerance = 1e-4;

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

    // Lines and arcs read, with or without a plot to draw them on.
    int pieceCount() const { return m_pieceCount; }
    const QVector<QCPAbstractItem *> &items() const { return m_items; }
    // Hands the items over: from now on they are the caller's.
    QVector<QCPAbstractItem *> takeItems();

    // What the model space held beside the elements shown, block contents counted per
    // reference: geometry not read, by kind in the order first met; elements on layers
    // that are off or frozen, or made invisible; elements of paper space; annotations.
    const QVector<Omission> &unread() const { return m_unread; }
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
    QVector<Omission> m_unread;
    int m_hidden = 0;
    int m_paperSpace = 0;
    int m_annotations = 0;
};
