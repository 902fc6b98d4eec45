/*
 * Drives a MainWindow, built with an empty port candidate list, through its title, menus,
 * trace-file typing, tabs and dialogs. Most slots check the gate on the profile window's
 * KeyReceiver: keys may drive the instrument only while that filter's signals are unblocked. The
 * tests expect this only while the main window is active on its profile tab. showWindow must run
 * before controlAfterKey, because it stores the filter pointer. Modal dialogs are answered by
 * ModalAnswer helpers, which are set up before the action that opens them.
 */
#include "ContourTrace.h"
#include "DeviceSignalMediator.h"
#include "KeyControlGate.h"
#include "KeyReceiver.h"
#include "MainWindow.h"
#include "ModalAnswer.h"
#include "ProfileAnalysisWidget.h"
#include "Settings.h"
#include "TestEnvironment.h"
#include "TraceList.h"
#include "UniteTraceDialog.h"

#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTabBar>
#include <QTabWidget>

#include <memory>

using namespace ModalAnswer;

class TestMainWindow : public QObject
{
    Q_OBJECT

private slots:
    // Sets the profilometer type before each slot, then builds a fresh window whose port lambda
    // returns no candidates.
    void init();
    void cleanup();

    void titleAndMacroMenuFollowTheType_data();
    void titleAndMacroMenuFollowTheType();
    void announcedTypeRetitlesTheWindow();
    void traceFileType_data();
    void traceFileType();
    void keysDriveTheInstrumentOnlyFromTheProfileTab();
    void keysInDialogsAndMenusStayThere();
    void keysInAnotherWindowStayThere();
    void closingATabRemovesIt();
    void arrowInTheJoinDialogMovesItsFocusOnly();
    void helpMenuDialogs();
    void pointHeightMacroKeepsKeysWhileOpen();

private:
    void showWindow();
    // Whether the instrument's key filter would act on a key sent to that window now.
    bool controlAfterKey(QWindow *window, Qt::Key key = Qt::Key_Left,
                         Qt::KeyboardModifiers modifiers = Qt::NoModifier);

    std::unique_ptr<MainWindow> window;
    KeyReceiver *keyFilter = nullptr; // the profile window's, which the gate blocks and releases
    QTemporaryDir dir;
};

void TestMainWindow::init()
{
    Settings::instance().device_type = PROFILE;
    window = std::make_unique<MainWindow>(nullptr, [] { return QList<DevicePort::PortCandidate>(); });
}

void TestMainWindow::cleanup()
{
    // The window is destroyed after every slot, so no tabs or dialogs carry over into the next
    // one.
    window.reset();
}

void TestMainWindow::showWindow()
{
    window->show();
    window->activateWindow();
    // The slots expect the filter to be unblocked only once the main window is active, so this
    // wait must succeed first.
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    keyFilter = window->profileAnalysisWidget()->keyReceiver;
    QVERIFY(keyFilter);
    // The gate inside the window must control this very filter, or the blocked state read later
    // would say nothing about the gate.
    QCOMPARE(window->findChild<KeyControlGate *>()->receiver(), keyFilter);
}

bool TestMainWindow::controlAfterKey(QWindow *target, Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    QTest::keyClick(target, key, modifiers);
    // The result is read after the click, so it shows the gate's state as it stands once that key
    // has been delivered.
    return !keyFilter->signalsBlocked();
}

void TestMainWindow::titleAndMacroMenuFollowTheType_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("macros");
    // Worked rows: types 2 and 4 get the model title with the macro menu hidden, 0 and 1 get the
    // program name with it shown, and 7 and -1 get the program name with it hidden.
    QTest::newRow("profilometer") << 2 << "Профилометр модели 362" << false;
    QTest::newRow("small profilometer") << 4 << "Профилометр модели 362" << false;
    QTest::newRow("contour") << 0 << "Ardentix" << true;
    QTest::newRow("contour profile") << 1 << "Ardentix" << true;
    QTest::newRow("unknown") << 7 << "Ardentix" << false;
    QTest::newRow("negative") << -1 << "Ardentix" << false;
}

