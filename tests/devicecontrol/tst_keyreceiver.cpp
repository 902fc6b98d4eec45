// Keyboard control of the instrument: keys reach the main window's window object as the
// platform delivers them, and the receiver presses and releases the panel's buttons.
#include "PanelBench.h"
#include "TestEnvironment.h"

#include <QGridLayout>
#include <QLineEdit>
#include <QListWidget>

namespace {

// Renders both icons at 64×48 and compares the images. A missing resource gives a null image and
// therefore never matches.
bool hasIcon(QAbstractButton *button, const QString &name)
{
    const QImage shown = button->icon().pixmap(64, 48).toImage();
    const QImage expected = QIcon(QStringLiteral(":/icons/icons/") + name).pixmap(64, 48).toImage();
    return !expected.isNull() && shown == expected;
}

// Returns (-1, -1) for a widget that is not in the grid. Only the row and column are kept; the
// span is dropped.
QPair<int, int> cellOf(QGridLayout *grid, QWidget *w)
{
    int row = -1, column = -1, rowSpan = 0, columnSpan = 0;
    const int index = grid->indexOf(w);
    if (index >= 0)
        grid->getItemPosition(index, &row, &column, &rowSpan, &columnSpan);
    return {row, column};
}

} // namespace

class TestKeyReceiver : public QObject
{
    Q_OBJECT

private slots:
    // Every test starts with the default key map and no macro selected.
    void init()
    {
        InstrumentTestSetup::resetInstrumentSettings();
        Settings::instance().alternative_managment = false;
        Settings::instance().current_macross = QStringLiteral("Нет макроса");
    }

    void holdingAJogKeyMovesOnce();
    void alternativeMapSwapsTheYAndZKeysAndButtons();
    void returnStartsAndSpaceStopsARecording();
    void blockedReceiverLetsKeysThrough();
    void ctrlStateFollowsEveryKey();
    void heldJogKeyIsLetGoWhereverItsReleaseGoes_data();
    void heldJogKeyIsLetGoWhereverItsReleaseGoes();
    void jogKeysDoNothingWhileTheirButtonIsDisabled();
};

// Right arrow drives xplusButton, which sends DX-. Left arrow sends DX+. A full press and release
// gives the move command followed by DX0.
void TestKeyReceiver::holdingAJogKeyMovesOnce()
{
    PanelBench bench{PanelBench::Contour};
    QVERIFY(bench.start());
    QPushButton *xplus = bench.button("xplusButton");

    bench.sendKey(QEvent::KeyPress, Qt::Key_Right);
    QVERIFY(xplus->isDown());
    QVERIFY(hasIcon(xplus, "Spine_right_red.png"));
    // The three release/press pairs sent with the extra flag set keep the button down and add no
    // command. Only the final release below stops the motion.
    for (int i = 0; i < 3; ++i) {
        bench.sendKey(QEvent::KeyRelease, Qt::Key_Right, Qt::NoModifier, true);
        bench.sendKey(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier, true);
    }
    QVERIFY(xplus->isDown());
    bench.sendKey(QEvent::KeyRelease, Qt::Key_Right);
    QVERIFY(!xplus->isDown());
    QVERIFY(hasIcon(xplus, "Spine_right_black.png"));
    QVERIFY(bench.sim.waitForCommand("DX0"));
    QCOMPARE(bench.commands(), (QList<QByteArray>{"DX-", "DX0"}));

    // The second stroke brings the total count of DX0 to two, one per stroke.
    bench.strokeKey(Qt::Key_Left);
    QVERIFY(bench.sim.waitForCommand("DX+"));
    QVERIFY(QTest::qWaitFor([&] { return bench.count("DX0") == 2; }, 2000));
}

