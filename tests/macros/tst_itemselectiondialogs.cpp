/*
 * Tests the macro and console pickers by driving them as an operator does: row clicks, the Delete
 * key, in-place renames, and the Add button answered through an input dialog. Each test sets up
 * macro files or consoles, opens the picker with exec(), and uses whenModal to queue the
 * operator's steps inside that modal loop. It then checks the exec() result, selectedName, the
 * files in the macros folder and the settings reread from disk. The tests expect a picker's
 * pending edits to take effect only once a name is chosen by Select or Add, and cancelling to
 * leave files and settings untouched.
 */
#include "ConsoleSelectDialog.h"
#include "MacroFiles.h"
#include "MacrosSelectionDialog.h"
#include "PickerTestSupport.h"
#include "Settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace PickerTestSupport;

namespace {

// No check is made on name, so "../evil.txt" resolves to the folder's parent;
// namesWithSeparatorsAreRefused uses this to plant a file outside the macros folder.
QString macroFile(const QString &name)
{
    return macrosFolderPath() + QLatin1Char('/') + name;
}

// Writes name.txt with the same bytes contentOf(name) builds, so after a rename the file's content
// shows which macro it came from.
void writeMacros(const QStringList &names)
{
    for (const QString &name : names) {
        // Each macro's content names it, so a file read later shows whose steps it holds.
        QVERIFY(TestEnvironment::writeFile(macroFile(name + ".txt"),
                                           QByteArray("1\t") + QByteArray::number(qHash(name) % 1000) + "\n"));
    }
}

// Must stay in the same format as writeMacros; readFile compared with contentOf("a") proves a file
// holds a's steps.
QByteArray contentOf(const QString &name)
{
    return QByteArray("1\t") + QByteArray::number(qHash(name) % 1000) + "\n";
}

// Only plain files, sorted by name, so expected lists are written in that order; the parent's
// "../evil.txt" never appears here.
QStringList macroFiles()
{
    return QDir(macrosFolderPath()).entryList(QDir::Files, QDir::Name);
}

} // namespace

class TestItemSelectionDialogs : public QObject
{
    Q_OBJECT

private slots:
    // Runs before each test: the emptied folder and the saved reset settings keep one test's
    // macros, consoles and current choice from leaking into the next, and the save makes a fresh
    // Settings() read the reset state.
    void init()
    {
        QDir(macrosFolderPath()).removeRecursively();
        QVERIFY(listMacros().isEmpty());
        Settings::instance().current_macross = QStringLiteral("Нет макроса");
        Settings::instance().consoles.clear();
        Settings::instance().current_console = Console();
        Settings::instance().save();
    }

    // "b" and "A" are both shown without ".txt", while "notes.doc" keeps its full name; in sorted
    // order "A" precedes "b", which precedes "notes.doc", so the list holds exactly three rows.
    void macroPickerLooksAsExpected()
    {
        writeMacros({"b", "A"});
        QVERIFY(TestEnvironment::writeFile(macroFile("notes.doc"), "x"));
        MacrosSelectionDialog picker(nullptr);
        QCOMPARE(picker.windowTitle(), QStringLiteral("Выбор макроса"));
        EditableList *list = listOf(&picker);
        QCOMPARE(list->count(), 3);
        QCOMPARE(list->item(0)->text(), QStringLiteral("A"));
        QCOMPARE(list->item(2)->text(), QStringLiteral("notes.doc"));
        QVERIFY(list->item(0)->flags() & Qt::ItemIsEditable);
        QVERIFY(!picker.windowFlags().testFlag(Qt::WindowContextHelpButtonHint));
        QPushButton *select = button(&picker, "selectButton");
        QCOMPARE(select->text(), QStringLiteral("Выбрать"));
        QCOMPARE(button(&picker, "addButton")->text(), QStringLiteral("Добавить"));
        QCOMPARE(button(&picker, "cancelButton")->text(), QStringLiteral("Отмена"));
        // The picker must be shown and exposed before clickRow, or visualItemRect gives no real
        // position for the click.
        picker.show();
        QVERIFY(QTest::qWaitForWindowExposed(&picker));
        // Select stays disabled until a row is clicked.
        QVERIFY(!select->isEnabled());
        clickRow(list, 1);
        QVERIFY(select->isEnabled());
    }

