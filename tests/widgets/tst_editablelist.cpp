/*
 * Tests the editable list: how names are made unique when an item is added or renamed, and what
 * its context menu offers. Items are added directly as editable QListWidgetItems, the in-place
 * editor is found as a line edit under the viewport, and text is typed into it and committed with
 * Return. Context menus are opened by sending a context menu event to the viewport, with a zero
 * timer that inspects the popup and picks an entry the way the keyboard would.
 */
#include "EditableList.h"
#include "TestEnvironment.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QTimer>

namespace {

QStringList texts(const QListWidget &list)
{
    QStringList result;
    for (int row = 0; row < list.count(); ++row)
        result << list.item(row)->text();
    return result;
}

QListWidgetItem *addItem(EditableList &list, const QString &name)
{
    auto *item = new QListWidgetItem(name, &list);
    // New items are not editable by default; without this flag F2, a double-click or the rename
    // entry would open no editor.
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    return item;
}

// The in-place editor of the list, once one is open.
QLineEdit *openEditor(EditableList &list)
{
    // The delegate places its editor on the viewport, so a missing line edit means no editor is
    // open.
    return list.viewport()->findChild<QLineEdit *>();
}

// Replaces the text of the open editor and closes it with Enter.
void typeIntoEditor(EditableList &list, const QString &text)
{
    QLineEdit *editor = openEditor(list);
    QVERIFY(editor);
    // Selecting all and pressing Delete empties the editor first, so an empty `text` commits an
    // empty name.
    editor->selectAll();
    QTest::keyClick(editor, Qt::Key_Delete);
    if (!text.isEmpty())
        QTest::keyClicks(editor, text);
    QTest::keyClick(editor, Qt::Key_Return);
    // The editor closes through the event loop, so the helper waits until it is gone before the
    // items are read.
    QTRY_VERIFY(!openEditor(list));
}

void showAndActivate(QWidget &widget)
{
    widget.show();
    widget.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&widget));
}

// Right-clicks the list at `pos`; `onMenu` sees the popup (when one opens) and must close it.
// Returns whether a menu opened.
bool rightClick(EditableList &list, const QPoint &pos, const std::function<void(QMenu *)> &onMenu)
{
    bool opened = false;
    // The lambda holds references to `opened` and `onMenu`; the timer fires before the return,
    // inside the menu's own loop if it runs one, or else during the wait below.
    QTimer::singleShot(0, [&] {
        if (auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
            opened = true;
            onMenu(menu);
            // A callback that chose an entry has already closed the menu; any other menu is closed
            // here so its loop can end.
            if (menu->isVisible())
                menu->close();
        }
    });
    QContextMenuEvent event(QContextMenuEvent::Mouse, pos, list.viewport()->mapToGlobal(pos));
    QApplication::sendEvent(list.viewport(), &event);
    QTest::qWait(20);
    return opened;
}

QAction *actionNamed(QMenu *menu, const QString &text)
{
    for (QAction *action : menu->actions())
        if (action->text() == text)
            return action;
    return nullptr;
}

// Picks a menu entry the way the keyboard does: the menu closes, then the action runs.
void chooseAction(QMenu *menu, const QString &text)
{
    // Making the entry active and pressing Return triggers it as a keyboard user would; the
    // compare catches a text that matches no action.
    menu->setActiveAction(actionNamed(menu, text));
    QCOMPARE(menu->activeAction()->text(), text);
    QTest::keyClick(menu, Qt::Key_Return);
}

} // namespace

class TestEditableList : public QObject
{
    Q_OBJECT

private slots:
    // Worked rows: with A and A2 present, adding A fills the gap as A1; with A1 and A11 present,
    // A1 becomes A12; a name differing only in case counts as free.
    void newNamesTakeTheFirstFreeSuffix_data()
    {
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<QString>("added");
        QTest::addColumn<QString>("expected");
        QTest::newRow("free") << QStringList{"B"} << "A" << "A";
        QTest::newRow("taken") << QStringList{"A"} << "A" << "A1";
        QTest::newRow("twice taken") << QStringList{"A", "A1"} << "A" << "A2";
        QTest::newRow("gap is filled") << QStringList{"A", "A2"} << "A" << "A1";
        QTest::newRow("case differs") << QStringList{"abc"} << "ABC" << "ABC";
        QTest::newRow("suffix of a suffixed name") << QStringList{"A1", "A11"} << "A1" << "A12";
    }
    void newNamesTakeTheFirstFreeSuffix()
    {
        QFETCH(QStringList, present);
        QFETCH(QString, added);
        QFETCH(QString, expected);
        EditableList list;
        for (const QString &name : present)
            addItem(list, name);
        showAndActivate(list);

        list.addNewItem(added);
        // The added item is always appended as the last row.
        QCOMPARE(list.item(list.count() - 1)->text(), expected);
        // The editor is open on the new item; closing it unchanged keeps the name.
        QVERIFY(openEditor(list));
        QTest::keyClick(openEditor(list), Qt::Key_Return);
        QTRY_VERIFY(!openEditor(list));
        QCOMPARE(list.item(list.count() - 1)->text(), expected);
        // Once the editor has closed, the list no longer tracks an item as being edited.
        QCOMPARE(list.editedItem, nullptr);
    }

