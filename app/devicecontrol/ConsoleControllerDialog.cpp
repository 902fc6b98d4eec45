/*
 * Lets the user rename and delete consoles or controllers in a list, and writes the result to the
 * settings only when the dialog is accepted. Each item loaded from the settings is remembered with
 * the name it had when the dialog opened. On accept, a renamed item therefore keeps its stored
 * console record, and the current console or controller follows it to the new name. The dialog
 * owns clones of the given traces, deletes them with itself, and passes them on when a console is
 * to be calibrated.
 */
#include "ConsoleControllerDialog.h"

#include "AbstractTrace.h"
#include "Settings.h"
#include "ui_ConsoleControllerDialog.h"

#include <QAction>
#include <QHash>
#include <QKeyEvent>
#include <QPushButton>

namespace {

// Marks the items that came from the settings: a later item may reuse a deleted one's address.
constexpr int openedRole = Qt::UserRole + 1;

} // namespace

// The traces are cloned so the dialog owns its own copies. The mode decides which list is filled
// and which accept handler is connected; any other mode value leaves the list empty and connects
// nothing.
ConsoleControllerDialog::ConsoleControllerDialog(int mode, const QList<AbstractTrace *> &traces,
                                                 QWidget *parent)
    : QDialog(parent)
    , mode(mode)
    , ui(std::make_unique<Ui::ConsoleControllerDialog>())
{
    ui->setupUi(this);
    for (const AbstractTrace *trace : traces)
        this->traces.append(trace->clone());

    if (mode == ConsolesMode) {
        // The calibrate action exists only in console mode, as an extra action of the list.
        auto *calibrate = new QAction(QStringLiteral("Откалибровать"), this);
        connect(calibrate, &QAction::triggered, this, &ConsoleControllerDialog::calibrateSelectedConsole);
        ui->listWidget->extraActions.append(calibrate);
        setupConsolesUi();
    } else if (mode == ControllersMode) {
        setupControllersUi();
    }
}

ConsoleControllerDialog::~ConsoleControllerDialog()
{
    qDeleteAll(traces);
}

// Items are editable in place, which is how renaming works. The role flag and the map entry
// together mark an item as loaded, and openingName requires both.
void ConsoleControllerDialog::addListItem(const QString &name)
{
    auto *item = new QListWidgetItem(name, ui->listWidget);
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    item->setData(openedRole, true);
    openingNames.insert(item, name);
}

// The const_cast is needed only because the map's keys are non-const pointers. An item that is in
// the map but lacks the role flag counts as new.
bool ConsoleControllerDialog::openingName(const QListWidgetItem *item, QString *name) const
{
    const auto found = openingNames.constFind(const_cast<QListWidgetItem *>(item));
    if (found == openingNames.constEnd() || !item->data(openedRole).toBool())
        return false;
    *name = found.value();
    return true;
}

void ConsoleControllerDialog::setupConsolesUi()
{
    setWindowTitle(QStringLiteral("Консоли"));
    // Consoles are created in the console picker of the calibration.
    ui->addPushButton->hide();
    for (const Console &console : qAsConst(Settings::instance().consoles))
        addListItem(console.name);
    connect(this, &QDialog::accepted, this, &ConsoleControllerDialog::acceptConsoles);
}

void ConsoleControllerDialog::setupControllersUi()
{
    for (const QString &name : qAsConst(Settings::instance().controllers))
        addListItem(name);
    connect(ui->addPushButton, &QPushButton::released, this, &ConsoleControllerDialog::addController);
    connect(this, &QDialog::accepted, this, &ConsoleControllerDialog::acceptControllers);
}

void ConsoleControllerDialog::addController()
{
    ui->listWidget->addNewItem(QStringLiteral("Новый контролёр"));
}

// Rebuilds the controller list from the rows, in row order. The current controller follows its
// item when renamed. If its item was deleted, it keeps the old name; if the list ends up empty, it
// becomes "No name".
void ConsoleControllerDialog::acceptControllers()
{
    Settings &settings = Settings::instance();
    const QString current = settings.current_controller_name;
    settings.controllers.clear();
    for (int row = 0; row < ui->listWidget->count(); ++row) {
        const QListWidgetItem *item = ui->listWidget->item(row);
        settings.controllers.append(item->text());
        QString opening;
        if (openingName(item, &opening) && opening == current)
            settings.current_controller_name = item->text();
    }
    if (settings.controllers.isEmpty())
        settings.current_controller_name = QStringLiteral("No name");
    settings.save();
}

// Rebuilds the consoles from the rows. A loaded item takes the stored record found under its
// opening name and then gets the item's text as its name; an added item gets a default Console.
// With duplicate stored names the hash keeps the last one, so every row with that opening name
// gets that record. An empty list sets the current name to "No console".
void ConsoleControllerDialog::acceptConsoles()
{
    Settings &settings = Settings::instance();
    QHash<QString, Console> byName;
    for (const Console &console : qAsConst(settings.consoles))
        byName.insert(console.name, console);
    const QString current = settings.current_console.name;
    settings.consoles.clear();
    for (int row = 0; row < ui->listWidget->count(); ++row) {
        const QListWidgetItem *item = ui->listWidget->item(row);
        Console record;
        QString opening;
        if (openingName(item, &opening)) {
            if (opening == current)
                settings.current_console.name = item->text();
            record = byName.value(opening, Console());
        }
        record.name = item->text();
        settings.consoles.append(record);
    }
    if (settings.consoles.isEmpty())
        settings.current_console.name = QStringLiteral("No console");
    settings.save();
}

void ConsoleControllerDialog::calibrateSelectedConsole()
{
    const QList<QListWidgetItem *> selected = ui->listWidget->selectedItems();
    for (const QListWidgetItem *item : selected) {
        // The selected console's stored values become the current ones, so the calibration
        // starts from them and its save lands on them. The record keeps its stored name;
        // a rename pending in the list follows on OK.
        Settings &settings = Settings::instance();
        QString opening;
        const bool stored = openingName(item, &opening);
        // An item added since opening, or one whose opening name no stored console has, starts
        // from a default record that carries only the item's text as its name.
        Console record;
        record.name = item->text();
        if (stored) {
            for (const Console &console : qAsConst(settings.consoles)) {
                if (console.name == opening)
                    record = console;
            }
        }
        settings.current_console = record;
        settings.applyCurrentConsole();
        // One calibrationRequested is emitted for each selected item, each time with the same
        // trace copies.
        emit calibrationRequested(traces);
    }
}

// Delete removes the current row at once; with no current row, takeItem returns null and deleting
// null does nothing. The item's map entry stays, but the role flag goes with the item, so a new
// item at the same address does not count as loaded. The settings change only on accept.
void ConsoleControllerDialog::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Delete) {
        delete ui->listWidget->takeItem(ui->listWidget->currentRow());
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