    // Starting rows a, b, c, notes.doc; deleting b and notes.doc leaves 2 rows. Choosing c must
    // remove b.txt alone: notes.doc and the late file stay on disk.
    void deletingThenChoosingRemovesOnlyTheDeletedFile()
    {
        writeMacros({"a", "b", "c"});
        QVERIFY(TestEnvironment::writeFile(macroFile("notes.doc"), "x"));
        MacrosSelectionDialog picker(nullptr);
        whenModal<MacrosSelectionDialog>(this, [](MacrosSelectionDialog *dialog) {
            EditableList *list = listOf(dialog);
            clickRow(list, rowOf(list, "b"));
            QTest::keyClick(list, Qt::Key_Delete);
            // The non-macro file's entry goes from the list, the file stays.
            clickRow(list, rowOf(list, "notes.doc"));
            QTest::keyClick(list, Qt::Key_Delete);
            QCOMPARE(list->count(), 2);
            // Written after the picker opened: not the picker's to remove.
            writeMacros({"late"});
            clickRow(list, rowOf(list, "c"));
            QTest::mouseClick(button(dialog, "selectButton"), Qt::LeftButton);
        });
        // The whenModal timer fires inside this exec(), so the queued steps run while the picker
        // is modal.
        QCOMPARE(picker.exec(), int(QDialog::Accepted));
        QCOMPARE(picker.selectedName, QStringLiteral("c"));
        QCOMPARE(macroFiles(), (QStringList{"a.txt", "c.txt", "late.txt", "notes.doc"}));
        QCOMPARE(Settings::instance().current_macross, QStringLiteral("c"));
        // A fresh Settings() reads from disk, so this proves the choice was saved and not only
        // held in memory.
        QCOMPARE(Settings().current_macross, QStringLiteral("c"));
    }

    // Deleting row 0 removes a; the next row 0 is then b, renamed to z. Cancel must undo both,
    // leaving a.txt and b.txt as they were.
    void cancellingLeavesEveryFile()
    {
        writeMacros({"a", "b"});
        MacrosSelectionDialog picker(nullptr);
        whenModal<MacrosSelectionDialog>(this, [](MacrosSelectionDialog *dialog) {
            EditableList *list = listOf(dialog);
            clickRow(list, 0);
            QTest::keyClick(list, Qt::Key_Delete);
            renameRow(list, 0, "z");
            QTest::mouseClick(button(dialog, "cancelButton"), Qt::LeftButton);
        });
        QCOMPARE(picker.exec(), int(QDialog::Rejected));
        QVERIFY(picker.selectedName.isEmpty());
        QCOMPARE(macroFiles(), (QStringList{"a.txt", "b.txt"}));
        QCOMPARE(Settings().current_macross, QStringLiteral("Нет макроса"));
    }

    // The current macro "a" is renamed to "b", so its file moves to b.txt keeping a's content, and
    // the saved choice follows the new name.
    void renamingTheCurrentMacroRenamesItsFile()
    {
        writeMacros({"a", "c"});
        Settings::instance().current_macross = "a";
        MacrosSelectionDialog picker(nullptr);
        whenModal<MacrosSelectionDialog>(this, [](MacrosSelectionDialog *dialog) {
            EditableList *list = listOf(dialog);
            renameRow(list, 0, "b");
            clickRow(list, 0);
            QTest::mouseClick(button(dialog, "selectButton"), Qt::LeftButton);
        });
        QCOMPARE(picker.exec(), int(QDialog::Accepted));
        QCOMPARE(picker.selectedName, QStringLiteral("b"));
        QCOMPARE(macroFiles(), (QStringList{"b.txt", "c.txt"}));
        QCOMPARE(TestEnvironment::readFile(macroFile("b.txt")), contentOf("a"));
        QCOMPARE(Settings().current_macross, QStringLiteral("b"));
    }

    // b is deleted and a then takes the freed name b; the outcome requires that deleting b does
    // not remove the renamed file, which leaves b.txt with a's content and nothing else.
    void renameIntoTheNameOfADeletedMacro()
    {
        writeMacros({"a", "b"});
        Settings::instance().current_macross = "a";
        MacrosSelectionDialog picker(nullptr);
        whenModal<MacrosSelectionDialog>(this, [](MacrosSelectionDialog *dialog) {
            EditableList *list = listOf(dialog);
            clickRow(list, rowOf(list, "b"));
            QTest::keyClick(list, Qt::Key_Delete);
            renameRow(list, rowOf(list, "a"), "b");
            clickRow(list, rowOf(list, "b"));
            QTest::mouseClick(button(dialog, "selectButton"), Qt::LeftButton);
        });
        QCOMPARE(picker.exec(), int(QDialog::Accepted));
        QCOMPARE(picker.selectedName, QStringLiteral("b"));
        QCOMPARE(macroFiles(), QStringList{"b.txt"});
        // The chosen name has a file, and it holds the renamed macro's steps.
        QCOMPARE(TestEnvironment::readFile(macroFile("b.txt")), contentOf("a"));
        QCOMPARE(Settings().current_macross, QStringLiteral("b"));
    }