    // Item B is renamed: typed as A it becomes A1, as lowercase a it stays a, and emptied it keeps
    // B.
    void typedNamesAreMadeUnique_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("unchanged") << "B" << QStringList{"A", "B", "C"};
        QTest::newRow("another's name") << "A" << QStringList{"A", "A1", "C"};
        QTest::newRow("other case") << "a" << QStringList{"A", "a", "C"};
        QTest::newRow("emptied") << "" << QStringList{"A", "B", "C"};
    }
    void typedNamesAreMadeUnique()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, expected);
        EditableList list;
        for (const char *name : {"A", "B", "C"})
            addItem(list, name);
        showAndActivate(list);

        const QPoint centre = list.visualItemRect(list.item(1)).center();
        QTest::mousePress(list.viewport(), Qt::LeftButton, {}, centre);
        QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, centre);
        typeIntoEditor(list, typed);
        QCOMPARE(texts(list), expected);
    }

    void emptiedNewItemKeepsADistinctName()
    {
        // "A" was taken, so the new item became A1; emptying its editor must not give
        // it back "A".
        EditableList list;
        addItem(list, "A");
        showAndActivate(list);
        list.addNewItem("A");
        typeIntoEditor(list, QString());
        QCOMPARE(texts(list), (QStringList{"A", "A1"}));
    }

    void renamesByMenuAndF2StayDistinct_data()
    {
        QTest::addColumn<bool>("throughMenu");
        QTest::newRow("menu") << true;
        QTest::newRow("F2") << false;
    }
    void renamesByMenuAndF2StayDistinct()
    {
        QFETCH(bool, throughMenu);
        EditableList list;
        addItem(list, "A");
        QListWidgetItem *b = addItem(list, "B");
        showAndActivate(list);
        list.setCurrentItem(b);

        // Two rounds, each starting again from B, show that a second rename gives the same A1 as
        // the first.
        for (int round = 0; round < 2; ++round) {
            b->setText("B");
            if (throughMenu) {
                const QPoint pos = list.visualItemRect(b).center();
                QVERIFY(rightClick(list, pos, [&](QMenu *menu) {
                    chooseAction(menu, QStringLiteral("Переименовать"));
                    // Typed at once: the offscreen platform leaves no window active after
                    // a popup closes, which would soon close the editor unchanged.
                    typeIntoEditor(list, "A");
                }));
            } else {
                // F2 opens the editor on the current item, which is B.
                QTest::keyClick(&list, Qt::Key_F2);
                typeIntoEditor(list, "A");
            }
            QCOMPARE(texts(list), (QStringList{"A", "A1"}));
        }
    }

    void menuListsExtraActionsFirstAndOnlyOverItems()
    {
        EditableList list;
        addItem(list, "A");
        QListWidgetItem *b = addItem(list, "B");
        QAction extra1("extra 1"), extra2("extra 2");
        // extraActions holds pointers to actions the test owns; the menu must list them before its
        // own two entries.
        list.extraActions << &extra1 << &extra2;
        showAndActivate(list);
        list.setCurrentItem(b);

        QStringList shown;
        QVERIFY(rightClick(list, list.visualItemRect(b).center(), [&](QMenu *menu) {
            for (QAction *action : menu->actions())
                shown << action->text();
            chooseAction(menu, QStringLiteral("Удалить"));
        }));
        QCOMPARE(shown, (QStringList{"extra 1", "extra 2", "Переименовать", "Удалить"}));
        // Choosing delete removed B, the item under the click.
        QCOMPARE(texts(list), QStringList{"A"});
        // The owner's actions survive the menu.
        QCOMPARE(extra1.text(), QStringLiteral("extra 1"));

        // 20 pixels under the only remaining row is empty space, as the next line checks, and
        // there the list opens no menu.
        const QPoint below(5, list.visualItemRect(list.item(0)).bottom() + 20);
        QVERIFY(!list.itemAt(below));
        QVERIFY(!rightClick(list, below, [](QMenu *) {}));
    }
};

ARDENTIX_TEST_MAIN(TestEditableList)
#include "tst_editablelist.moc"
