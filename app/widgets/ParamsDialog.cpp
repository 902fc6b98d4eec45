/*
 * Edits the two stored parameter lists in Settings preferences: the shown parameters and the
 * available ones. Two ParamsList widgets are filled from the stored entries. Names move between
 * them with the arrow buttons (moveSelected) or by drag and drop. OK writes both lists back with
 * their counts, saves the settings and accepts; Cancel rejects without touching the settings. Drag
 * data carries the source list's object name and row numbers in a private format, so the list that
 * receives the drop moves the items itself.
 */
#include "ParamsDialog.h"

#include "Settings.h"

#include <QDataStream>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Carries the name of the list a drag started from and the dragged rows.
const QString paramRowsMime = QStringLiteral("application/x-ardentix-param-rows");

// A name list whose drops move the dragged names themselves: the dropping list takes them
// out of the list they came from (its sibling or itself) and inserts them at the drop row.
// So a move never depends on the drag's result, and only names from the dialog's own two
// lists are accepted.
class ParamsList : public QListWidget
{
public:
    explicit ParamsList(const QString &name, QWidget *parent)
        : QListWidget(parent)
    {
        // The object name is what sourceOf uses to find the source list, so the two lists need
        // distinct names under one parent.
        setObjectName(name);
        setDragEnabled(true);
        setAcceptDrops(true);
        setDropIndicatorShown(true);
        setSelectionMode(QAbstractItemView::ExtendedSelection);
        setDefaultDropAction(Qt::MoveAction);
        setDragDropMode(QAbstractItemView::DragDrop);
    }

protected:
    QMimeData *mimeData(const QList<QListWidgetItem *> items) const override
    {
        // The base data is kept and the row format is added beside it.
        QMimeData *data = QListWidget::mimeData(items);
        QList<int> rows;
        for (QListWidgetItem *item : items)
            rows << row(item);
        QByteArray encoded;
        QDataStream stream(&encoded, QIODevice::WriteOnly);
        // The stream order, name and then rows, must match the reads in dropEvent and sourceOf.
        stream << objectName() << rows;
        data->setData(paramRowsMime, encoded);
        return data;
    }

    void dragEnterEvent(QDragEnterEvent *event) override
    {
        // A drag without the row format, such as one from outside the dialog's lists, is refused
        // on entry.
        if (event->mimeData()->hasFormat(paramRowsMime))
            QListWidget::dragEnterEvent(event);
        else
            event->ignore();
    }

    void dragMoveEvent(QDragMoveEvent *event) override
    {
        if (event->mimeData()->hasFormat(paramRowsMime))
            QListWidget::dragMoveEvent(event);
        else
            event->ignore();
    }

    void dropEvent(QDropEvent *event) override
    {
        // Null when the format is missing, the name is empty, or no sibling list has that name;
        // the drop is then ignored.
        ParamsList *source = sourceOf(event->mimeData());
        if (!source) {
            event->ignore();
            return;
        }
        QByteArray encoded = event->mimeData()->data(paramRowsMime);
        QDataStream stream(&encoded, QIODevice::ReadOnly);
        QString name;
        QList<int> rows;
        stream >> name >> rows;
        // Sorted and deduplicated so that taking from the bottom up removes each row once.
        // Example: {3, 1, 3} becomes {1, 3}.
        std::sort(rows.begin(), rows.end());
        rows.erase(std::unique(rows.begin(), rows.end()), rows.end());

        int target = dropRow(event->pos());
        // Take from the bottom up so the remaining rows stay valid.
        QList<QListWidgetItem *> moved;
        for (int i = rows.size() - 1; i >= 0; --i) {
            const int r = rows.at(i);
            // Rows that no longer exist in the source are skipped.
            if (r < 0 || r >= source->count())
                continue;
            // Within one list, each removed row above the target moves it up. Example: rows {1, 3}
            // dropped at target 4 make the target 3, then 2, and the names land where the former
            // row 4 began.
            if (source == this && r < target)
                --target;
            // Prepending while walking backwards keeps the dragged names in their original order.
            moved.prepend(source->takeItem(r));
        }
        clearSelection();
        for (QListWidgetItem *item : qAsConst(moved)) {
            insertItem(target++, item);
            item->setSelected(true);
        }
        // The move is done: a real drag must not remove anything from the source again.
        event->setDropAction(Qt::CopyAction);
        event->accept();
        stopAutoScroll();
        // The base dropEvent is not called, so the view is taken out of its drag state here.
        setState(NoState);
        viewport()->update();
    }

private:
    ParamsList *sourceOf(const QMimeData *data) const
    {
        if (!data || !data->hasFormat(paramRowsMime))
            return nullptr;
        QByteArray encoded = data->data(paramRowsMime);
        QDataStream stream(&encoded, QIODevice::ReadOnly);
        QString name;
        stream >> name;
        if (name.isEmpty())
            return nullptr;
        if (name == objectName())
            return const_cast<ParamsList *>(this);
        // Searches the parent's descendants for a ParamsList with the encoded object name.
        return parentWidget() ? parentWidget()->findChild<ParamsList *>(name) : nullptr;
    }

