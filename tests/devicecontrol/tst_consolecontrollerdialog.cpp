/*
 * Tests the dialog that edits either the controller names or the console records kept in Settings,
 * depending on the mode it is built with. Before each test, init stores the same state: two
 * controllers with the second one current, and three consoles with the first one current. Edits go
 * through the dialog's list widget and button box. A freshly constructed Settings then shows what
 * OK wrote to the file, while Cancel or Escape must leave both the singleton and the file as they
 * were. In console mode a calibrate action makes the selected console current at once and hands
 * the opener copies of the traces.
 */
#include "../macros/PickerTestSupport.h"
#include "ConsoleControllerDialog.h"
#include "ContourTrace.h"
#include "Settings.h"
#include "Types.h"

#include <QAction>
#include <QDialogButtonBox>

using namespace PickerTestSupport;

namespace {

// The list is looked up by object name, so renaming the widget in the dialog's form makes this
// return null.
EditableList *listOf(ConsoleControllerDialog &dialog)
{
    return dialog.findChild<EditableList *>(QStringLiteral("listWidget"));
}

// Rows are read top to bottom, so comparisons check order as well as content.
QStringList texts(EditableList *list)
{
    QStringList result;
    for (int row = 0; row < list->count(); ++row)
        result << list->item(row)->text();
    return result;
}

void clickBox(ConsoleControllerDialog &dialog, QDialogButtonBox::StandardButton which)
{
    auto *box = dialog.findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
    QTest::mouseClick(box->button(which), Qt::LeftButton);
}

// If QVERIFY fails here, it returns only from this helper, so the calling test keeps running.
void showDialog(ConsoleControllerDialog &dialog)
{
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
}

} // namespace

class TestConsoleControllerDialog : public QObject
{
    Q_OBJECT

private slots:
    // Runs before every test. save writes this state to the file, so every test starts from the
    // same file and a default-constructed Settings reads it back.
    void init()
    {
        Settings &settings = Settings::instance();
        settings.controllers = QStringList{QStringLiteral("Иванов"), QStringLiteral("Петров")};
        settings.current_controller_name = QStringLiteral("Петров");
        settings.consoles = {console("A", 20), console("B", 35), console("C", 50)};
        settings.current_console = console("A", 20);
        settings.applyCurrentConsole();
        settings.save();
    }

    void controllersAreRenamedAddedAndKeptOnOk()
    {
        ConsoleControllerDialog dialog(ConsoleControllerDialog::ControllersMode, {}, nullptr);
        showDialog(dialog);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Контроллеры"));
        EditableList *list = listOf(dialog);
        QCOMPARE(texts(list), (QStringList{"Иванов", "Петров"}));
        auto *add = dialog.findChild<QPushButton *>(QStringLiteral("addPushButton"));
        QVERIFY(add->isVisible());

        renameRow(list, 1, QStringLiteral("Сидоров"));
        QTest::mouseClick(add, Qt::LeftButton);
        QTest::mouseClick(add, Qt::LeftButton);
        // Each Add appends the default name. The second one clashes with the first, so it gets the
        // suffix 1. QTRY waits in case the rows appear after the clicks are handled.
        QTRY_COMPARE(texts(list), (QStringList{"Иванов", "Сидоров", "Новый контролёр", "Новый контролёр1"}));
        clickBox(dialog, QDialogButtonBox::Ok);

        // A default-constructed Settings reads the file afresh, so this checks what OK saved, not
        // the singleton.
        const Settings reread;
        QCOMPARE(reread.controllers, texts(list));
        // The current controller follows its new name.
        QCOMPARE(reread.current_controller_name, QStringLiteral("Сидоров"));
    }

    void cancelledControllerEditsChangeNothing()
    {
        // The raw file bytes are kept so the test can show that Cancel writes nothing at all.
        const QByteArray before = TestEnvironment::readFile(Settings::filePath());
        ConsoleControllerDialog dialog(ConsoleControllerDialog::ControllersMode, {}, nullptr);
        showDialog(dialog);
        EditableList *list = listOf(dialog);
        renameRow(list, 1, QStringLiteral("Сидоров"));
        clickRow(list, 0);
        QTest::keyClick(list, Qt::Key_Delete);
        // Deleting row 0 removes Иванов and leaves only the renamed row. Until OK, the change
        // exists only in the dialog.
        QCOMPARE(texts(list), QStringList{"Сидоров"});
        clickBox(dialog, QDialogButtonBox::Cancel);
        QCOMPARE(Settings::instance().controllers, (QStringList{"Иванов", "Петров"}));
        QCOMPARE(Settings::instance().current_controller_name, QStringLiteral("Петров"));
        QCOMPARE(TestEnvironment::readFile(Settings::filePath()), before);
    }

    void emptiedListsFallBackToNoName_data()
    {
        QTest::addColumn<int>("mode");
        QTest::newRow("controllers") << int(ConsoleControllerDialog::ControllersMode);
        QTest::newRow("consoles") << int(ConsoleControllerDialog::ConsolesMode);
    }