    // The input dialog still offers the default "Новый макрос" although that name is taken; the
    // picker appends 1 afterwards. No file is created for the added macro.
    void addingChoosesAFreeName()
    {
        writeMacros({"Новый макрос"});
        MacrosSelectionDialog picker(nullptr);
        QString asked;
        whenModal<MacrosSelectionDialog>(this, [this, &asked](MacrosSelectionDialog *dialog) {
            // Armed before the click, because the click does not return until the input dialog it
            // opens is closed.
            answerInput(this, true, &asked);
            QTest::mouseClick(button(dialog, "addButton"), Qt::LeftButton);
        });
        QCOMPARE(picker.exec(), int(QDialog::Accepted));
        QCOMPARE(asked, QStringLiteral("Добавление макроса|Введите название макроса:|Новый макрос"));
        QCOMPARE(picker.selectedName, QStringLiteral("Новый макрос1"));
        QCOMPARE(macroFiles(), QStringList{"Новый макрос.txt"});
        QCOMPARE(Settings().current_macross, QStringLiteral("Новый макрос1"));
    }

    // Deleting the only macro empties the list and disables Select; a cancelled Add must keep the
    // picker open, and the accepted Add then gets the unsuffixed default because no entry holds
    // it.
    void addingWorksWithAnEmptyListAndCancelledAddingDoesNothing()
    {
        writeMacros({"a"});
        MacrosSelectionDialog picker(nullptr);
        bool selectEnabled = true;
        bool stillOpen = false;
        whenModal<MacrosSelectionDialog>(this, [&](MacrosSelectionDialog *dialog) {
            EditableList *list = listOf(dialog);
            clickRow(list, 0);
            QTest::keyClick(list, Qt::Key_Delete);
            selectEnabled = button(dialog, "selectButton")->isEnabled();
            answerInput(this, false);
            QTest::mouseClick(button(dialog, "addButton"), Qt::LeftButton);
            stillOpen = dialog->isVisible();
            answerInput(this, true);
            QTest::mouseClick(button(dialog, "addButton"), Qt::LeftButton);
        });
        QCOMPARE(picker.exec(), int(QDialog::Accepted));
        QVERIFY(!selectEnabled);
        QVERIFY(stillOpen);
        QCOMPARE(picker.selectedName, QStringLiteral("Новый макрос"));
        // Adding chose, so the deletion was applied too.
        QVERIFY(macroFiles().isEmpty());
    }

    // b is deleted and a renamed to "../evil". Both Select and the following Add report the same
    // invalid name and keep the picker open, so neither the rename nor the deletion is applied.
    void namesWithSeparatorsAreRefused()
    {
        writeMacros({"a", "b"});
        QVERIFY(TestEnvironment::writeFile(macroFile("../evil.txt"), "2\t2\n"));
        MacrosSelectionDialog picker(nullptr);
        QString chooseWarning;
        QString addWarning;
        bool stillOpen = false;
        whenModal<MacrosSelectionDialog>(this, [&](MacrosSelectionDialog *dialog) {
            EditableList *list = listOf(dialog);
            clickRow(list, rowOf(list, "b"));
            QTest::keyClick(list, Qt::Key_Delete);
            renameRow(list, rowOf(list, "a"), "../evil");
            clickRow(list, 0);
            answerMessage(this, &chooseWarning);
            QTest::mouseClick(button(dialog, "selectButton"), Qt::LeftButton);
            // Both polls run at once; each waits for its own widget kind, so the input dialog is
            // answered first and the warning after it.
            answerInput(this, true);
            answerMessage(this, &addWarning);
            QTest::mouseClick(button(dialog, "addButton"), Qt::LeftButton);
            stillOpen = dialog->isVisible();
            dialog->reject();
        });
        QCOMPARE(picker.exec(), int(QDialog::Rejected));
        QVERIFY(stillOpen);
        QCOMPARE(chooseWarning, QStringLiteral("Недопустимое имя макроса: ../evil"));
        QCOMPARE(addWarning, chooseWarning);
        QCOMPARE(macroFiles(), (QStringList{"a.txt", "b.txt"}));
        // The file in the parent folder keeps its content, so the refused name touched nothing
        // outside the macros folder.
        QCOMPARE(TestEnvironment::readFile(macroFile("../evil.txt")), QByteArray("2\t2\n"));
    }

