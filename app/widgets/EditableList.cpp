/*
 * Keeps item names distinct while they are edited. Each editor opening records the item and its
 * text in editedItem and textBeforeEditing. When the delegate closes the editor, onCloseEditor
 * runs commitEditedItem, which rewrites the text through uniqueName, and then forgets the item.
 * The context menu shows the owner's extraActions, then rename for the selection and delete for
 * the current row.
 */
#include "EditableList.h"

#include <QAbstractItemDelegate>
#include <QAction>
#include <QMenu>

EditableList::EditableList(QWidget *parent)
    : QListWidget(parent)
{
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this, &EditableList::showContextMenu);
    connect(this, &QListWidget::itemDoubleClicked, this, &EditableList::rememberEditedItem);
    connect(this, &QListWidget::itemEntered, this, &EditableList::rememberEditedItem);
    // The delegate's closeEditor is the point where every finished edit is committed.
    connect(itemDelegate(), &QAbstractItemDelegate::closeEditor, this,
            &EditableList::onCloseEditor);
}

EditableList::~EditableList() = default;

void EditableList::addNewItem(const QString &name)
{
    auto *item = new QListWidgetItem(name, this);
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    // The new item is committed before its editor opens, so its name is already unique. Example:
    // adding "A" when "A" exists shows "A1".
    editedItem = item;
    textBeforeEditing = name;
    commitEditedItem();
    editItem(item);
}

QString EditableList::uniqueName(const QString &name) const
{
    // An emptied name gets back its old text, itself made unique when another item took it.
    const QString base = name.isEmpty() ? textBeforeEditing : name;
    QString candidate = base;
    int counter = 1;
    bool taken = true;
    // The scan restarts after each collision and always appends the counter to base. Example: with
    // "A" and "A1" taken, "A" becomes "A1", then "A2".
    while (taken) {
        taken = false;
        for (int row = 0; row < count(); ++row) {
            const QListWidgetItem *other = item(row);
            // The edited item is skipped so it never collides with its own text.
            if (other != editedItem && other->text() == candidate) {
                candidate = base + QString::number(counter++);
                taken = true;
                break;
            }
        }
    }
    return candidate;
}

void EditableList::commitEditedItem()
{
    if (!editedItem)
        return;
    editedItem->setData(Qt::DisplayRole, uniqueName(editedItem->text()));
}

void EditableList::rememberEditedItem(QListWidgetItem *item)
{
    editedItem = item;
    textBeforeEditing = item ? item->text() : QString();
}

void EditableList::onCloseEditor()
{
    commitEditedItem();
    // Forgotten after the commit, so a later commitEditedItem without a new editor does nothing.
    editedItem = nullptr;
    textBeforeEditing.clear();
}

bool EditableList::edit(const QModelIndex &index, EditTrigger trigger, QEvent *event)
{
    // Remembered after the base call: opening this editor may close another one first,
    // and that one must commit its own item.
    const bool opened = QListWidget::edit(index, trigger, event);
    // The item is remembered only when an editor widget really exists for the index after the base
    // call.
    if (opened && state() == EditingState && indexWidget(index))
        rememberEditedItem(itemFromIndex(index));
    return opened;
}

void EditableList::showContextMenu(const QPoint &pos)
{
    // Clicks on empty space open no menu.
    if (!itemAt(pos))
        return;

    QMenu menu;
    for (QAction *action : qAsConst(extraActions))
        menu.addAction(action);

    auto *rename = new QAction(QStringLiteral("Переименовать"), this);
    connect(rename, &QAction::triggered, this, [this] {
        const QList<QListWidgetItem *> selected = selectedItems();
        for (QListWidgetItem *item : selected)
            editItem(item);
    });
    menu.addAction(rename);

    auto *remove = new QAction(QStringLiteral("Удалить"), this);
    // Removes only the current row, not the whole selection.
    connect(remove, &QAction::triggered, this, [this] { delete takeItem(currentRow()); });
    menu.addAction(remove);

    menu.exec(mapToGlobal(pos));
    // The two actions belong to this opening of the menu only.
    delete rename;
    delete remove;
}