void TestKeyReceiver::alternativeMapSwapsTheYAndZKeysAndButtons()
{
    PanelBench bench{PanelBench::Contour};
    QVERIFY(bench.start());
    auto *grid = bench.panel->findChild<QGridLayout *>(QStringLiteral("jogGridLayout"));
    QVERIFY(grid);
    // In the default layout, zplus is in column 1 and yplus in column 5. Up arrow sends DZ+ and
    // PageUp sends DY+.
    QCOMPARE(cellOf(grid, bench.button("zplusButton")), qMakePair(1, 1));
    QCOMPARE(cellOf(grid, bench.button("yplusButton")), qMakePair(1, 5));

    bench.strokeKey(Qt::Key_Up);
    bench.strokeKey(Qt::Key_PageUp);
    // Each stroke gives a move and a stop, so two strokes give four commands.
    QVERIFY(QTest::qWaitFor([&] { return bench.commands().size() == 4; }, 2000));
    QCOMPARE(bench.commands(), (QList<QByteArray>{"DZ+", "DZ0", "DY+", "DY0"}));

    Settings::instance().alternative_managment = true;
    // Changing the setting alone does not swap anything; setupKeyMap must run again. It moves the
    // Y buttons to column 1 and the Z buttons to column 5.
    bench.panel->setupKeyMap();
    QCOMPARE(cellOf(grid, bench.button("yplusButton")), qMakePair(1, 1));
    QCOMPARE(cellOf(grid, bench.button("yminusButton")), qMakePair(3, 1));
    QCOMPARE(cellOf(grid, bench.button("zplusButton")), qMakePair(1, 5));
    QCOMPARE(cellOf(grid, bench.button("zminusButton")), qMakePair(3, 5));
    QCOMPARE(cellOf(grid, bench.button("xminusButton")), qMakePair(2, 0));
    QCOMPARE(cellOf(grid, bench.button("autoMinMaxPositionFinderButton")), qMakePair(2, 1));
    // A count of 8 shows that the re-layout did not add any widget a second time.
    QCOMPARE(grid->count(), 8); // seven buttons and the spacer, none twice

    // Clears the received commands, so the check below sees only what the swapped map sends:
    // Up/Down give DY+/DY-, and PageDown gives DZ-.
    bench.sim.clearReceived();
    bench.strokeKey(Qt::Key_Up);
    bench.strokeKey(Qt::Key_Down);
    bench.strokeKey(Qt::Key_PageDown);
    QVERIFY(QTest::qWaitFor([&] { return bench.commands().size() == 6; }, 2000));
    QCOMPARE(bench.commands(), (QList<QByteArray>{"DY+", "DY0", "DY-", "DY0", "DZ-", "DZ0"}));
}

void TestKeyReceiver::returnStartsAndSpaceStopsARecording()
{
    PanelBench bench{PanelBench::Contour};
    // Gives the simulator a contour trace to play, so a recording can start and keep running.
    bench.sim.setContourTrace(PanelBench::contourScript(400, 5));
    QVERIFY(bench.start());

    bench.strokeKey(Qt::Key_Space); // nothing records: nothing is sent
    QTest::qWait(100);
    QCOMPARE(bench.commands(), QList<QByteArray>());

    bench.strokeKey(Qt::Key_Return);
    QVERIFY(bench.sim.waitForCommand("CS"));
    QCOMPARE(bench.recordings, 1);
    // Again during the recording: the parameters go out again, no second recording.
    bench.strokeKey(Qt::Key_Return);
    QVERIFY(QTest::qWaitFor([&] { return bench.count("PL2") == 2; }, 1000));
    QTest::qWait(50);
    QCOMPARE(bench.count("CS"), 1);
    QCOMPARE(bench.recordings, 1);

    // Counts the commands sent so far, so that commands(before) lists only the stop sequence: four
    // CC and then CA.
    const int before = bench.sim.commands().size();
    bench.strokeKey(Qt::Key_Space);
    // Waits for CA, which is the last command of the stop sequence.
    QVERIFY(QTest::qWaitFor([&] { return bench.commands(before).contains("CA"); }, 1000));
    QCOMPARE(bench.commands(before), (QList<QByteArray>{"CC", "CC", "CC", "CC", "CA"}));
    QVERIFY(!bench.panel->isTracing());
    // The keypad's Enter is no start key.
    bench.strokeKey(Qt::Key_Enter);
    QTest::qWait(100);
    QCOMPARE(bench.recordings, 1);
}

