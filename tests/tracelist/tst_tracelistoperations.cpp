/*
 * Tests the trace list's context-menu operations and the join dialog as a Qt Test class, with a
 * freshly shown TraceList built for every test. Each test adds contour or profile traces and opens
 * a trace's menu through tracesListMenuRequested at that trace's row. Popups and modal dialogs are
 * answered by callbacks armed with whenShown or onModal before the call that shows them. Outcomes
 * are read from emitted signals, raw data snapshots and files in a temporary folder. The last four
 * tests build UniteTraceDialog directly from a map of traces and check its candidates, warnings,
 * overlap limits and chosen id.
 */
#include "DeviceDataProvider.h"
#include "TraceListTestSupport.h"
#include "TraceSaver.h"
#include "UniteTraceDialog.h"

#include <QDoubleSpinBox>
#include <QContextMenuEvent>
#include <QInputDialog>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>

using namespace TraceListTestSupport;
using namespace ModalAnswer;

namespace {

// Finds the top-level item whose trace id matches and returns the centre of its visual rect, in
// the tree viewport's coordinates; with no match it returns a default QPoint, so the request lands
// at the viewport's corner.
QPoint itemPoint(TraceList *list, int id)
{
    QTreeWidget *tree = tracesTree(list);
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        if (TraceList::traceIdOfItem(tree->topLevelItem(i)) == id)
            return tree->visualItemRect(tree->topLevelItem(i)).center();
    }
    return {};
}

// The entries of the trace menu opened on the trace (a submenu's entries follow it,
// indented); empty when no menu opened.
QStringList menuEntries(TraceList *list, int id)
{
    QStringList entries;
    // The watcher is armed before the request because the checks after it rely on the callback
    // having already filled entries and closed the menu by the time tracesListMenuRequested
    // returns.
    QPointer<QTimer> wait = whenShown([] { return QApplication::activePopupWidget(); },
              [&entries](QWidget *popup) {
                  auto *menu = qobject_cast<QMenu *>(popup);
                  for (QAction *action : menu->actions()) {
                      entries << action->text();
                      if (action->menu()) {
                          for (QAction *sub : action->menu()->actions())
                              entries << "  " + sub->text();
                      }
                  }
                  menu->close();
              });
    // A submenu's entries are prefixed with two spaces, so a console submenu with consoles c0 and
    // c1 reads as the console entry followed by "  c0" and "  c1".
    list->tracesListMenuRequested(itemPoint(list, id));
    // If the watcher timer is already gone, the QPointer is null and this delete does nothing;
    // otherwise it stops a watch that never fired from catching a later popup.
    delete wait; // no menu opened
    return entries;
}

// Chooses the entry of the trace menu with that text.
void chooseEntry(TraceList *list, int id, const QString &text)
{
    // Only top-level actions of the popup are searched, so a submenu entry can't be chosen through
    // this helper.
    QPointer<QTimer> wait = whenShown([] { return QApplication::activePopupWidget(); },
              [text](QWidget *popup) {
                  for (QAction *action : popup->actions()) {
                      if (action->text() == text) {
                          // The popup is closed before the action runs, so a dialog opened by the
                          // action doesn't appear while the menu is still up.
                          popup->close();
                          action->trigger();
                          return;
                      }
                  }
                  // With no entry of that text the menu is just closed and nothing is triggered,
                  // so a wrong text shows up only through the caller's own checks.
                  popup->close();
              });
    list->tracesListMenuRequested(itemPoint(list, id));
    delete wait;
}

// Menu texts are compared exactly, and menuEntries_data lists them in the order the menu is
// expected to show them.
const QString entryRemove = QStringLiteral("Удалить трассу");
const QString entryReveal = QStringLiteral("Перейти к файлу трассы");
const QString entryConsole = QStringLiteral("Изменить консоль для трассы");
const QString entryUnite = QStringLiteral("Соединить трассы");
const QString entryAverage = QStringLiteral("Усреднить видимые трассы");
const QString entryInvert = QStringLiteral("Инвертировать трассу");

