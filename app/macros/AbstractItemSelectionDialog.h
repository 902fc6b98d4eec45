#pragma once

#include <QDialog>
#include <QMap>
#include <QString>
#include <QStringList>

class EditableList;
class QListWidgetItem;
class QPushButton;

// A modal picker of one name from a list the operator may edit in place: rename, delete
// (Delete key or the list's menu), add. Edits reach the store behind it only with a choice.
class AbstractItemSelectionDialog : public QDialog
{
    Q_OBJECT
public:
    explicit AbstractItemSelectionDialog(QWidget *parent = nullptr);

    void setItems(const QStringList &names);

protected slots:
    virtual void onSelectButton() = 0;
    virtual void onCancelButton() = 0;
    virtual void onAddButton() = 0;

protected:
    void keyPressEvent(QKeyEvent *event) override;

    // The name an item had when setItems put it in; false for items added since (a new
    // item may reuse the address of a deleted one, so the address alone does not tell).
    bool openingName(const QListWidgetItem *item, QString *name) const;
    // Opening names whose items have been deleted from the list.
    QStringList deletedOpeningNames() const;
    // Asks for a new name with the given texts; the trimmed name, empty when cancelled.
    QString askNewName(const QString &title, const QString &label, const QString &defaultText);

    EditableList *list;
    QMap<QListWidgetItem *, QString> listedNames;
    QPushButton *addButton;
    QPushButton *selectButton;
    QPushButton *cancelButton;
};
