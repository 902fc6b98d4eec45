/*
 * Lets the operator pick, add, rename and delete macros, each kept as a .txt file named after the
 * macro in the macros folder. Select and add first check every list name as a file name. They then
 * carry the list's deletions and renames out on disk, save the chosen name as the current macro,
 * set selectedName and accept. Cancel rejects without touching any file.
 */
#include "MacrosSelectionDialog.h"

#include "EditableList.h"
#include "MacroFiles.h"
#include "Settings.h"

#include <QDir>
#include <QFile>
#include <QMessageBox>

namespace {

QString macroFilePath(const QString &name)
{
    // For the name "probe" this gives the macros folder, a slash and "probe.txt".
    return macrosFolderPath() + QLatin1Char('/') + name + QStringLiteral(".txt");
}

} // namespace

MacrosSelectionDialog::MacrosSelectionDialog(QWidget *parent)
    : AbstractItemSelectionDialog(parent)
{
    setWindowTitle(QStringLiteral("Выбор макроса"));
    setItems(listMacros());
}

void MacrosSelectionDialog::onSelectButton()
{
    // Without a choice nothing is applied.
    if (!list->currentItem() || !namesAreValid())
        return;
    applyListEdits();
    selectCurrent();
}

void MacrosSelectionDialog::onCancelButton()
{
    reject();
}

void MacrosSelectionDialog::onAddButton()
{
    const QString name = askNewName(QStringLiteral("Добавление макроса"),
                                    QStringLiteral("Введите название макроса:"), QStringLiteral("Новый макрос"));
    // An empty name adds nothing; a non-empty one is checked together with the whole list, so any
    // invalid name blocks the add.
    if (name.isEmpty() || !namesAreValid(name))
        return;
    list->addNewItem(name);
    // The new entry becomes current so that selectCurrent picks it after the list edits are
    // applied.
    list->setCurrentRow(list->count() - 1);
    applyListEdits();
    selectCurrent();
}

bool MacrosSelectionDialog::namesAreValid(const QString &extraName)
{
    QStringList names;
    for (int row = 0; row < list->count(); ++row)
        names << list->item(row)->text();
    if (!extraName.isEmpty())
        names << extraName;
    // Stops at the first invalid name, so the warning names only that one.
    for (const QString &name : qAsConst(names)) {
        if (!isValidMacroName(name)) {
            QMessageBox::warning(this, QStringLiteral("Ошибка"),
                                 QStringLiteral("Недопустимое имя макроса: %1").arg(name));
            return false;
        }
    }
    return true;
}

void MacrosSelectionDialog::applyListEdits()
{
    // Removals first, so that a name freed by a deletion can be taken by a rename; only the
    // files of entries the operator deleted go, never a file written since the listing.
    for (const QString &name : deletedOpeningNames()) {
        if (isValidMacroName(name))
            QFile::remove(macroFilePath(name));
    }
    Settings &settings = Settings::instance();
    for (int row = 0; row < list->count(); ++row) {
        const QListWidgetItem *item = list->item(row);
        QString opening;
        // Skips entries that openingName gives no original name for, and entries whose name is
        // unchanged.
        if (!openingName(item, &opening) || item->text() == opening)
            continue;
        // Keeps the current-macro setting on the same file across its rename; selectCurrent saves
        // the settings afterwards.
        if (opening == settings.current_macross)
            settings.current_macross = item->text();
        QFile::rename(macroFilePath(opening), macroFilePath(item->text()));
    }
}

void MacrosSelectionDialog::selectCurrent()
{
    const QListWidgetItem *item = list->currentItem();
    if (!item)
        return;
    Settings &settings = Settings::instance();
    settings.current_macross = item->text();
    // The choice is saved before accept, and selectedName is set so the caller can read it once
    // the dialog returns.
    settings.save();
    selectedName = item->text();
    accept();
}