// Only the name and tool_head_radius_down are set; every other field keeps its Console default.
Console namedConsole(const QString &name, double radius)
{
    Console c;
    c.name = name;
    c.tool_head_radius_down = radius;
    return c;
}

} // namespace

class TestTraceListOperations : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void menuEntries_data();
    void menuEntries();
    void noMenuForTheTraceBeingRead();
    void consoleEntryAppliesThatConsole();
    void invertingTwiceRestoresTableAndFile();
    void averagingSavesAndHandsOverANewTrace();
    void averageKeepsTheFilesOfItsSecond();
    void joiningReplacesBothTracesByTheirTable();
    void joiningLeavesOutARecording();
    void parameterMenuChoosesTheDisplayedParameters();

    void joinDialogListsOtherContourTraces();
    void joinDialogWarnings();
    void joinDialogOverlapLimits();
    void joinDialogEqualNamesPickTheLaterTrace();

private:
    // The list is rebuilt for every test, but dir lives as long as the test object, so files one
    // test writes remain in the folder for later tests.
    std::unique_ptr<TraceList> list;
    QTemporaryDir dir;
};

void TestTraceListOperations::init()
{
    // Resetting first keeps consoles, file names and preferences changed by an earlier test from
    // reaching this one.
    resetSettings();
    list = std::make_unique<TraceList>();
    list->resize(400, 300);
    list->show();
}

void TestTraceListOperations::cleanup()
{
    list.reset();
}

void TestTraceListOperations::menuEntries_data()
{
    // The four columns are read in the same order by QFETCH in menuEntries.
    QTest::addColumn<QList<int>>("types"); // top-level traces in order
    QTest::addColumn<QList<bool>>("checked");
    QTest::addColumn<int>("consoles");
    QTest::addColumn<QStringList>("entries");

    QTest::newRow("one contour") << QList<int>{CONTOUR} << QList<bool>{true} << 1
                                 << QStringList{entryRemove, entryReveal, entryInvert};
    // The rows show the expected rules: the console submenu appears only with three consoles,
    // joining needs a second contour trace, averaging needs both of the first two checked, and a
    // profile trace anywhere leaves only removal and reveal.
    QTest::newRow("two checked, three consoles")
        << QList<int>{CONTOUR, CONTOUR} << QList<bool>{true, true} << 3
        << QStringList{entryRemove, entryReveal, entryConsole, "  c0", "  c1", "  c2", entryUnite, entryAverage, entryInvert};
    QTest::newRow("one of two checked") << QList<int>{CONTOUR, CONTOUR} << QList<bool>{true, false} << 1
                                        << QStringList{entryRemove, entryReveal, entryUnite, entryInvert};
    QTest::newRow("first is CONTOURPROF")
        << QList<int>{CONTOURPROF, CONTOUR, CONTOUR} << QList<bool>{true, true, true} << 1
        << QStringList{entryRemove, entryReveal, entryUnite, entryInvert};
    QTest::newRow("a profile trace listed")
        << QList<int>{CONTOUR, CONTOUR, PROFILE} << QList<bool>{true, true, true} << 3
        << QStringList{entryRemove, entryReveal};
}

void TestTraceListOperations::menuEntries()
{
    QFETCH(QList<int>, types);
    QFETCH(QList<bool>, checked);
    QFETCH(int, consoles);
    QFETCH(QStringList, entries);
    // Consoles are rebuilt as c0..c(n-1) with radius 10 + i; with consoles = 3 that gives c0/10,
    // c1/11 and c2/12.
    Settings::instance().consoles.clear();
    for (int i = 0; i < consoles; ++i)
        Settings::instance().consoles << namedConsole(QStringLiteral("c%1").arg(i), 10 + i);

    QList<int> ids;
    for (int i = 0; i < types.size(); ++i) {
        const QString path = dir.filePath(QStringLiteral("t%1.txt").arg(i));
        // Profile rows get a profile trace; other rows pass their type to contourTrace, which is
        // how CONTOURPROF differs from CONTOUR.
        AbstractTrace *trace = types[i] == PROFILE ? static_cast<AbstractTrace *>(profileTrace(4000, path))
                                                   : contourTrace(path, 0, types[i]);
        list->addMainTrace(trace);
        // Item i is taken to be the trace just added, so addMainTrace must append in order for the
        // check state to reach the right trace.
        tracesTree(list.get())->topLevelItem(i)->setCheckState(0, checked[i] ? Qt::Checked : Qt::Unchecked);
        ids << trace->id;
    }
    // Every trace offers the same entries.
    for (int id : qAsConst(ids))
        QCOMPARE(::menuEntries(list.get(), id), entries);
}