void TestMainWindow::titleAndMacroMenuFollowTheType()
{
    QFETCH(int, type);
    QFETCH(QString, title);
    QFETCH(bool, macros);
    Settings::instance().device_type = type;
    MainWindow started;
    QCOMPARE(started.windowTitle(), title);
    QCOMPARE(started.objectName(), QStringLiteral("MainWindow"));
    auto *macroMenu = started.findChild<QMenu *>(QStringLiteral("macroMenu"));
    QCOMPARE(macroMenu->menuAction()->isVisible(), macros);
    QStringList visible;
    for (QAction *action : macroMenu->actions()) {
        if (action->isVisible())
            visible << action->text();
    }
    // Whether or not the menu itself shows, exactly one macro action is visible inside it.
    QCOMPARE(visible, QStringList{QStringLiteral("Измерение высот")});
    QStringList menus;
    for (QAction *action : started.menuBar()->actions())
        menus << action->text();
    // Texts are collected regardless of visibility, so the macro menu is listed last even in rows
    // where it is hidden.
    QCOMPARE(menus, (QStringList{"Файл", "Настройки", "Отчет", "Справка", "Макросы"}));
}

void TestMainWindow::announcedTypeRetitlesTheWindow()
{
    auto *mediator = window->findChild<DeviceSignalMediator *>();
    QVERIFY(mediator);
    // The mediator's signal retitles a window that is already built and shows its macro menu, not
    // only at construction.
    emit mediator->newDeviceType(CONTOUR);
    QCOMPARE(window->windowTitle(), QStringLiteral("Ardentix"));
    QVERIFY(window->findChild<QMenu *>(QStringLiteral("macroMenu"))->menuAction()->isVisible());
    emit mediator->newDeviceType(PROFILE_MINI);
    QCOMPARE(window->windowTitle(), QStringLiteral("Профилометр модели 362"));
}

void TestMainWindow::traceFileType_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("type");
    // Worked rows: the name must follow the colon directly, so a blank before PROFILE gives 0. An
    // unknown name, a file without a header and an empty file give 0 as well, while CRLF endings
    // still give 2.
    QTest::newRow("small profilometer") << QByteArray("trace_type:PROFILE_MINI\nspeed:1\n") << 4;
    QTest::newRow("blank before the name") << QByteArray("trace_type: PROFILE\n") << 0;
    QTest::newRow("CRLF") << QByteArray("trace_type:PROFILE\r\nspeed:1\r\n") << 2;
    QTest::newRow("contour profile") << QByteArray("trace_type:CONTOURPROF\n") << 1;
    QTest::newRow("unknown name") << QByteArray("trace_type:SURFACE\n") << 0;
    QTest::newRow("legacy data") << QByteArray("0.1 0.2 0.3\n") << 0;
    QTest::newRow("empty") << QByteArray() << 0;
}

void TestMainWindow::traceFileType()
{
    QFETCH(QByteArray, content);
    QFETCH(int, type);
    const QString path = dir.filePath(QStringLiteral("trace.txt"));
    QVERIFY(TestEnvironment::writeFile(path, content));
    QCOMPARE(MainWindow::traceTypeOfFile(path), type);
    // A missing file and an empty path both give -1, distinct from the 0 of a readable file with
    // no known type.
    QCOMPARE(MainWindow::traceTypeOfFile(dir.filePath(QStringLiteral("missing.txt"))), -1);
    QCOMPARE(MainWindow::traceTypeOfFile(QString()), -1);
}

