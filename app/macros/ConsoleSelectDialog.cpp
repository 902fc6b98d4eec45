/*
 * Lets the operator choose, rename, delete or add a console. The settings' console list is copied
 * at construction and written back only when a choice is made: applyListEdits rebuilds it from the
 * list's rows, then selectCurrent makes the chosen console current, saves and accepts. Any way of
 * leaving without a choice goes through reject, which restores the copy.
 */
#include "ConsoleSelectDialog.h"

#include "EditableList.h"
#include "Settings.h"

#include <QHash>

ConsoleSelectDialog::ConsoleSelectDialog(QWidget *parent)
    : AbstractItemSelectionDialog(parent)
    , savedConsoles(Settings::instance().consoles)
{
    setWindowTitle(QStringLiteral("Выбор консоли"));
    QStringList names;
    for (const Console &console : qAsConst(savedConsoles))
        names << console.name;
    setItems(names);
}

void ConsoleSelectDialog::reject()
{
    Settings::instance().consoles = savedConsoles;
    AbstractItemSelectionDialog::reject();
}

void ConsoleSelectDialog::onSelectButton()
{
    // Without a choice nothing is applied.
    if (!list->currentItem())
        return;
    applyListEdits();
    selectCurrent();
}

void ConsoleSelectDialog::onCancelButton()
{
    // Cancel shares reject with Escape and the close button.
    reject();
}

void ConsoleSelectDialog::onAddButton()
{
    const QString name = askNewName(QStringLiteral("Добавление консоли"),
                                    QStringLiteral("Введите название консоли:"), QStringLiteral("Новая консоль"));
    if (name.isEmpty())
        return;
    // The new row is made current, so adding a console also chooses it at once.
    list->addNewItem(name);
    list->setCurrentRow(list->count() - 1);
    applyListEdits();
    selectCurrent();
}

// Rebuilds settings.consoles in list order. A row with an opening name keeps its full record,
// found by that old name, under its current text. A row added since gets a default Console with
// only the name set. Deleted rows are simply not copied. With duplicate saved names, QHash::insert
// keeps the last record.
void ConsoleSelectDialog::applyListEdits()
{
    Settings &settings = Settings::instance();
    // Indexed from the list as the dialog found it: the opening names refer to that list.
    QHash<QString, Console> byName;
    for (const Console &console : qAsConst(savedConsoles))
        byName.insert(console.name, console);
    settings.consoles.clear();
    for (int row = 0; row < list->count(); ++row) {
        const QString text = list->item(row)->text();
        Console record;
        QString opening;
        if (openingName(list->item(row), &opening)) {
            // A renamed current console stays current under its new name.
            if (opening == settings.current_console.name)
                settings.current_console.name = text;
            record = byName.value(opening, Console());
        }
        record.name = text;
        settings.consoles.append(record);
    }
}

void ConsoleSelectDialog::selectCurrent()
{
    const QListWidgetItem *item = list->currentItem();
    // With no current item nothing is saved and the dialog stays open.
    if (!item)
        return;
    Settings &settings = Settings::instance();
    settings.current_console.name = item->text();
    settings.save();
    selectedName = item->text();
    accept();
}
