/*
 * Shows one macro command as a framed row: a bold title for its code, a millimetre amount from 0
 * to 1000 with three decimals, and a delete button. A left press outside the rightmost 30 pixels
 * arms a drag. Once the mouse moves the platform's start distance, the item packs its id, code,
 * value and position into mime data, emits itemMoved so its workspace can take it out, and runs
 * the drag until it ends.
 */
#include "WorkspaceItem.h"

#include <QApplication>
#include <QDataStream>
#include <QDoubleSpinBox>
#include <QDrag>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>

// WorkspaceArea accepts and decodes drops by this format.
const QString WorkspaceItem::mimeType = QStringLiteral("application/x-workspace-item");

namespace {

// The width at the right edge that belongs to the delete button, not to the grip.
constexpr int deleteZone = 30;

} // namespace

// Codes 1 to 4 have titles; any other code, 0 included, gets the unknown-command title.
QString commandTitle(int code)
{
    switch (code) {
    case 1:
        return QStringLiteral("Переместить по x");
    case 2:
        return QStringLiteral("Переместить консоль");
    case 3:
        return QStringLiteral("Переместить стол");
    case 4:
        return QStringLiteral("Записать трассу");
    default:
        return QStringLiteral("Неизвестная команда");
    }
}

WorkspaceItem::WorkspaceItem(int type, double value, QWidget *parent)
    : QFrame(parent)
    , m_type(type)
    , m_title(new QLabel(commandTitle(type), this))
    , m_valueSpinBox(new QDoubleSpinBox(this))
    , m_deleteButton(new QPushButton(QStringLiteral("×"), this))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Matches the workspace's 80-pixel slot, to which addItem also resizes the item.
    setMinimumHeight(80);
    setFrameStyle(QFrame::Box | QFrame::Raised);
    setStyleSheet(QStringLiteral("QFrame {   border: 2px solid #cccccc;   border-radius: 5px;}"
                                 "QFrame:hover {   border-color: #000000;}"));

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(10, 5, 5, 5);
    m_title->setObjectName(QStringLiteral("titleLabel"));
    m_title->setStyleSheet(QStringLiteral("border: none; font-weight: bold;"));
    layout->addWidget(m_title);

    m_valueSpinBox->setObjectName(QStringLiteral("valueSpinBox"));
    m_valueSpinBox->setRange(0, 1000);
    m_valueSpinBox->setDecimals(3);
    m_valueSpinBox->setSingleStep(0.001);
    m_valueSpinBox->setSuffix(QStringLiteral(" мм"));
    // Clamped to the range and rounded to three decimals, as the operator could type it.
    m_valueSpinBox->setValue(value);
    m_valueSpinBox->setStyleSheet(QStringLiteral("border: 1px solid #999; border-radius: 3px; padding: 2px;"));
    layout->addWidget(m_valueSpinBox);
    layout->addStretch();

    m_deleteButton->setObjectName(QStringLiteral("deleteButton"));
    m_deleteButton->setFixedSize(25, 25);
    m_deleteButton->setStyleSheet(QStringLiteral(
        "background-color: #ff4444; color: white; border: none; border-radius: 12px; font-weight: bold;"));
    m_deleteButton->setToolTip(QStringLiteral("Удалить элемент"));
    layout->addWidget(m_deleteButton);

    // This only announces the deletion; the workspace's removeItem removes and deletes the item.
    connect(m_deleteButton, &QPushButton::clicked, this, [this] { emit itemDeleted(this); });
}

double WorkspaceItem::value() const
{
    return m_valueSpinBox->value();
}

QMimeData *WorkspaceItem::createMimeData() const
{
    QByteArray data;
    QDataStream stream(&data, QIODevice::WriteOnly);
    // The write order must match the reads in WorkspaceArea::dropEvent.
    stream << m_id << m_type << value() << pos();
    // QDrag::setMimeData takes ownership of this object in mouseMoveEvent.
    auto *mime = new QMimeData;
    mime->setData(mimeType, data);
    return mime;
}

void WorkspaceItem::mousePressEvent(QMouseEvent *event)
{
    // For a 600-pixel-wide item, presses at x below 570 arm a drag, which leaves the delete
    // button's clicks alone.
    if (event->button() == Qt::LeftButton && event->pos().x() < width() - deleteZone) {
        dragStartPosition = event->pos();
        dragging = true;
        setCursor(Qt::ClosedHandCursor);
        // Raised so it paints above its sibling items while held.
        raise();
    }
    QFrame::mousePressEvent(event);
}

void WorkspaceItem::mouseReleaseEvent(QMouseEvent *event)
{
    dragging = false;
    setCursor(Qt::ArrowCursor);
    QFrame::mouseReleaseEvent(event);
}

void WorkspaceItem::mouseMoveEvent(QMouseEvent *event)
{
    // Falls through to normal handling until a drag is armed, the left button is still down and
    // the move reaches the start distance.
    if (!dragging || !(event->buttons() & Qt::LeftButton)
        || (event->pos() - dragStartPosition).manhattanLength() < QApplication::startDragDistance()) {
        QFrame::mouseMoveEvent(event);
        return;
    }
    auto *drag = new QDrag(this);
    drag->setMimeData(createMimeData());
    drag->setPixmap(grab());
    drag->setHotSpot(event->pos());
    // Cleared before exec so that events inside the drag loop cannot start a second drag.
    dragging = false;
    // The workspace takes the item out now; a drop puts a copy in its place.
    emit itemMoved();
    // exec blocks until drop or cancel; deleteLater calls made during the drag take effect only
    // afterwards in the event loop.
    drag->exec(Qt::MoveAction);
    setCursor(Qt::ArrowCursor);
}