// With the receiver's signals blocked, Down reaches the focused list and moves it from row 0 to
// row 1. Once unblocked, the receiver consumes Down, and the panel sends the Z move.
void TestKeyReceiver::blockedReceiverLetsKeysThrough()
{
    PanelBench bench{PanelBench::Contour};
    auto *list = new QListWidget(&bench.window);
    list->addItems({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    bench.window.layout()->addWidget(list);
    QVERIFY(bench.start());
    list->setCurrentRow(0);
    list->setFocus();

    bench.receiver->blockSignals(true);
    bench.strokeKey(Qt::Key_Down);
    QCOMPARE(list->currentRow(), 1);
    bench.receiver->blockSignals(false);
    bench.strokeKey(Qt::Key_Down);
    QCOMPARE(list->currentRow(), 1); // the receiver's again
    QVERIFY(QTest::qWaitFor([&] { return bench.commands().size() == 2; }, 2000));
    QCOMPARE(bench.commands(), (QList<QByteArray>{"DZ-", "DZ0"}));
}

// The calibration caption follows the Control state. A Control press shows the reset caption even
// though no modifier is passed, and its release restores the normal caption even though the
// Control modifier is passed.
void TestKeyReceiver::ctrlStateFollowsEveryKey()
{
    PanelBench bench{PanelBench::Profilometer};
    auto *edit = new QLineEdit(&bench.window);
    bench.window.layout()->addWidget(edit);
    QVERIFY(bench.start());
    edit->setFocus();
    QPushButton *calibration = bench.button("calibrationProfilePushButton");
    const QString reset = QStringLiteral("Сброс доп. калибровки");
    const QString normal = QStringLiteral("Калибровка");

    bench.sendKey(QEvent::KeyPress, Qt::Key_Control);
    QCOMPARE(calibration->text(), reset);
    bench.sendKey(QEvent::KeyRelease, Qt::Key_Control, Qt::ControlModifier);
    QCOMPARE(calibration->text(), normal);

    // An unmapped key reaches the focused widget and still sets the state.
    bench.sendKey(QEvent::KeyPress, Qt::Key_B, Qt::ControlModifier);
    QCOMPARE(calibration->text(), reset);
    bench.sendKey(QEvent::KeyPress, Qt::Key_B, Qt::NoModifier, false, QStringLiteral("b"));
    QCOMPARE(calibration->text(), normal);
    QCOMPARE(edit->text(), QStringLiteral("b"));

    // Blocked: the state is kept, the caption is left alone.
    bench.receiver->blockSignals(true);
    bench.sendKey(QEvent::KeyPress, Qt::Key_Control);
    // The receiver records ctrlPressed even while blocked. Only the caption update, which goes out
    // by signal, is suppressed.
    QVERIFY(bench.receiver->ctrlPressed);
    QCOMPARE(calibration->text(), normal);
    bench.receiver->blockSignals(false);
    // None of the keys in this test reach the instrument.
    QCOMPARE(bench.commands(), QList<QByteArray>());
}

void TestKeyReceiver::heldJogKeyIsLetGoWhereverItsReleaseGoes_data()
{
    // The two ways a release can miss the receiver: its signals are blocked, or another window has
    // become active.
    QTest::addColumn<bool>("secondWindow");
    QTest::newRow("receiver blocked meanwhile") << false;
    QTest::newRow("another window activated meanwhile") << true;
}

void TestKeyReceiver::heldJogKeyIsLetGoWhereverItsReleaseGoes()
{
    QFETCH(bool, secondWindow);
    PanelBench bench{PanelBench::Contour};
    QVERIFY(bench.start());
    QPushButton *xplus = bench.button("xplusButton");

    // The press starts the motion (DX-). Both rows must then end with exactly one DX0 and the
    // button back up.
    bench.sendKey(QEvent::KeyPress, Qt::Key_Right);
    QVERIFY(bench.sim.waitForCommand("DX-"));
    QWidget other;
    other.setObjectName(QStringLiteral("Other"));
    if (secondWindow) {
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        // The motion stops as soon as the main window is left.
        QVERIFY(bench.sim.waitForCommand("DX0", 1000));
        // The release goes to the other window's handle, not to the main window.
        PanelBench::sendKeyTo(other.windowHandle(), QEvent::KeyRelease, Qt::Key_Right);
    } else {
        bench.receiver->blockSignals(true);
        bench.sendKey(QEvent::KeyRelease, Qt::Key_Right);
        bench.receiver->blockSignals(false);
    }
    QVERIFY(bench.sim.waitForCommand("DX0", 1000));
    // Waits a little longer so that a second DX0 would be caught by the check below.
    QTest::qWait(100);
    QCOMPARE(bench.commands(), (QList<QByteArray>{"DX-", "DX0"}));
    QVERIFY(!xplus->isDown());
    QVERIFY(hasIcon(xplus, "Spine_right_black.png"));
}

// While a recording runs, the jog buttons are disabled. Keys mapped to them then send no D command
// and leave the buttons up.
void TestKeyReceiver::jogKeysDoNothingWhileTheirButtonIsDisabled()
{
    PanelBench bench{PanelBench::Contour};
    bench.sim.setContourTrace(PanelBench::contourScript(400, 5));
    QVERIFY(bench.start());
    QTest::mouseClick(bench.button("startTraceButton"), Qt::LeftButton);
    QVERIFY(bench.sim.waitForCommand("CS"));
    QVERIFY(!bench.button("xplusButton")->isEnabled());

    // In the default map these keys cover all three axes: Right and Left for X, Up for Z, PageDown
    // for Y.
    for (int key : {Qt::Key_Right, Qt::Key_Left, Qt::Key_Up, Qt::Key_PageDown})
        bench.strokeKey(key);
    QTest::qWait(150);
    QCOMPARE(bench.countStartingWith("DX") + bench.countStartingWith("DY") + bench.countStartingWith("DZ"), 0);
    QVERIFY(!bench.button("xplusButton")->isDown());
}

ARDENTIX_TEST_MAIN(TestKeyReceiver)
#include "tst_keyreceiver.moc"