    void emptiedListsFallBackToNoName()
    {
        QFETCH(int, mode);
        // The mode comes from the data table as an int and is passed to the constructor as it is.
        ConsoleControllerDialog dialog(mode, {}, nullptr);
        showDialog(dialog);
        EditableList *list = listOf(dialog);
        while (list->count() > 0) {
            clickRow(list, 0);
            QTest::keyClick(list, Qt::Key_Delete);
        }
        clickBox(dialog, QDialogButtonBox::Ok);
        const Settings reread;
        // Only the list edited in this mode may end up empty; the other list must still hold
        // entries after OK.
        QVERIFY(reread.controllers.isEmpty() == (mode == ConsoleControllerDialog::ControllersMode));
        QVERIFY(reread.consoles.isEmpty() == (mode == ConsoleControllerDialog::ConsolesMode));
        // An emptied list leaves no entry to be current, so a fallback name is stored instead.
        if (mode == ConsoleControllerDialog::ControllersMode)
            QCOMPARE(reread.current_controller_name, QStringLiteral("No name"));
        else
            QCOMPARE(reread.current_console.name, QStringLiteral("No console"));
    }

    void consolesKeepTheirValuesUnderNewNames()
    {
        ConsoleControllerDialog dialog(ConsoleControllerDialog::ConsolesMode, {}, nullptr);
        showDialog(dialog);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Консоли"));
        QVERIFY(!dialog.findChild<QPushButton *>(QStringLiteral("addPushButton"))->isVisible());
        EditableList *list = listOf(dialog);
        // Console mode hides Add and gives the list exactly one extra action, the calibration.
        QCOMPARE(list->extraActions.size(), 1);
        QCOMPARE(list->extraActions.first()->text(), QStringLiteral("Откалибровать"));

        renameRow(list, 0, QStringLiteral("A2"));
        clickRow(list, 1);
        QTest::keyClick(list, Qt::Key_Delete);
        clickBox(dialog, QDialogButtonBox::Ok);

        const Settings reread;
        QCOMPARE(reread.consoles.size(), 2);
        // A renamed console keeps its value, 20. Deleting B moves C from index 2 to index 1.
        QVERIFY(reread.consoles[0] == console("A2", 20));
        QVERIFY(reread.consoles[1] == console("C", 50));
        QCOMPARE(reread.current_console.name, QStringLiteral("A2"));
    }

    void cancelledConsoleEditsKeepTheList()
    {
        ConsoleControllerDialog dialog(ConsoleControllerDialog::ConsolesMode, {}, nullptr);
        showDialog(dialog);
        EditableList *list = listOf(dialog);
        clickRow(list, 1);
        QTest::keyClick(list, Qt::Key_Delete);
        // Escape behaves as Cancel: a fresh read and the singleton both still hold three consoles.
        QTest::keyClick(&dialog, Qt::Key_Escape);
        QCOMPARE(Settings().consoles.size(), 3);
        QCOMPARE(Settings::instance().consoles.size(), 3);
    }

    void calibratingMakesTheSelectedConsoleCurrent()
    {
        ContourTrace trace(CONTOUR);
        ConsoleControllerDialog dialog(ConsoleControllerDialog::ConsolesMode, {&trace}, nullptr);
        showDialog(dialog);
        EditableList *list = listOf(dialog);
        QAction *calibrate = list->extraActions.first();
        QList<QList<AbstractTrace *>> requested;
        connect(&dialog, &ConsoleControllerDialog::calibrationRequested, this,
                [&](const QList<AbstractTrace *> &traces) { requested << traces; });

        // Nothing selected: nothing happens.
        list->clearSelection();
        // With nothing selected, the trigger changes nothing and emits no request.
        calibrate->trigger();
        QVERIFY(Settings::instance().current_console == console("A", 20));
        QCOMPARE(requested.count(), 0);

        // B renamed in the list, not yet accepted: its stored record becomes current.
        renameRow(list, 1, QStringLiteral("B2"));
        clickRow(list, 1);
        calibrate->trigger();
        Settings &settings = Settings::instance();
        // The stored record for row 1 becomes current, so its name is still B rather than the
        // edited B2. Its 35 reaches tool_head_radius_down.
        QVERIFY(settings.current_console == console("B", 35));
        QCOMPARE(settings.tool_head_radius_down, 35.0);
        QCOMPARE(settings.displacement_coefficient, 40.0);
        // The opener is asked to run the calibration on the editor's own copy of the trace.
        QCOMPARE(requested.count(), 1);
        const QList<AbstractTrace *> handed = requested.first();
        QCOMPARE(handed.size(), 1);
        // The pointer differs from the test's own trace, yet the type matches, so the dialog hands
        // out a copy.
        QVERIFY(handed.first() != &trace);
        QCOMPARE(handed.first()->type, int(CONTOUR));
        // Nothing is written before OK; then the rename reaches the current console too.
        QCOMPARE(Settings().current_console.name, QStringLiteral("A"));
        clickBox(dialog, QDialogButtonBox::Ok);
        const Settings reread;
        QCOMPARE(reread.current_console.name, QStringLiteral("B2"));
        // After OK the rename reaches both the list entry and the current console; A is untouched.
        QVERIFY(reread.consoles[1] == console("B2", 35));
        QVERIFY(reread.consoles[0] == console("A", 20));
    }
};

// The test class is declared in this .cpp file, so its moc output is included right after.
ARDENTIX_TEST_MAIN(TestConsoleControllerDialog)
#include "tst_consolecontrollerdialog.moc"