void TestTraceListOperations::noMenuForTheTraceBeingRead()
{
    auto *done = contourTrace(dir.filePath("a.txt"));
    auto *reading = contourTrace(dir.filePath("b.txt"));
    list->addMainTrace(done);
    list->addMainTrace(reading);
    // Marking b as the trace being read is enough for its menu to be empty; it isn't being read
    // from a file.
    list->loadingTrace = reading;
    QVERIFY(::menuEntries(list.get(), reading->id).isEmpty());
    // Nor is it counted among the traces to average.
    QCOMPARE(::menuEntries(list.get(), done->id), (QStringList{entryRemove, entryReveal, entryUnite, entryInvert}));
}

void TestTraceListOperations::consoleEntryAppliesThatConsole()
{
    Settings::instance().consoles = {namedConsole("first", 5), namedConsole("second", 7.5)};
    auto *a = contourTrace(dir.filePath("a.txt"));
    auto *b = contourTrace(dir.filePath("b.txt"));
    list->addMainTrace(a);
    list->addMainTrace(b);
    QSignalSpy recalc(list.get(), &TraceList::recalculateTrace);
    // The callback keeps the last action that has a submenu, the console submenu, closes the popup
    // and triggers its second entry, which is "second" with radius 7.5.
    whenShown([] { return QApplication::activePopupWidget(); },
              [](QWidget *popup) {
                  QMenu *sub = nullptr;
                  for (QAction *action : popup->actions())
                      sub = action->menu() ? action->menu() : sub;
                  popup->close();
                  sub->actions().at(1)->trigger();
              });
    list->tracesListMenuRequested(itemPoint(list.get(), b->id));
    QCOMPARE(recalc.count(), 1);
    QCOMPARE(b->tool_head_radius_down, 7.5);
    // Only the trace the menu was opened on changes; a keeps the default radius.
    QCOMPARE(a->tool_head_radius_down, Console().tool_head_radius_down);
    QVERIFY(!QFile::exists(b->filePath())); // the file is not rewritten
}

void TestTraceListOperations::invertingTwiceRestoresTableAndFile()
{
    const QString path = dir.filePath("inv.txt");
    auto *trace = contourTrace(path, 100);
    list->addMainTrace(trace);
    // Saving first gives a file whose bytes can be compared after each inversion.
    QVERIFY(TraceSaver().save(LOCAL_FORMAT, path, trace));
    const TData raw = trace->rawDataSnapshot();
    const QByteArray file = TestEnvironment::readFile(path);
    QSignalSpy recalc(list.get(), &TraceList::recalculateTrace);

    chooseEntry(list.get(), trace->id, entryInvert);
    QCOMPARE(recalc.count(), 1);
    const TData mirrored = trace->rawDataSnapshot();
    // Column 0 keeps its first value while column 1 now starts with its former last value.
    QCOMPARE(mirrored.at(0).first(), raw.at(0).first());
    QCOMPARE(mirrored.at(1).first(), raw.at(1).last());
    // Inverting rewrites the saved file as well as the table.
    QVERIFY(TestEnvironment::readFile(path) != file);

    chooseEntry(list.get(), trace->id, entryInvert);
    QCOMPARE(recalc.count(), 2);
    // A second inversion restores the table exactly and the file byte for byte.
    QCOMPARE(trace->rawDataSnapshot(), raw);
    QCOMPARE(TestEnvironment::readFile(path), file);
}

