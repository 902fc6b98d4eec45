/*
 * Reads a file of at most maxFileSize bytes and refuses binary DXF, DWG and UTF-16 by their first
 * bytes. Other files go to Dxf::Parser, whose error, place of error and counts are copied into the
 * reader. On success the parser's pieces become one DrawingItem on the "overlay" layer. That item
 * stays in m_items until takeItems hands it over or the destructor removes it from the plot.
 */
#include "DxfReader.h"

#include "CappedRead.h"
#include "DxfParser.h"

#include <qcustomplot.h>

#include <QDebug>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <limits>

namespace {

// A DWG drawing begins with its version: "AC1032", "AC1.50", ...
bool isDwg(const QByteArray &data)
{
    // Needs at least six bytes: "AC", then four digits or dots at positions 2 to 5. For example
    // "AC1032" passes, while "AC10" and "ACAD12" fail.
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
    // Only items not handed over by takeItems are still listed here.
    removeItems(m_items);
}

QVector<QCPAbstractItem *> DxfReader::takeItems()
{
    QVector<QCPAbstractItem *> taken;
    // The swap leaves m_items empty, so the destructor no longer removes items the caller now
    // owns.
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
    // When both flags are set, TooLarge wins over CannotOpen.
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
    // UTF-16 (without its byte-order mark, its first line holds a NUL, which the reader
    // refuses the same way).
    if (read.data.startsWith("\xFF\xFE") || read.data.startsWith("\xFE\xFF")) {
        m_error = Error::NotDxf;
        return false;
    }
    Dxf::Parser parser(std::move(read.data), scale);
    parser.run();
    m_error = parser.error;
    m_errorBlock = parser.errorBlock;
    m_errorLine = parser.errorLine;
    m_errorText = parser.errorText;
    if (m_error != Error::None)
        return false;
    // Clamps 64-bit counts to the int range instead of letting them wrap, so 3000000000 becomes
    // 2147483647.
    const auto count = [](qint64 n) { return int(std::min<qint64>(n, std::numeric_limits<int>::max())); };
    m_unread = parser.unread;
    m_otherUnread = count(parser.otherUnread);
    m_hidden = count(parser.hidden);
    m_paperSpace = parser.paperSpace;
    m_annotations = count(parser.annotations);
    // Set even without a plot, because createItems returns before making anything when there is no
    // plot.
    m_pieceCount = parser.pieces.size();
    createItems(std::move(parser.pieces));
    return true;
}

void DxfReader::createItems(QVector<DxfElement> elements)
{
    // With no plot or no pieces, nothing is made and m_items keeps what it held.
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