    // From A, B, C: A is renamed to A2, B is deleted, and Новая консоль is added with default
    // values, so the saved list becomes A2, C, Новая консоль in that order, with each kept console
    // holding its own values.
    void consolePickerAppliesRenamesDeletionsAndAdditions()
    {
        Settings &settings = Settings::instance();
        settings.consoles = {console("A", 10), console("B", 20), console("C", 30)};
        settings.current_console = console("A", 10);
        settings.save();
        ConsoleSelectDialog picker(nullptr);
        QString asked;
        whenModal<ConsoleSelectDialog>(this, [&](ConsoleSelectDialog *dialog) {
            QCOMPARE(dialog->windowTitle(), QStringLiteral("Выбор консоли"));
            EditableList *list = listOf(dialog);
            renameRow(list, 0, "A2");
            clickRow(list, 1);
            QTest::keyClick(list, Qt::Key_Delete);
            answerInput(this, true, &asked);
            QTest::mouseClick(button(dialog, "addButton"), Qt::LeftButton);
        });
        QCOMPARE(picker.exec(), int(QDialog::Accepted));
        QCOMPARE(asked, QStringLiteral("Добавление консоли|Введите название консоли:|Новая консоль"));
        QCOMPARE(picker.selectedName, QStringLiteral("Новая консоль"));

        Console added;
        added.name = QStringLiteral("Новая консоль");
        const QList<Console> expected{console("A2", 10), console("C", 30), added};
        const Settings reread;
        QCOMPARE(reread.consoles.size(), expected.size());
        for (int i = 0; i < expected.size(); ++i)
            QVERIFY2(reread.consoles[i] == expected[i], qPrintable(reread.consoles[i].name));
        // Only the name of the current record changes; its values stay those of A in memory.
        Console current = console("A", 10);
        current.name = QStringLiteral("Новая консоль");
        QVERIFY(Settings::instance().current_console == current);
        QCOMPARE(reread.current_console.name, current.name);
    }

    // Nothing is saved beforehand, so the reread state comes only from what choosing wrote: both
    // renames plus a current console named A2.
    void consolePickerChoiceFollowsARenamedCurrentConsole()
    {
        Settings &settings = Settings::instance();
        settings.consoles = {console("A", 10), console("B", 20)};
        settings.current_console = console("A", 10);
        ConsoleSelectDialog picker(nullptr);
        whenModal<ConsoleSelectDialog>(this, [](ConsoleSelectDialog *dialog) {
            EditableList *list = listOf(dialog);
            // Swapped order of edits: B renamed, then A chosen by its new name.
            renameRow(list, 1, "B2");
            renameRow(list, 0, "A2");
            clickRow(list, 0);
            QTest::mouseClick(button(dialog, "selectButton"), Qt::LeftButton);
        });
        QCOMPARE(picker.exec(), int(QDialog::Accepted));
        QCOMPARE(picker.selectedName, QStringLiteral("A2"));
        const Settings reread;
        QCOMPARE(reread.current_console.name, QStringLiteral("A2"));
        QCOMPARE(reread.consoles.size(), 2);
        QVERIFY(reread.consoles[0] == console("A2", 10));
        QVERIFY(reread.consoles[1] == console("B2", 20));
    }

    // Escape rejects the picker; the in-memory list and the settings file, compared byte for byte,
    // stay as they were before it opened.
    void cancellingTheConsolePickerKeepsTheList()
    {
        Settings &settings = Settings::instance();
        settings.consoles = {console("A", 10), console("B", 20)};
        settings.save();
        const QByteArray fileBefore = TestEnvironment::readFile(Settings::filePath());
        ConsoleSelectDialog picker(nullptr);
        whenModal<ConsoleSelectDialog>(this, [](ConsoleSelectDialog *dialog) {
            EditableList *list = listOf(dialog);
            renameRow(list, 0, "X");
            clickRow(list, 1);
            QTest::keyClick(list, Qt::Key_Delete);
            QTest::keyClick(dialog, Qt::Key_Escape);
        });
        QCOMPARE(picker.exec(), int(QDialog::Rejected));
        QVERIFY(picker.selectedName.isEmpty());
        QCOMPARE(settings.consoles.size(), 2);
        QVERIFY(settings.consoles[0] == console("A", 10));
        QCOMPARE(TestEnvironment::readFile(Settings::filePath()), fileBefore);
    }
};

ARDENTIX_TEST_MAIN(TestItemSelectionDialogs)
#include "tst_itemselectiondialogs.moc"