void TestTraceListOperations::averagingSavesAndHandsOverANewTrace()
{
    auto *a = contourTrace(dir.filePath("a.txt"), 0);
    // With 0 and 10 passed, the average's column 1 starts at 5.0, midway between the two traces.
    auto *b = contourTrace(dir.filePath("b.txt"), 10);
    list->addMainTrace(a);
    list->addMainTrace(b);
    QList<AbstractTrace *> created;
    connect(list.get(), &TraceList::createTraceTrace, this, [&created](AbstractTrace *t) { created << t; });
    chooseEntry(list.get(), a->id, entryAverage);
    QCOMPARE(created.size(), 1);
    // The new trace is only handed out by signal and isn't added to the list, so the test owns and
    // frees it.
    std::unique_ptr<AbstractTrace> averaged(created.first());
    QVERIFY(averaged);
    QCOMPARE(list->traces.size(), 2); // the sources stay, the profile window lists the new one
    const TData raw = averaged->rawDataSnapshot();
    QCOMPARE(raw.at(1).first(), 5.0);

    // Reading the file back at the trace's path shows that averaging saved it there.
    std::unique_ptr<ContourTrace> back(readTraceFile<ContourTrace>(averaged->filePath(), new ContourTrace(CONTOUR)));
    QVERIFY(back);
    QCOMPARE(back->rawDataSnapshot(), raw);
}

void TestTraceListOperations::averageKeepsTheFilesOfItsSecond()
{
    // Earlier traces' files stand under every name of the coming half minute.
    Settings::instance().default_trace_file_name = QStringLiteral("Среднее_%1").arg(QCoreApplication::applicationPid());
    const QString folder = AbstractTrace::defaultTraceFolder(QCoreApplication::applicationDirPath());
    const QStringList earlier = TestEnvironment::occupyStampedNames(
        folder, Settings::instance().default_trace_file_name, 30, "earlier trace\n");
    QVERIFY(!earlier.isEmpty());
    QString averagedFile;
    // The guard removes the occupied files and the averaged file even when a check ends the test
    // early; averagedFile is captured by reference, so its later value is used.
    const auto removeFiles = qScopeGuard([&] {
        for (const QString &path : earlier + QStringList{averagedFile})
            QFile::remove(path);
    });

    auto *a = contourTrace(dir.filePath("a.txt"), 0);
    auto *b = contourTrace(dir.filePath("b.txt"), 10);
    list->addMainTrace(a);
    list->addMainTrace(b);
    QList<AbstractTrace *> created;
    connect(list.get(), &TraceList::createTraceTrace, this, [&created](AbstractTrace *t) { created << t; });
    chooseEntry(list.get(), a->id, entryAverage);
    QCOMPARE(created.size(), 1);
    AbstractTrace *averaged = created.first();
    averagedFile = averaged->filePath();
    // The averaged trace has to land on a name not already taken, and every earlier file keeps its
    // content.
    QVERIFY2(!earlier.contains(averagedFile), qPrintable(averagedFile));
    for (const QString &path : earlier)
        QCOMPARE(TestEnvironment::readFile(path), QByteArray("earlier trace\n"));
    std::unique_ptr<ContourTrace> back(readTraceFile<ContourTrace>(averagedFile, new ContourTrace(CONTOUR)));
    QVERIFY(back);
    QCOMPARE(back->rawDataSnapshot(), averaged->rawDataSnapshot());
    // Listed, as the profile window lists it, under the file it went to.
    list->addMainTrace(averaged);
    // Item 2 follows a and b, and it shows the base name of the file the average was written to.
    QCOMPARE(tracesTree(list.get())->topLevelItem(2)->text(0), QFileInfo(averagedFile).completeBaseName());
}