void TestMainWindow::keysDriveTheInstrumentOnlyFromTheProfileTab()
{
    auto *tabs = window->findChild<QTabWidget *>(QStringLiteral("tabWidget"));
    // A plain focusable widget stands in the second tab, where a contour tab would be.
    auto *contour = new QWidget;
    contour->setFocusPolicy(Qt::StrongFocus);
    tabs->addTab(contour, QStringLiteral("ИЗМЕРЕНИЯ #1"));
    showWindow();
    QVERIFY(controlAfterKey(window->windowHandle()));

    tabs->setCurrentIndex(1);
    contour->setFocus(); // not the tab bar, whose arrows change tabs
    // Switching to the other tab blocks the filter at once, before any key is pressed.
    QVERIFY(keyFilter->signalsBlocked());
    QVERIFY(!controlAfterKey(window->windowHandle()));
    // Saving from a contour tab leaves it blocked.
    QVERIFY(!controlAfterKey(window->windowHandle(), Qt::Key_S, Qt::ControlModifier));
    // Return sent from this tab also stays away from the instrument.
    QVERIFY(!controlAfterKey(window->windowHandle(), Qt::Key_Return));

    tabs->setCurrentIndex(0);
    // Going back to the profile tab releases the filter without any key.
    QVERIFY(!keyFilter->signalsBlocked());
    QVERIFY(controlAfterKey(window->windowHandle()));
}

void TestMainWindow::keysInDialogsAndMenusStayThere()
{
    showWindow();
    bool controlInBox = true;
    // The answer runs while warning() blocks: it records the gate after a key sent to the box,
    // then closes the box.
    onModal<QMessageBox>([&](QMessageBox *box) {
        controlInBox = controlAfterKey(box->windowHandle());
        box->accept();
    });
    QMessageBox::warning(window.get(), QStringLiteral("Ошибка"), QStringLiteral("Текст"));
    QVERIFY(!controlInBox);
    // The box leaves the main window inactive, so the window is reactivated before the key that
    // must release the filter.
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    QVERIFY(controlAfterKey(window->windowHandle()));

    bool controlInMenu = true;
    // menu.exec() blocks until the menu closes, so the popup is handled by a waiter set up
    // beforehand.
    whenShown([] { return QApplication::activePopupWidget(); },
              [&](QWidget *popup) {
                  controlInMenu = controlAfterKey(popup->windowHandle(), Qt::Key_Down);
                  popup->close();
              });
    QMenu menu(window.get());
    menu.addAction(QStringLiteral("Удалить трассу"));
    menu.exec(window->mapToGlobal(QPoint(50, 50)));
    QVERIFY(!controlInMenu);
    // Once the menu has closed, the main window takes keys for the instrument again without being
    // reactivated.
    QVERIFY(controlAfterKey(window->windowHandle()));
}

void TestMainWindow::keysInAnotherWindowStayThere()
{
    showWindow();
    QWidget other;
    other.show();
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other));
    // Keys sent to a second top-level window leave the filter blocked, and it is still blocked
    // afterward.
    QVERIFY(!controlAfterKey(other.windowHandle()));
    QVERIFY(keyFilter->signalsBlocked());
}

void TestMainWindow::closingATabRemovesIt()
{
    auto *tabs = window->findChild<QTabWidget *>(QStringLiteral("tabWidget"));
    // The QPointer turns null when the widget is deleted; QTRY_VERIFY waits for that, so a
    // deletion deferred to the event loop also passes.
    QPointer<QWidget> contour = new QWidget;
    tabs->addTab(contour, QStringLiteral("ИЗМЕРЕНИЯ #1"));
    QCOMPARE(tabs->tabText(0), QStringLiteral("ПРОФИЛЬ"));
    // The profile tab has no close button, while an added tab has one.
    QVERIFY(!tabs->tabBar()->tabButton(0, QTabBar::RightSide));
    QVERIFY(tabs->tabBar()->tabButton(1, QTabBar::RightSide));
    emit tabs->tabCloseRequested(1);
    QCOMPARE(tabs->count(), 1);
    QTRY_VERIFY(contour.isNull());
}

