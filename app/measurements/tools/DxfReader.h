#pragma once

#include "DrawingItem.h"

#include <QByteArray>
#include <QMap>
#include <QPointF>
#include <QPointer>
#include <QString>
#include <QVector>

class QCPAbstractItem;
class QCustomPlot;

// One drawn element of a drawing, in display units.
using DxfElement = DrawingItem::Piece;

struct DxfBlock
{
    QByteArray name;
    QVector<DxfElement> items;
    double baseX = 0;
    double baseY = 0;
};

// Turns an ASCII DXF drawing into lines and arcs of a plot: lines, circles, arcs,
// ellipses (as chains of short lines), light-weight polylines with their bulges, and
// block references. The whole file is read into plain elements first; they become one
// drawing item on the layer "overlay" only when the file was read within the limits and
// holds any, so a refused file leaves nothing behind. Without a plot the file is only
// read. Items not taken with takeItems() are removed from the plot with the reader.
class DxfReader
{
public:
    enum class Error { None, CannotOpen, TooLarge, TooManyItems };

    static constexpr qint64 maxFileSize = qint64(64) << 20;
    // Every element counts, block contents and copies for references included.
    static constexpr int maxItems = 100000;

    explicit DxfReader(QCustomPlot *plot);
    ~DxfReader();
    DxfReader(const DxfReader &) = delete;
    DxfReader &operator=(const DxfReader &) = delete;

    // Reads the file once; scale turns drawing units into display units. True when the file
    // was read within the limits, even when it holds no element.
    bool load(const QString &path, double scale);
    Error error() const { return m_error; }

    // Lines and arcs read, with or without a plot to draw them on.
    int pieceCount() const { return m_pieceCount; }
    const QVector<QCPAbstractItem *> &items() const { return m_items; }
    // Hands the items over: from now on they are the caller's.
    QVector<QCPAbstractItem *> takeItems();

private:
    struct GroupPair
    {
        int code = -1;
        QByteArray value;
    };

    // The file is read whole (it is at most maxFileSize) and parsed from memory.
    bool readLine(const char *&begin, const char *&end);
    bool readPair(GroupPair &pair);
    // Pairs of one entity: false at the end of the file and before the next entity's
    // code 0, which is left unread for the caller.
    bool readEntityPair(GroupPair &pair);
    double number(const GroupPair &pair) const;

    void readEntity(const QByteArray &marker, QVector<DxfElement> &target);
    void readLineEntity(QVector<DxfElement> &target);
    void readCircleEntity(QVector<DxfElement> &target);
    void readEllipseEntity(QVector<DxfElement> &target);
    void readArcAngles(QVector<DxfElement> &target);
    void readPolylineEntity(QVector<DxfElement> &target);
    void readBlock();
    void readBlockReference(QVector<DxfElement> &target);
    void copyBlockItems(QPointF insertion, const DxfBlock &block, QVector<DxfElement> &target);

    bool append(QVector<DxfElement> &target, const DxfElement &element);
    bool appendLine(QVector<DxfElement> &target, QPointF start, QPointF end);
    bool appendArc(QVector<DxfElement> &target, QPointF centre, double radius, int start, int span);
    bool appendBulgeSegment(QVector<DxfElement> &target, QPointF from, QPointF to, double bulge);

    void createItems();
    void removeItems(QVector<QCPAbstractItem *> &items);

    QVector<QCPAbstractItem *> m_items;
    QPointer<QCustomPlot> m_plot;
    double m_scale = 1;
    QMap<QByteArray, DxfBlock> m_blocks;

    QVector<DxfElement> m_elements;
    int m_elementCount = 0;
    int m_pieceCount = 0;
    QByteArray m_data;
    int m_pos = 0;
    Error m_error = Error::None;
    // The arc that the next arc-angle pairs belong to: the circle just read.
    const QVector<DxfElement> *m_arcTarget = nullptr;
    int m_arcIndex = -1;
};