void TestTraceListOperations::joiningReplacesBothTracesByTheirTable()
{
    auto *left = contourTrace(dir.filePath("left.txt"), 0);
    auto *right = contourTrace(dir.filePath("right.txt"), 500);
    list->addMainTrace(left);
    list->addMainTrace(right);
    QVERIFY(TraceSaver().save(LOCAL_FORMAT, left->filePath(), left));
    QVERIFY(TraceSaver().save(LOCAL_FORMAT, right->filePath(), right));
    const int leftId = left->id;
    const int rightId = right->id;

    QStringList events;
    connect(list.get(), &TraceList::traceDeleted, this, [&](int id) { events << QString::number(id); });
    connect(list.get(), &TraceList::createTrace, this,
            [&](const TData &data) { events << QStringLiteral("joined %1").arg(data.at(0).size()); });
    // The input-dialog answer is armed inside the join dialog's callback, before the button click
    // that opens it; findChild picks the one candidate radio button, the right trace.
    onModal<UniteTraceDialog>([](UniteTraceDialog *dialog) {
        onModal<QInputDialog>([](QInputDialog *input) {
            input->setDoubleValue(0.5);
            input->accept();
        });
        dialog->findChild<QRadioButton *>()->click();
        dialog->findChild<QPushButton *>()->click();
    });
    chooseEntry(list.get(), leftId, entryUnite);

    // Three events are expected in order: left deleted, then right, then a created table whose
    // column 0 isn't empty.
    QCOMPARE(events.size(), 3);
    QCOMPARE(events.mid(0, 2), (QStringList{QString::number(leftId), QString::number(rightId)}));
    QVERIFY(events.at(2).startsWith("joined "));
    QVERIFY(events.at(2) != QStringLiteral("joined 0"));
    QVERIFY(list->traces.isEmpty());
    // Their files stay.
    QVERIFY(QFile::exists(dir.filePath("left.txt")));
    QVERIFY(QFile::exists(dir.filePath("right.txt")));
}

void TestTraceListOperations::joiningLeavesOutARecording()
{
    auto *done = contourTrace(dir.filePath("done.txt"));
    list->addMainTrace(done);

    QuietDevice rig;
    QVERIFY(rig.opened);
    // Tracing is started and a read begins into recorded; the dataReadStarted handler marks it as
    // the loading trace and lists it.
    rig.device->startTrace();
    auto *recorded = new ContourTrace(CONTOUR);
    recorded->setFilePath(dir.filePath("recording.txt"));
    DeviceDataProvider provider(rig.device.get());
    connect(&provider, &DataProvider::dataReadStarted, list.get(), [&] {
        list->loadingTrace = recorded;
        list->addMainTrace(recorded);
    });
    provider.readData(recorded);
    // Waits up to 3000 ms for the read to start and the handler to run.
    QVERIFY(QTest::qWaitFor([&] { return list->loadingTrace == recorded; }, 3000));

    QStringList candidates;
    onModal<UniteTraceDialog>([&candidates](UniteTraceDialog *dialog) {
        for (QRadioButton *button : dialog->findChildren<QRadioButton *>())
            candidates << button->text();
        dialog->reject();
    });
    QSignalSpy deleted(list.get(), &TraceList::traceDeleted);
    chooseEntry(list.get(), done->id, entryUnite);
    // The only other trace is the recording, so the dialog offers no candidates, and its rejection
    // deletes nothing.
    QVERIFY(candidates.isEmpty());
    QCOMPARE(deleted.count(), 0);
    // Tracing is stopped and the test waits until the provider has a result or the device stops,
    // so no read outlives the test.
    rig.device->stopTrace();
    QVERIFY(QTest::qWaitFor([&] { return provider.result() || !rig.device->isTracing(); }, 3000));
}

