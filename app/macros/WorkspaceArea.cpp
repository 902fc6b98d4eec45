/*
 * Keeps the macro's commands as WorkspaceItem widgets in m_items, stacked in 80-pixel slots with
 * 10-pixel gaps, and reads them back as MacroSteps in that order. A palette drop adds a new item
 * at the cursor. Dragging an existing item moves it from m_items into m_takenOut when the drag
 * starts; a drop of its data adds a copy at the indicator and deletes the original. During a drag,
 * dragMoveEvent opens a gap where the indicator is drawn, and leaving or dropping restacks through
 * relayout.
 */
#include "WorkspaceArea.h"

#include "DraggableItem.h"
#include "WorkspaceItem.h"

#include <QDataStream>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>

#include <algorithm>
#include <cmath>

namespace {

constexpr int itemGap = 10;
// Height of each item and of the drop indicator; item i sits at 10 + 90·i, so the third item (i =
// 2) is at 190.
constexpr int slotHeight = 80;

bool accepts(const QMimeData *mime)
{
    // Palette entries and our own item drags are both accepted here; dropEvent tells them apart by
    // format.
    return mime && (mime->hasFormat(DraggableItem::mimeType) || mime->hasFormat(WorkspaceItem::mimeType));
}

int cursorY(const QDropEvent *event)
{
    // Rounds the fractional cursor position to the nearest pixel, so 44.5 becomes 45.
    return int(std::lround(event->posF().y()));
}

} // namespace

WorkspaceArea::WorkspaceArea(QWidget *parent)
    : QWidget(parent)
{
    setAcceptDrops(true);
    setMinimumSize(600, 400);
    setAutoFillBackground(true);
    setStyleSheet(QStringLiteral("background-color: #ffffff; border: 2px dashed #cccccc;"));
}

QList<MacroStep> WorkspaceArea::commands() const
{
    QList<MacroStep> steps;
    // The order follows m_items, which relayout keeps sorted from top to bottom.
    for (const WorkspaceItem *item : m_items)
        steps.append({item->type(), item->value()});
    return steps;
}

void WorkspaceArea::setCommands(const QList<MacroStep> &commands)
{
    for (WorkspaceItem *item : qAsConst(m_items)) {
        // Hidden at once, while destruction waits for the event loop through deleteLater.
        item->hide();
        item->deleteLater();
    }
    m_items.clear();
    for (int i = 0; i < commands.size(); ++i)
        addItem(commands[i].type, QPoint(0, itemGap + (slotHeight + itemGap) * i), commands[i].value);
    // For three commands the content ends at 10 + 90·3 = 280, and fitHeight makes that max(400,
    // 370) = 400.
    fitHeight(itemGap + (slotHeight + itemGap) * int(commands.size()));
    emit objectsChanged();
}

WorkspaceItem *WorkspaceArea::addItem(int type, QPoint position, double value)
{
    auto *item = new WorkspaceItem(type, value, this);
    // Ids start at 1 and only grow, so 0 never names one of our items and no id is handed out
    // twice.
    item->setId(m_nextId++);
    item->resize(width(), slotHeight);
    item->move(position);
    item->show();
    connect(item, &WorkspaceItem::itemDeleted, this, &WorkspaceArea::removeItem);
    // Only a visible item is taken out; takeOut hides it, so a repeated itemMoved for the same
    // item does nothing.
    connect(item, &WorkspaceItem::itemMoved, this, [this, item] {
        if (item->isVisible())
            takeOut(item);
    });
    // Appended at the end whatever its position; callers that place it out of order call relayout
    // afterwards.
    m_items.append(item);
    return item;
}

void WorkspaceArea::removeItem(WorkspaceItem *item)
{
    m_items.removeAll(item);
    item->deleteLater();
    relayout();
    emit objectsChanged();
}

void WorkspaceArea::relayout()
{
    // stable_sort keeps items with equal y in their current list order.
    std::stable_sort(m_items.begin(), m_items.end(),
                     [](const WorkspaceItem *a, const WorkspaceItem *b) { return a->y() < b->y(); });
    int bottom = itemGap;
    for (int i = 0; i < m_items.size(); ++i) {
        WorkspaceItem *item = m_items[i];
        // With 80-pixel items, the second item (i = 1) lands at 10 + 1·90 = 100.
        item->move(item->x(), itemGap + i * (item->height() + itemGap));
        bottom = item->y() + item->height() + itemGap;
    }
    fitHeight(bottom);
}

void WorkspaceArea::fitHeight(int contentBottom)
{
    // Room for one more slot below the last item, so the scroll area can reach every item.
    setMinimumHeight(std::max(400, contentBottom + slotHeight + itemGap));
}

void WorkspaceArea::takeOut(WorkspaceItem *item)
{
    // Earlier drags are over by now: an item they took out and nobody dropped is gone.
    for (const QPointer<WorkspaceItem> &taken : qAsConst(m_takenOut)) {
        if (taken)
            taken->deleteLater();
    }
    m_takenOut.clear();
    item->hide();
    m_items.removeAll(item);
    // The item stays alive and hidden, so a drop can find it by id and copy its type and value.
    m_takenOut.append(item);
}

