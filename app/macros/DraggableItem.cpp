/*
 * Builds a fixed-size palette tile that starts a copy drag once the left button has moved far
 * enough. The drag carries the tile's type code, written with QDataStream under mimeType, and
 * shows a snapshot of the tile.
 */
#include "DraggableItem.h"

#include <QApplication>
#include <QDataStream>
#include <QDrag>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QVBoxLayout>

const QString DraggableItem::mimeType = QStringLiteral("application/x-macro-object");

DraggableItem::DraggableItem(int type, const QString &text, QWidget *parent)
    : QFrame(parent)
    , m_type(type)
{
    setFixedSize(150, 50);
    setFrameStyle(QFrame::Box | QFrame::Raised);
    setStyleSheet(QStringLiteral("QFrame {   background-color: #4CAF50;   color: white;   border: 2px solid #45a049;"
                                 "   border-radius: 5px;}QFrame:hover {   border-color: #000000;}"));
    setCursor(Qt::OpenHandCursor);
    auto *layout = new QVBoxLayout(this);
    // Long titles take two lines rather than lose their ends.
    layout->setContentsMargins(4, 2, 4, 2);
    auto *label = new QLabel(text, this);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("border: none;"));
    layout->addWidget(label);
}

// Only the int code is written, so a reader must read one int from a QDataStream with matching
// settings. The returned object is handed to QDrag.
QMimeData *DraggableItem::createMimeData() const
{
    QByteArray data;
    QDataStream stream(&data, QIODevice::WriteOnly);
    stream << m_type;
    auto *mime = new QMimeData;
    mime->setData(mimeType, data);
    return mime;
}

void DraggableItem::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        dragStartPosition = event->pos();
        setCursor(Qt::ClosedHandCursor);
    }
    QFrame::mousePressEvent(event);
}

void DraggableItem::mouseMoveEvent(QMouseEvent *event)
{
    // The distance is a Manhattan length. With a start distance of 10, a move of (6, 5) gives 11
    // and starts the drag, while (4, 5) gives 9 and does not.
    if (!(event->buttons() & Qt::LeftButton)
        || (event->pos() - dragStartPosition).manhattanLength() < QApplication::startDragDistance())
        return;
    auto *drag = new QDrag(this);
    drag->setMimeData(createMimeData());
    drag->setPixmap(grab());
    // The snapshot is held at the point the cursor reached, so the tile does not jump under it.
    drag->setHotSpot(event->pos());
    // exec returns only when the drag ends; the open hand is then restored.
    drag->exec(Qt::CopyAction);
    setCursor(Qt::OpenHandCursor);
}