void TestTraceListOperations::parameterMenuChoosesTheDisplayedParameters()
{
    auto *trace = profileTrace(8000, dir.filePath("p.txt"));
    trace->filter = 800;
    list->addMainTrace(trace);
    // Parameters are computed before selection so the parameter tree has values to show, one row
    // from the reset settings.
    list->recalculateAllParams();
    list->selectTrace(trace->id);
    auto *params = list->findChild<QTreeWidget *>(QStringLiteral("paramsListTreeWidget"));
    QCOMPARE(params->topLevelItemCount(), 1);
    // Sends a mouse context-menu event to the viewport, with the global position mapped from the
    // local one.
    const auto rightClick = [params](QPoint at) {
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, params->viewport()->mapToGlobal(at));
        QApplication::sendEvent(params->viewport(), &event);
    };

    // Below the rows: no menu.
    QPointer<QTimer> none = whenShown([] { return QApplication::activePopupWidget(); },
                                      [](QWidget *popup) { popup->close(); });
    // The point lies below the only row; the watcher still existing afterwards is taken as no
    // popup having opened.
    rightClick(QPoint(5, params->viewport()->height() - 5));
    QVERIFY(none);
    delete none;

    // On a row: "Отображённые параметры" runs the dialog; Rq moved over and accepted.
    QStringList entries;
    QString dialogTitle;
    QPointer<QTimer> menu = whenShown([] { return QApplication::activePopupWidget(); }, [&](QWidget *popup) {
        for (QAction *action : popup->actions())
            entries << action->text();
        // The dialog answer is armed before the entry is triggered, because triggering runs the
        // dialog before the callback returns.
        onModal<QDialog>([&](QDialog *dialog) {
            dialogTitle = dialog->windowTitle();
            QVERIFY(!(dialog->windowFlags() & Qt::WindowContextHelpButtonHint));
            auto *others = dialog->findChild<QListWidget *>(QStringLiteral("disabledList"));
            const QList<QListWidgetItem *> rq = others->findItems(QStringLiteral("Rq"), Qt::MatchExactly);
            QVERIFY(!rq.isEmpty());
            others->setCurrentItem(rq.first());
            QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("toEnabledButton")), Qt::LeftButton);
            QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("okButton")), Qt::LeftButton);
        });
        popup->close();
        popup->actions().first()->trigger();
    });
    rightClick(params->visualItemRect(params->topLevelItem(0)).center());
    delete menu;
    QCOMPARE(entries, QStringList{"Отображённые параметры"});
    QVERIFY(!dialogTitle.isEmpty());
    // The count is read from a new Settings object rather than the instance: the one enabled
    // parameter plus Rq gives 2.
    QCOMPARE(Settings().preferences.enabled_params_count, 2);
    // Recalculated and shown at once.
    QCOMPARE(params->topLevelItemCount(), 2);
    QCOMPARE(params->topLevelItem(1)->text(0), QStringLiteral("Rq"));
    QCOMPARE(params->topLevelItem(1)->text(1), trace->paramValues.value(QStringLiteral("Rq")));
    QVERIFY(!params->topLevelItem(1)->text(1).isEmpty());
}

void TestTraceListOperations::joinDialogListsOtherContourTraces()
{
    QMap<int, AbstractTrace *> traces;
    // With current id 1, only b is listed: a is the trace being joined and p is a profile trace,
    // while CONTOURPROF is accepted.
    std::unique_ptr<AbstractTrace> a(contourTrace(dir.filePath("a.txt")));
    std::unique_ptr<AbstractTrace> b(contourTrace(dir.filePath("b.txt"), 0, CONTOURPROF));
    std::unique_ptr<AbstractTrace> p(profileTrace(100, dir.filePath("p.txt")));
    traces.insert(1, a.get());
    traces.insert(2, b.get());
    traces.insert(3, p.get());
    UniteTraceDialog dialog(traces, 1);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Соединение трассы"));
    QStringList names;
    for (QRadioButton *button : dialog.findChildren<QRadioButton *>()) {
        names << button->text();
        QVERIFY(!button->isChecked());
    }
    // Buttons carry the file's base name, so b.txt is listed as "b".
    QCOMPARE(names, QStringList{"b"});
    QVERIFY(!(dialog.windowFlags() & Qt::WindowContextHelpButtonHint));
}