WorkspaceItem *WorkspaceArea::draggedItem(quint64 id) const
{
    for (const QPointer<WorkspaceItem> &taken : m_takenOut) {
        // An id of 0 never matches, since only items outside any workspace carry 0.
        if (taken && id != 0 && taken->id() == id)
            return taken;
    }
    return nullptr;
}

void WorkspaceArea::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    QPainter painter(this);
    // A plain QWidget draws its style sheet's background and border only when asked.
    QStyleOption option;
    option.initFrom(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
    // The indicator is drawn only between a drag entering and that drag's leave or drop.
    if (!showIndicator)
        return;
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(QColor(0, 150, 255), 2, Qt::DashLine);
    painter.setPen(pen);
    painter.setBrush(QColor(0, 150, 255, 50));
    painter.drawRoundedRect(m_indicator, 5, 5);
}

void WorkspaceArea::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The items span the workspace's width.
    for (WorkspaceItem *item : qAsConst(m_items))
        item->resize(width(), item->height());
}

void WorkspaceArea::dragEnterEvent(QDragEnterEvent *event)
{
    if (!accepts(event->mimeData())) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    showIndicator = true;
}

void WorkspaceArea::dragMoveEvent(QDragMoveEvent *event)
{
    if (!accepts(event->mimeData())) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    const int y = cursorY(event);
    // A sorted copy is used so that m_items keeps its order while items are only shifted for the
    // preview.
    QList<WorkspaceItem *> sorted = m_items;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const WorkspaceItem *a, const WorkspaceItem *b) { return a->y() < b->y(); });
    int dropIndex = sorted.size();
    for (int i = 0; i < sorted.size(); ++i) {
        // Picks the first item whose middle is at or below the cursor: with items at 10 and 100, a
        // cursor at y 120 skips the first (50) and picks index 1 (140).
        if (sorted[i]->y() + sorted[i]->height() / 2 >= y) {
            dropIndex = i;
            break;
        }
    }
    int slotTop = itemGap;
    // For drop index 1 with 80-pixel items, the slot top is 10 + 90 = 100.
    for (int i = 0; i < dropIndex; ++i)
        slotTop += sorted[i]->height() + itemGap;
    m_indicator = QRect(0, slotTop, width(), slotHeight);

    // Items from the drop index on are pushed down by one slot, which opens the gap the indicator
    // fills.
    int runningY = itemGap;
    for (int i = 0; i < sorted.size(); ++i) {
        if (i == dropIndex)
            runningY += slotHeight + itemGap;
        sorted[i]->move(sorted[i]->x(), runningY);
        runningY += sorted[i]->height() + itemGap;
    }
    // Covers both the shifted items and the indicator, so the scroll area can reach the gap.
    fitHeight(std::max(runningY, m_indicator.bottom() + 1 + itemGap));
    update();
}

void WorkspaceArea::dragLeaveEvent(QDragLeaveEvent *event)
{
    Q_UNUSED(event);
    showIndicator = false;
    // Restores the stacking that dragMoveEvent shifted for the preview.
    relayout();
    update();
}

void WorkspaceArea::dropEvent(QDropEvent *event)
{
    showIndicator = false;
    update();
    const QMimeData *mime = event->mimeData();
    if (mime && mime->hasFormat(DraggableItem::mimeType)) {
        QDataStream stream(mime->data(DraggableItem::mimeType));
        int type = 0;
        stream >> type;
        // A short or malformed payload leaves a non-Ok status, and the drop is refused.
        if (stream.status() != QDataStream::Ok) {
            event->ignore();
            relayout();
            return;
        }
        // Centred on the cursor with an amount of 0, so relayout sorts it between its neighbours.
        addItem(type, QPoint(0, cursorY(event) - slotHeight / 2), 0);
        relayout();
        event->acceptProposedAction();
        emit objectsChanged();
        return;
    }
    if (mime && mime->hasFormat(WorkspaceItem::mimeType)) {
        QDataStream stream(mime->data(WorkspaceItem::mimeType));
        quint64 id = 0;
        int type = 0;
        double value = 0;
        QPoint position;
        // Read in the same order WorkspaceItem::createMimeData writes: id, type, value, position.
        stream >> id >> type >> value >> position;
        // Only a drag of one of our own items moves anything; other data is refused.
        WorkspaceItem *dragged = stream.status() == QDataStream::Ok ? draggedItem(id) : nullptr;
        if (!dragged) {
            event->ignore();
            relayout();
            return;
        }
        // The indicator's top is the opened gap, so after relayout the copy stays where the
        // preview showed it.
        addItem(dragged->type(), m_indicator.topLeft(), dragged->value());
        // Removed from m_takenOut so that the next takeOut does not schedule it for deletion
        // again.
        m_takenOut.removeAll(dragged);
        // Still inside the dragged item's own drag: it goes once that has returned.
        dragged->deleteLater();
        relayout();
        event->acceptProposedAction();
        emit objectsChanged();
        return;
    }
    // Data in neither format is refused; the indicator was already cleared above.
    event->ignore();
}
