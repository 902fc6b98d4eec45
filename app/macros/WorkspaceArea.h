#pragma once

#include "MacroFiles.h"

#include <QList>
#include <QPointer>
#include <QRect>
#include <QWidget>

class WorkspaceItem;

// The drop target holding the macro: its commands stacked from top to bottom in the order
// they run. Palette entries dropped on it add a command; its own items are moved by drag.
class WorkspaceArea : public QWidget
{
    Q_OBJECT
public:
    explicit WorkspaceArea(QWidget *parent = nullptr);

    QList<MacroStep> commands() const;
    // Replaces every item.
    void setCommands(const QList<MacroStep> &commands);

    WorkspaceItem *addItem(int type, QPoint position, double value);
    void removeItem(WorkspaceItem *item);
    // Sorts the items by height and stacks them 10 pixels apart from the top.
    void relayout();

    // The items from top to bottom.
    QList<WorkspaceItem *> items() const { return m_items; }
    QRect indicator() const { return m_indicator; }
    bool isIndicatorShown() const { return showIndicator; }

signals:
    void objectsChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void takeOut(WorkspaceItem *item);
    void fitHeight(int contentBottom);
    // The item whose drag carries this id: one of ours taken out when its drag started.
    WorkspaceItem *draggedItem(quint64 id) const;

    QList<WorkspaceItem *> m_items;
    // Items taken out at the start of their drag, until a drop replaces them.
    QList<QPointer<WorkspaceItem>> m_takenOut;
    quint64 m_nextId = 1;
    QRect m_indicator;
    bool showIndicator = false;
};