void TestTraceListOperations::joinDialogWarnings()
{
    std::unique_ptr<AbstractTrace> a(contourTrace(dir.filePath("a.txt")));
    QMap<int, AbstractTrace *> alone{{1, a.get()}};
    // A dialog with only the current trace offers nothing; pressing its button raises an error box
    // and leaves the dialog open with result 0.
    UniteTraceDialog dialog(alone, 1);
    QCOMPARE(dialog.findChildren<QRadioButton *>().size(), 0);
    QString text;
    onModal<QMessageBox>([&text](QMessageBox *box) {
        text = box->windowTitle() + ": " + box->text();
        box->accept();
    });
    dialog.show();
    dialog.findChild<QPushButton *>()->click();
    QCOMPARE(text, QStringLiteral("Ошибка: Ни одна трасса не выбрана!"));
    QVERIFY(dialog.isVisible());
    QCOMPARE(dialog.result(), 0);

    // Cancelling the overlap keeps the dialog open for another choice.
    std::unique_ptr<AbstractTrace> b(contourTrace(dir.filePath("b.txt")));
    UniteTraceDialog two({{1, a.get()}, {2, b.get()}}, 1);
    two.show();
    two.findChild<QRadioButton *>()->click();
    // Rejecting the overlap input keeps the dialog open and leaves selectedTraceId at -1.
    onModal<QInputDialog>([](QInputDialog *input) { input->reject(); });
    two.findChild<QPushButton *>()->click();
    QVERIFY(two.isVisible());
    QCOMPARE(two.selectedTraceId, -1);
}

void TestTraceListOperations::joinDialogOverlapLimits()
{
    std::unique_ptr<AbstractTrace> a(contourTrace(dir.filePath("a.txt")));
    std::unique_ptr<AbstractTrace> b(contourTrace(dir.filePath("b.txt")));
    UniteTraceDialog dialog({{1, a.get()}, {2, b.get()}}, 2);
    dialog.findChild<QRadioButton *>()->click();
    QList<double> limits;
    onModal<QInputDialog>([&limits](QInputDialog *input) {
        limits << input->doubleMinimum() << input->doubleMaximum() << input->doubleDecimals()
               << input->doubleValue() << input->doubleStep();
        auto *spin = input->findChild<QDoubleSpinBox *>();
        spin->selectAll();
        // The spin box allows 2 decimals, so of the typed 12.345 the last digit is refused,
        // leaving 12.34.
        QTest::keyClicks(spin, QLocale().toString(12.345, 'f', 3));
        input->accept();
    });
    // exec blocks, so the button is clicked from a zero-delay timer once the dialog's event loop
    // runs.
    QTimer::singleShot(0, &dialog, [&dialog] { dialog.findChild<QPushButton *>()->click(); });
    QCOMPARE(dialog.exec(), int(QDialog::Accepted));
    // Limits read in order: minimum 0.01, maximum 1000, 2 decimals, default 10 and step 0.01.
    QCOMPARE(limits, (QList<double>{0.01, 1000, 2, 10, 0.01}));
    QCOMPARE(dialog.overlap, 12.34);
    QCOMPARE(dialog.selectedTraceId, 1);
}

void TestTraceListOperations::joinDialogEqualNamesPickTheLaterTrace()
{
    QDir(dir.path()).mkdir("other");
    std::unique_ptr<AbstractTrace> left(contourTrace(dir.filePath("left.txt")));
    std::unique_ptr<AbstractTrace> first(contourTrace(dir.filePath("same.txt")));
    std::unique_ptr<AbstractTrace> second(contourTrace(dir.filePath("other/same.txt")));
    // Both traces are named "same" but sit in different folders; whichever of the two buttons is
    // clicked, the dialog selects id 9, the later one.
    for (int pick = 0; pick < 2; ++pick) {
        UniteTraceDialog dialog({{1, left.get()}, {5, first.get()}, {9, second.get()}}, 1);
        const QList<QRadioButton *> buttons = dialog.findChildren<QRadioButton *>();
        QCOMPARE(buttons.size(), 2);
        buttons.at(pick)->click();
        onModal<QInputDialog>([](QInputDialog *input) { input->accept(); });
        QTimer::singleShot(0, &dialog, [&dialog] { dialog.findChild<QPushButton *>()->click(); });
        QCOMPARE(dialog.exec(), int(QDialog::Accepted));
        QCOMPARE(dialog.selectedTraceId, 9);
        // The input is accepted unchanged, so the overlap is the default of 10.
        QCOMPARE(dialog.overlap, 10.0);
    }
}

ARDENTIX_TEST_MAIN(TestTraceListOperations)
#include "tst_tracelistoperations.moc"
