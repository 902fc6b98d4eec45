/*
 * Builds the shared body of a picker dialog: an editable list above Add, Select and Cancel
 * buttons, with the three button slots left to subclasses. setItems fills the list and records,
 * for each item's address, the name it arrived with. It also tags the item with a private role, so
 * openingName can tell those items from later ones that reuse a freed address. deletedOpeningNames
 * compares the recorded items with those still listed. The Delete key removes the current row, and
 * askNewName wraps a text prompt.
 */
#include "AbstractItemSelectionDialog.h"

#include "EditableList.h"

#include <QHBoxLayout>
#include <QInputDialog>
#include <QKeyEvent>
#include <QPushButton>
#include <QSet>
#include <QVBoxLayout>

namespace {

// Marks the items setItems put in.
constexpr int listedRole = Qt::UserRole + 1;

} // namespace

AbstractItemSelectionDialog::AbstractItemSelectionDialog(QWidget *parent)
    : QDialog(parent)
    , list(new EditableList(this))
    , addButton(new QPushButton(QStringLiteral("Добавить"), this))
    , selectButton(new QPushButton(QStringLiteral("Выбрать"), this))
    , cancelButton(new QPushButton(QStringLiteral("Отмена"), this))
{
    // Drops the title bar's context-help button, which the dialog has no use for.
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    list->setObjectName(QStringLiteral("list"));
    addButton->setObjectName(QStringLiteral("addButton"));
    selectButton->setObjectName(QStringLiteral("selectButton"));
    cancelButton->setObjectName(QStringLiteral("cancelButton"));
    // Return in the list must not choose by itself: the buttons do that.
    addButton->setAutoDefault(false);
    selectButton->setAutoDefault(false);
    cancelButton->setAutoDefault(false);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(list);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(addButton);
    buttons->addStretch();
    buttons->addWidget(selectButton);
    buttons->addWidget(cancelButton);
    layout->addLayout(buttons);

    // Select follows the selection: it is enabled only while at least one item is selected, so a
    // choice always has an item behind it.
    selectButton->setEnabled(false);
    connect(list, &QListWidget::itemSelectionChanged, this,
            [this] { selectButton->setEnabled(!list->selectedItems().isEmpty()); });
    connect(selectButton, &QPushButton::clicked, this, &AbstractItemSelectionDialog::onSelectButton);
    connect(cancelButton, &QPushButton::clicked, this, &AbstractItemSelectionDialog::onCancelButton);
    connect(addButton, &QPushButton::clicked, this, &AbstractItemSelectionDialog::onAddButton);
}

// Appends and never clears, so a second call adds its names after the first ones. Entries are
// keyed by item address, so equal names still get one entry each.
void AbstractItemSelectionDialog::setItems(const QStringList &names)
{
    for (const QString &name : names) {
        auto *item = new QListWidgetItem(name, list);
        item->setFlags(item->flags() | Qt::ItemIsEditable);
        // The role is what openingName checks besides the address: an item added later lacks it,
        // even at an address the map still holds.
        item->setData(listedRole, true);
        listedNames.insert(item, name);
    }
}

// Looks the address up first and then checks the role. On false, *name is left untouched.
bool AbstractItemSelectionDialog::openingName(const QListWidgetItem *item, QString *name) const
{
    // The cast only fits the map's non-const key type; nothing is written through it.
    const auto found = listedNames.constFind(const_cast<QListWidgetItem *>(item));
    if (found == listedNames.constEnd() || !item->data(listedRole).toBool())
        return false;
    *name = found.value();
    return true;
}

// Collects the rows that still answer openingName, then reports every recorded entry whose item is
// not among them. For example, if A, B and C are listed and B is deleted, present is {A, C} and
// the result is ["B"]. The order follows the map's keys, which are addresses, not the list's rows.
QStringList AbstractItemSelectionDialog::deletedOpeningNames() const
{
    QSet<QListWidgetItem *> present;
    for (int row = 0; row < list->count(); ++row) {
        QString name;
        if (openingName(list->item(row), &name))
            present.insert(list->item(row));
    }
    QStringList deleted;
    for (auto it = listedNames.constBegin(); it != listedNames.constEnd(); ++it) {
        if (!present.contains(it.key()))
            deleted << it.value();
    }
    return deleted;
}

QString AbstractItemSelectionDialog::askNewName(const QString &title, const QString &label,
                                                const QString &defaultText)
{
    bool ok = false;
    // Passes the dialog's own window flags, so the prompt has the same frame.
    const QString text =
        QInputDialog::getText(this, title, label, QLineEdit::Normal, defaultText, &ok, windowFlags());
    // A cancelled prompt or a blank entry both give an empty string, so callers test isEmpty
    // alone. For example, "  x " becomes "x".
    return ok ? text.trimmed() : QString();
}

void AbstractItemSelectionDialog::keyPressEvent(QKeyEvent *event)
{
    // Removes and frees the current row; with no current row (-1) nothing happens. The freed
    // item's entry stays in listedNames, which is how deletedOpeningNames finds it. The key is
    // accepted so it goes no further; other keys, such as Escape, reach QDialog.
    if (event->key() == Qt::Key_Delete) {
        const int row = list->currentRow();
        if (row >= 0)
            delete list->takeItem(row);
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
