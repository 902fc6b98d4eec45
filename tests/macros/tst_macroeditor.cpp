/*
 * Drives the macro editor widget with synthetic mouse and drag events, then checks the command
 * types, values and item positions its workspace reports. The Editor helper shows a fresh widget
 * and keeps its workspace. dragAndDrop sends the enter, move and drop events a real drag would
 * send, and startDrag begins an item's drag, which offscreen returns at once. The small readers
 * turn the workspace into lists of types, values and item tops, so a whole layout compares in one
 * line. Load and save go through modal dialogs answered by handlers registered before the call
 * that opens them, and init removes the macro folder before every case.
 */
#include "DraggableItem.h"
#include "MacroFiles.h"
#include "MacrosCreatorWidget.h"
#include "MacrosSelectionDialog.h"
#include "PickerTestSupport.h"
#include "Settings.h"
#include "WorkspaceArea.h"
#include "WorkspaceItem.h"

#include <QDataStream>
#include <QDir>
#include <QDoubleSpinBox>
#include <QDragEnterEvent>
#include <QLabel>
#include <QMimeData>
#include <QPointer>
#include <QSignalSpy>

#include <memory>

using namespace PickerTestSupport;

namespace {

// Builds the path of a file inside the macro folder; the name carries its extension, as in
// odd.txt.
QString macroFile(const QString &name)
{
    return macrosFolderPath() + QLatin1Char('/') + name;
}

// Reads the command types in the workspace's command order, which the tests compare with the
// expected order after each change.
QList<int> types(const WorkspaceArea *area)
{
    QList<int> result;
    for (const MacroStep &step : area->commands())
        result << step.type;
    return result;
}

QList<double> values(const WorkspaceArea *area)
{
    QList<double> result;
    for (const MacroStep &step : area->commands())
        result << step.value;
    return result;
}

// Reads the y of each item the workspace lists; at the 90 pixel pitch the tests expect, three
// items sit at 10, 100 and 190.
QList<int> tops(const WorkspaceArea *area)
{
    QList<int> result;
    for (const WorkspaceItem *item : area->items())
        result << item->y();
    return result;
}

// A drag that enters the workspace, moves to y and is dropped there; the drop's acceptance.
bool dragAndDrop(WorkspaceArea *area, const QMimeData *mime, int y)
{
    // Enter, move and drop all use one point, so the slot opened by the move is the one the drop
    // fills.
    const QPoint at(100, y);
    QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(area, &enter);
    QDragMoveEvent move(at, Qt::CopyAction | Qt::MoveAction, mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(area, &move);
    QDropEvent drop(at, Qt::CopyAction | Qt::MoveAction, mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(area, &drop);
    // Only the drop's acceptance is returned; forged drops are expected to leave it unaccepted.
    return drop.isAccepted();
}

// Presses the item at x and moves the mouse far enough for a drag; offscreen the drag
// returns at once, as one released outside the workspace.
void startDrag(WorkspaceItem *item, int x = 20)
{
    // The press is at y = 40 inside the item and the move goes 30 pixels right with the left
    // button held, while pressesThatStartNoDrag shows that a one pixel move starts nothing.
    QTest::mousePress(item, Qt::LeftButton, Qt::NoModifier, QPoint(x, 40));
    QMouseEvent move(QEvent::MouseMove, QPoint(x + 30, 40), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(item, &move);
}

struct Editor
{
    // Shows a new editor with no parent and keeps its workspace, which each test fills through
    // setCommands or drops.
    Editor()
        : widget(new MacrosCreatorWidget(nullptr))
    {
        widget->show();
        area = widget->workspace();
    }
    // QPointer clears itself if the widget is destroyed first; data() is then null and deleting
    // null does nothing, so a widget that deleted itself on close is not deleted twice.
    ~Editor() { delete widget.data(); }

    QPointer<MacrosCreatorWidget> widget;
    // Owned by the widget and usable only while the widget lives.
    WorkspaceArea *area = nullptr;
};

} // namespace

class TestMacroEditor : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // Removing the folder leaves no macros, which the load and save cases rely on when they
        // count files or dialog entries.
        QDir(macrosFolderPath()).removeRecursively();
        QVERIFY(listMacros().isEmpty());
    }

    void editorLooksAsExpected()
    {
        Editor editor;
        QCOMPARE(editor.widget->windowTitle(), QStringLiteral("Создание макросов"));
        QVERIFY(editor.widget->testAttribute(Qt::WA_DeleteOnClose));
        QStringList palette;
        // Each entry is written as its type and title, so one comparison checks both the codes 1
        // to 4 and their labels, in findChildren order.
        for (const DraggableItem *entry : editor.widget->findChildren<DraggableItem *>())
            palette << QString::number(entry->type()) + " " + entry->findChild<QLabel *>()->text();
        QCOMPARE(palette, (QStringList{"1 Переместить по x", "2 Переместить консоль", "3 Переместить стол",
                                       "4 Записать трассу"}));
        QVERIFY(editor.area->items().isEmpty());
    }

    void paletteDropLandsWhereTheSlotIs_data()
    {
        QTest::addColumn<int>("y");
        QTest::addColumn<QList<int>>("order");
        // Items sit at 10 and 100 and are 80 high. A y of 20, or of 50 (the first item's middle,
        // 10 + 40), puts the new command first; 60 is past that middle and puts it second; 300
        // lies below both items.
        QTest::newRow("above the first") << 20 << QList<int>{4, 1, 2};
        QTest::newRow("on the first's upper half") << 50 << QList<int>{4, 1, 2};
        QTest::newRow("between") << 60 << QList<int>{1, 4, 2};
        QTest::newRow("below the last") << 300 << QList<int>{1, 2, 4};
    }

    void paletteDropLandsWhereTheSlotIs()
    {
        QFETCH(int, y);
        QFETCH(QList<int>, order);
        Editor editor;
        // Each value equals its type, so the expected values can be derived from the expected
        // order.
        editor.area->setCommands({{1, 1}, {2, 2}});
        // The spy is attached after setCommands, so only the drop's emission is counted.
        QSignalSpy changed(editor.area, &WorkspaceArea::objectsChanged);
        DraggableItem palette(4, commandTitle(4));
        // The test owns the palette item's mime data, since no QDrag takes it.
        std::unique_ptr<QMimeData> mime(palette.createMimeData());
        QVERIFY(dragAndDrop(editor.area, mime.get(), y));
        QCOMPARE(types(editor.area), order);
        // The dropped command starts at 0; the others keep theirs (1 and 2).
        QList<double> expectedValues;
        for (int type : order)
            expectedValues << (type == 4 ? 0.0 : double(type));
        QCOMPARE(values(editor.area), expectedValues);
        // After the drop all three items are laid out again from 10 at a 90 pixel pitch, whatever
        // the insert position, and the slot indicator is gone.
        QCOMPARE(tops(editor.area), (QList<int>{10, 100, 190}));
        QVERIFY(!editor.area->isIndicatorShown());
        QCOMPARE(changed.count(), 1);
    }

    void slotOpensUnderTheCursorWhileDragging()
    {
        Editor editor;
        editor.area->setCommands({{1, 1}, {2, 2}});
        DraggableItem palette(3, commandTitle(3));
        std::unique_ptr<QMimeData> mime(palette.createMimeData());
        // y = 60 is past the first item's middle, so the slot opens at index 1.
        QDragEnterEvent enter(QPoint(100, 60), Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(editor.area, &enter);
        QVERIFY(enter.isAccepted());
        QDragMoveEvent move(QPoint(100, 60), Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(editor.area, &move);
        QVERIFY(editor.area->isIndicatorShown());
        // The slot is 80 high at y = 100, where the second item was, and that item moves down one
        // pitch to 190.
        QCOMPARE(editor.area->indicator(), QRect(0, 100, editor.area->width(), 80));
        QCOMPARE(tops(editor.area), (QList<int>{10, 190}));
        // Leaving closes the slot again.
        QDragLeaveEvent leave;
        QApplication::sendEvent(editor.area, &leave);
        QVERIFY(!editor.area->isIndicatorShown());
        QCOMPARE(tops(editor.area), (QList<int>{10, 100}));

        // Data of any other kind opens no slot.
        QMimeData text;
        text.setText(QStringLiteral("1"));
        // Plain text is not the command mime type, so the enter event itself is refused.
        QDragEnterEvent other(QPoint(100, 60), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(editor.area, &other);
        QVERIFY(!other.isAccepted());
        QVERIFY(!editor.area->isIndicatorShown());
    }

    void movingAnItemKeepsItsValue_data()
    {
        QTest::addColumn<int>("dragged");
        QTest::addColumn<int>("y");
        QTest::addColumn<QList<int>>("order");
        // Each row gives the dragged index and the drop height measured against the two items left
        // at 10 and 100. In the last row 140 is the second remaining item's middle (100 + 40), so
        // the middle item goes back between its neighbours.
        QTest::newRow("first to the end") << 0 << 300 << QList<int>{2, 3, 1};
        QTest::newRow("last to the top") << 2 << 20 << QList<int>{3, 1, 2};
        QTest::newRow("middle onto its own slot") << 1 << 140 << QList<int>{1, 2, 3};
    }

    void movingAnItemKeepsItsValue()
    {
        QFETCH(int, dragged);
        QFETCH(int, y);
        QFETCH(QList<int>, order);
        Editor editor;
        // Each value is its type plus 0.5, so the check shows that a moved item's value travels
        // with it.
        editor.area->setCommands({{1, 1.5}, {2, 2.5}, {3, 3.5}});
        WorkspaceItem *item = editor.area->items().at(dragged);
        // The mime data is taken before the drag starts, while the item is still listed and
        // visible.
        std::unique_ptr<QMimeData> mime(item->createMimeData());
        // The guarded pointer shows whether the original widget object is destroyed after the
        // drop.
        QPointer<WorkspaceItem> watch(item);
        startDrag(item);
        // Taken out while its drag runs.
        QCOMPARE(editor.area->items().size(), 2);
        QVERIFY(!item->isVisible());

        QVERIFY(dragAndDrop(editor.area, mime.get(), y));
        QCOMPARE(types(editor.area), order);
        QList<double> expectedValues;
        for (int type : order)
            expectedValues << type + 0.5;
        QCOMPARE(values(editor.area), expectedValues);
        QCOMPARE(tops(editor.area), (QList<int>{10, 100, 190}));
        // The drop places a new item rather than reviving the old widget. QTRY_VERIFY processes
        // events until the pointer clears, so a deletion deferred to the event loop also passes.
        QTRY_VERIFY(watch.isNull());

        // The file lists the steps in the order shown.
        QVERIFY(saveMacro(QStringLiteral("m"), editor.area->commands()));
        QList<int> saved;
        for (const MacroStep &step : loadMacro(QStringLiteral("m")))
            saved << step.type;
        QCOMPARE(saved, order);
    }

    void itemDraggedOutIsRemoved()
    {
        Editor editor;
        editor.area->setCommands({{1, 1}, {2, 2}, {3, 3}});
        WorkspaceItem *item = editor.area->items().at(1);
        std::unique_ptr<QMimeData> mime(item->createMimeData());
        // The drag begins and, offscreen, ends at once, leaving the item taken out.
        startDrag(item);
        // The drag starts over the workspace and leaves it.
        QDragEnterEvent enter(QPoint(100, 140), Qt::MoveAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(editor.area, &enter);
        QDragLeaveEvent leave;
        QApplication::sendEvent(editor.area, &leave);
        // With no drop the taken item is not put back, and the other two close the gap to 10 and
        // 100.
        QCOMPARE(types(editor.area), (QList<int>{1, 3}));
        QCOMPARE(tops(editor.area), (QList<int>{10, 100}));
    }

    void pressesThatStartNoDrag()
    {
        Editor editor;
        editor.area->setCommands({{1, 1}, {2, 2}});
        WorkspaceItem *item = editor.area->items().at(0);
        // Within the rightmost 30 pixels: the delete button's zone.
        startDrag(item, item->width() - 25);
        // The press in that zone starts no drag and does not hide the item.
        QCOMPARE(editor.area->items().size(), 2);
        QVERIFY(item->isVisible());
        // A move shorter than the drag distance.
        QTest::mousePress(item, Qt::LeftButton, Qt::NoModifier, QPoint(20, 40));
        QMouseEvent small(QEvent::MouseMove, QPoint(21, 40), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(item, &small);
        QTest::mouseRelease(item, Qt::LeftButton, Qt::NoModifier, QPoint(21, 40));
        QCOMPARE(editor.area->items().size(), 2);

        // The delete button is found by its object name; clicking it removes the first command and
        // moves the second to the top.
        QTest::mouseClick(item->findChild<QPushButton *>(QStringLiteral("deleteButton")), Qt::LeftButton);
        QCOMPARE(types(editor.area), QList<int>{2});
        QCOMPARE(tops(editor.area), QList<int>{10});
    }

    void forgedDropChangesNothing()
    {
        Editor editor;
        editor.area->setCommands({{1, 1}, {2, 2}});
        const QList<WorkspaceItem *> before = editor.area->items();
        QSignalSpy changed(editor.area, &WorkspaceArea::objectsChanged);
        // The ids are zero, a fixed number, the item's own address and its real id. None belongs
        // to an item being dragged, so each drop must be refused.
        const quint64 forgedIds[] = {0, 0xdeadbeefULL, reinterpret_cast<quintptr>(before[0]), before[0]->id()};
        for (quint64 id : forgedIds) {
            // The last id is a real item's, but that item is no dragged one.
            QByteArray data;
            QDataStream stream(&data, QIODevice::WriteOnly);
            // The fields follow the order the test writes: a 64-bit id, an int type, a double
            // value and a point, in QDataStream's default format.
            stream << id << 3 << 500.0 << QPoint(0, 10);
            QMimeData mime;
            mime.setData(WorkspaceItem::mimeType, data);
            QVERIFY(!dragAndDrop(editor.area, &mime, 60));
        }
        // Truncated data.
        QMimeData truncated;
        // Two bytes cannot hold even the 8-byte id.
        truncated.setData(WorkspaceItem::mimeType, QByteArray("\x00\x01", 2));
        QVERIFY(!dragAndDrop(editor.area, &truncated, 60));
        // The same item objects stay in the same order, no change signal was sent, and the real
        // item was not hidden the way a drag hides it.
        QCOMPARE(editor.area->items(), before);
        QCOMPARE(types(editor.area), (QList<int>{1, 2}));
        QCOMPARE(tops(editor.area), (QList<int>{10, 100}));
        QCOMPARE(changed.count(), 0);
        QVERIFY(before[0]->isVisible());
    }

    void loadedValuesAreTheSpinBoxes()
    {
        // The file holds 12.3456, which needs rounding, 1500 and -3, which fall outside the range
        // the expected values show, and the codes 5 and 7, which have no title.
        QVERIFY(TestEnvironment::writeFile(macroFile("odd.txt"), "1\t12.3456\n2\t1500\n3\t-3\n5\t1\n7\t2\n"));
        // This setting is checked afterwards to show that loading leaves the current macro setting
        // alone.
        Settings::instance().current_macross = QStringLiteral("other");
        Editor editor;
        // The handler is registered before loadFromFile opens the input dialog. It checks that the
        // offered list holds only odd, then accepts it.
        answerModal<QInputDialog>(this, [](QInputDialog *input) {
            QCOMPARE(input->windowTitle(), QStringLiteral("Выберите макрос"));
            QCOMPARE(input->labelText(), QStringLiteral("Файлы:"));
            QCOMPARE(input->comboBoxItems(), QStringList{"odd"});
            input->accept();
        });
        editor.widget->loadFromFile();
        QCOMPARE(types(editor.area), (QList<int>{1, 2, 3, 5, 7}));
        // The values are what the spin boxes hold: 12.3456 rounds to 12.346, 1500 is held at 1000
        // and -3 at 0, while the unknown codes 5 and 7 keep their values.
        QCOMPARE(values(editor.area), (QList<double>{12.346, 1000, 0, 1, 2}));
        QCOMPARE(tops(editor.area), (QList<int>{10, 100, 190, 280, 370}));
        QStringList titles;
        for (const WorkspaceItem *item : editor.area->items())
            titles << item->findChild<QLabel *>(QStringLiteral("titleLabel"))->text();
        // Unknown codes still get an item, titled with a fallback text instead of a command name.
        QCOMPARE(titles, (QStringList{"Переместить по x", "Переместить консоль", "Переместить стол",
                                      "Неизвестная команда", "Неизвестная команда"}));
        QCOMPARE(Settings::instance().current_macross, QStringLiteral("other"));

        // Saved back through the picker under a new name: codes kept, values as shown.
        QSignalSpy saved(editor.widget.data(), &MacrosCreatorWidget::newMacrosName);
        // Inside the picker, the add button asks for a name through a second input dialog, so that
        // handler is registered before the click.
        answerModal<MacrosSelectionDialog>(this, [this](MacrosSelectionDialog *picker) {
            answerModal<QInputDialog>(this, [](QInputDialog *input) {
                input->setTextValue(QStringLiteral("copy"));
                input->accept();
            });
            QTest::mouseClick(button(picker, "addButton"), Qt::LeftButton);
        });
        editor.widget->saveToFile();
        QCOMPARE(saved.count(), 1);
        // Codes are written as they were, unknown ones included, and values as the spin boxes show
        // them, one TAB separated line each.
        QCOMPARE(TestEnvironment::readFile(macroFile("copy.txt")), QByteArray("1\t12.346\n2\t1000\n3\t0\n5\t1\n7\t2\n"));

        // A cancelled load leaves the workspace.
        answerModal<QInputDialog>(this, [](QInputDialog *input) { input->reject(); });
        editor.widget->loadFromFile();
        // Rejecting the dialog keeps all five loaded items.
        QCOMPARE(editor.area->items().size(), 5);
    }

    void loadWithoutMacrosDoesNothing()
    {
        Editor editor;
        editor.area->setCommands({{1, 1}});
        answerModal<QInputDialog>(this, [](QInputDialog *input) {
            // No list to pick from: a typed name is not a listed macro.
            input->setTextValue(QStringLiteral("typed"));
            input->accept();
        });
        editor.widget->loadFromFile();
        // The workspace keeps its one command, so an unmatched name loads nothing and clears
        // nothing.
        QCOMPARE(types(editor.area), QList<int>{1});
    }

    void cancelledPickerWritesNothing()
    {
        Editor editor;
        editor.area->setCommands({{1, 1}});
        QSignalSpy saved(editor.widget.data(), &MacrosCreatorWidget::newMacrosName);
        answerModal<MacrosSelectionDialog>(this, [](MacrosSelectionDialog *picker) {
            QTest::mouseClick(button(picker, "cancelButton"), Qt::LeftButton);
        });
        editor.widget->saveToFile();
        // No signal is emitted and no file appears in the folder.
        QCOMPARE(saved.count(), 0);
        QVERIFY(listMacros().isEmpty());
    }

    void failedSaveWarnsAndEmitsNothing()
    {
        // This file makes x the picker's only row.
        QVERIFY(TestEnvironment::writeFile(macroFile("x.txt"), "4\t0\n"));
        Editor editor;
        editor.area->setCommands({{1, 1}});
        QSignalSpy saved(editor.widget.data(), &MacrosCreatorWidget::newMacrosName);
        QString warning;
        answerModal<MacrosSelectionDialog>(this, [this, &warning](MacrosSelectionDialog *picker) {
            // The file turns into a folder behind the picker's back: nothing can be written.
            QVERIFY(QFile::remove(macroFile("x.txt")));
            QVERIFY(QDir().mkpath(macroFile("x.txt")));
            clickRow(listOf(picker), 0);
            // Registered before the select click, since the warning comes from that click.
            answerMessage(this, &warning);
            QTest::mouseClick(button(picker, "selectButton"), Qt::LeftButton);
        });
        editor.widget->saveToFile();
        // QTRY_COMPARE keeps processing events until the warning arrives; its text names the macro
        // x.
        QTRY_COMPARE(warning, QStringLiteral("Не удалось сохранить макрос x"));
        QCOMPARE(saved.count(), 0);
        // The folder was not replaced by a file.
        QVERIFY(QFileInfo(macroFile("x.txt")).isDir());
    }
};

// A Q_OBJECT class declared in a .cpp needs its generated moc file included after it, which the
// next line does.
ARDENTIX_TEST_MAIN(TestMacroEditor)
#include "tst_macroeditor.moc"
