#pragma once

#include <QListWidget>
#include <QString>
#include <QVector>

class QAction;

// A list of names edited in place and kept distinct: after every edit the edited name
// differs from all others (case-sensitive). Owners put their own actions in front of
// "Переименовать" / "Удалить" in the context menu through extraActions; they keep
// ownership of those actions.
class EditableList : public QListWidget
{
    Q_OBJECT

public:
    explicit EditableList(QWidget *parent = nullptr);
    ~EditableList() override;

    // Appends an editable item, makes its name unique and opens the editor on it.
    void addNewItem(const QString &name);
    // The first of name, name1, name2, ... that no item other than editedItem carries;
    // an empty name falls back to the text the item had before editing.
    QString uniqueName(const QString &name) const;
    // Makes editedItem's text unique; nothing without a remembered item.
    void commitEditedItem();
    void rememberEditedItem(QListWidgetItem *item);
    void onCloseEditor();
    void showContextMenu(const QPoint &pos);

    QVector<QAction *> extraActions;
    QListWidgetItem *editedItem = nullptr;
    QString textBeforeEditing;

protected:
    // Every editor (double click, F2, "Переименовать", addNewItem) remembers its item,
    // so the commit on closing never lands on a stale or null item.
    bool edit(const QModelIndex &index, EditTrigger trigger, QEvent *event) override;
};