    // The row before which dropped names go: above an item's middle its row, below it the next.
    int dropRow(const QPoint &pos) const
    {
        const QModelIndex index = indexAt(pos);
        if (!index.isValid())
            return count();
        const QRect rect = visualRect(index);
        // Example: an item centred at y = 45 gives its own row for y = 40 and the next row for y =
        // 50. A point below every item gives count().
        return pos.y() < rect.center().y() ? index.row() : index.row() + 1;
    }
};

void moveSelected(QListWidget *from, QListWidget *to)
{
    const QList<QListWidgetItem *> selected = from->selectedItems();
    // The row is looked up again for every item, because each take shifts the rows after it; the
    // names are appended at the end of the target list.
    for (QListWidgetItem *item : selected)
        to->addItem(from->takeItem(from->row(item)));
}

} // namespace

ParamsDialog::ParamsDialog(QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Настройки"));

    enabledList = new ParamsList(QStringLiteral("enabledList"), this);
    disabledList = new ParamsList(QStringLiteral("disabledList"), this);
    auto *toDisabled = new QPushButton(QStringLiteral("->"), this);
    auto *toEnabled = new QPushButton(QStringLiteral("<-"), this);
    auto *ok = new QPushButton(QStringLiteral("Ок"), this);
    auto *cancel = new QPushButton(QStringLiteral("Отмена"), this);
    toDisabled->setObjectName(QStringLiteral("toDisabledButton"));
    toEnabled->setObjectName(QStringLiteral("toEnabledButton"));
    ok->setObjectName(QStringLiteral("okButton"));
    cancel->setObjectName(QStringLiteral("cancelButton"));

    auto *enabledColumn = new QVBoxLayout;
    enabledColumn->addWidget(new QLabel(QStringLiteral("Отображённые параметры"), this));
    enabledColumn->addWidget(enabledList);
    auto *buttonColumn = new QVBoxLayout;
    buttonColumn->addStretch();
    buttonColumn->addWidget(toEnabled);
    buttonColumn->addWidget(toDisabled);
    buttonColumn->addStretch();
    auto *disabledColumn = new QVBoxLayout;
    disabledColumn->addWidget(new QLabel(QStringLiteral("Список параметров"), this));
    disabledColumn->addWidget(disabledList);

    auto *lists = new QHBoxLayout;
    lists->addLayout(enabledColumn);
    lists->addLayout(buttonColumn);
    lists->addLayout(disabledColumn);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(lists);
    layout->addLayout(buttons);

    // The lists show the settings as stored, repetitions included.
    const Settings::Preferences &p = Settings::instance().preferences;
    // When the stored count exceeds the stored entries, value(i) yields an empty string, which is
    // shown as an empty item.
    for (int i = 0; i < p.enabled_params_count; ++i)
        enabledList->addItem(p.enabled_params.value(i));
    for (int j = 0; j < p.disabled_params_count; ++j)
        disabledList->addItem(p.disabled_params.value(j));

    connect(toDisabled, &QPushButton::clicked, this, &ParamsDialog::moveToDisabled);
    connect(toEnabled, &QPushButton::clicked, this, &ParamsDialog::moveToEnabled);
    // OK is handled on released, not clicked.
    connect(ok, &QPushButton::released, this, &ParamsDialog::applyToSettings);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

ParamsDialog::~ParamsDialog() = default;

void ParamsDialog::moveToDisabled()
{
    moveSelected(enabledList, disabledList);
}

void ParamsDialog::moveToEnabled()
{
    moveSelected(disabledList, enabledList);
}

void ParamsDialog::applyToSettings()
{
    Settings &settings = Settings::instance();
    Settings::Preferences &p = settings.preferences;
    // Both stored lists are rebuilt in the order shown, and their counts are set to the list
    // sizes.
    p.enabled_params.clear();
    for (int i = 0; i < enabledList->count(); ++i)
        p.enabled_params.insert(i, enabledList->item(i)->text());
    p.enabled_params_count = enabledList->count();
    p.disabled_params.clear();
    for (int j = 0; j < disabledList->count(); ++j)
        p.disabled_params.insert(j, disabledList->item(j)->text());
    p.disabled_params_count = disabledList->count();
    // The settings are saved before accept closes the dialog.
    settings.save();
    accept();
}