void TestMainWindow::arrowInTheJoinDialogMovesItsFocusOnly()
{
    // The instrument panel's key filter with Left and Up on its jog buttons.
    QPushButton jog;
    QPushButton raise;
    KeyReceiver receiver;
    // Left is mapped to jog and Up to raise, so any of these keys that leaks through shows up as a
    // press count.
    receiver.setKeyMap({{Qt::Key_Left, &jog}, {Qt::Key_Up, &raise}});
    window->installKeyReceiver(&receiver);
    QSignalSpy jogged(&jog, &QPushButton::pressed);
    QSignalSpy raised(&raise, &QPushButton::pressed);
    TraceList *list = window->profileAnalysisWidget()->traceList();
    QList<int> ids;
    for (const char *name : {"a", "b", "c"}) {
        // Three file-backed traces named a, b and c; the focus texts read below are expected to be
        // those names.
        auto *trace = new ContourTrace(CONTOUR);
        trace->setFilePath(dir.filePath(QString(name) + ".txt"));
        trace->setRawData({{0, 1}, {0, 1}, {0, 0}});
        list->addMainTrace(trace);
        ids << trace->id;
    }
    window->show();
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    QTest::keyClick(window->windowHandle(), Qt::Key_Left);
    QCOMPARE(jogged.count(), 1); // the main window itself: the instrument moves

    QStringList focused;
    onModal<UniteTraceDialog>([&focused](UniteTraceDialog *dialog) {
        // The dialog is made active so the key clicks below go to it and not to the main window.
        QApplication::setActiveWindow(dialog);
        const QList<QRadioButton *> buttons = dialog->findChildren<QRadioButton *>();
        buttons.last()->setFocus();
        focused << dialog->focusWidget()->property("text").toString();
        // The buttons stand in a column: Up moves between them.
        QTest::keyClick(dialog->windowHandle(), Qt::Key_Up);
        focused << dialog->focusWidget()->property("text").toString();
        // Left inside the dialog must not press jog, which the counts checked after the dialog
        // closes confirm.
        QTest::keyClick(dialog->windowHandle(), Qt::Key_Left);
        dialog->reject();
    });
    // Opens the join dialog for the first trace and returns once the handler has rejected it.
    list->uniteTraces(ids.first());
    QCOMPARE(focused, (QStringList{"c", "b"}));
    QCOMPARE(jogged.count(), 1);
    QCOMPARE(raised.count(), 0);
    // The receiver lives in this stack frame, so it is taken off the application's event filters
    // before it is destroyed.
    qApp->removeEventFilter(&receiver);
}

void TestMainWindow::helpMenuDialogs()
{
    QStringList titles;
    for (const char *name : {"actionProgramInfo", "actionUpdate"}) {
        // Each action gets its own answer, set up before its trigger, which records the modal
        // dialog's title and rejects it.
        onModal<QDialog>([&titles](QDialog *dialog) {
            titles << dialog->windowTitle();
            dialog->reject();
        });
        window->findChild<QAction *>(name)->trigger();
    }
    QCOMPARE(titles.size(), 2);
    QCOMPARE(titles.at(0), QStringLiteral("О программе"));
    // Only the second dialog's title being non-empty is checked.
    QVERIFY(!titles.at(1).isEmpty());
    QVERIFY(!window->findChild<QAction *>("actionHelp")->isVisible());
}

void TestMainWindow::pointHeightMacroKeepsKeysWhileOpen()
{
    showWindow();
    bool controlWhileOpen = true;
    onModal<QDialog>([&](QDialog *dialog) {
        // Read inside the open macro dialog, where the filter is expected to be blocked.
        controlWhileOpen = !keyFilter->signalsBlocked();
        dialog->reject();
    });
    window->findChild<QAction *>("actionMeasurementHeight")->trigger();
    QVERIFY(!controlWhileOpen);
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    // After reactivation a key on the main window must release the filter again.
    QVERIFY(controlAfterKey(window->windowHandle()));
}

ARDENTIX_TEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
