/*
 * Drives TraceList through its public calls, its tree widget, the mouse and the keyboard, each
 * test on a fresh list with reset settings. The tests check how main and additional traces are
 * listed and named, which signals (setGraphVisible, setGraphSelected, recalculateTrace,
 * traceDeleted) each action emits, what the parameter panel shows for the current trace, when
 * trace files are rewritten, and that a trace being read can be neither selected nor deleted.
 * Traces come from the shared support helpers, and their paths lie in a temporary directory kept
 * for the whole test object.
 */
#include "Constants.h"
#include "ContourTrace.h"
#include "Device.h"
#include "DeviceDataProvider.h"
#include "FileDataProvider.h"
#include "Logger.h"
#include "ProfileTrace.h"
#include "Settings.h"
#include "SimulatedInstrument.h"
#include "TestEnvironment.h"
#include "TraceList.h"
#include "TraceParamsCalculator.h"
#include "TraceListTestSupport.h"
#include "TraceSaver.h"

#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QSignalSpy>
#include <QTreeWidget>

#include <memory>

using namespace TraceListTestSupport;

class TestTraceList : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void additionalTracesAreNamedByTheirParentsChildCount();
    void additionalTraceWithoutMainTraceIsListedAsMainTrace();
    void checkBoxesAnnounceVisibility();
    void hideProfileTracesLeavesContourTracesAlone();
    void traceBeingReadCannotBeSelected();
    void approximationWarningBounds_data();
    void approximationWarningBounds();
    void traceLengthFollowsTheAxisUnit_data();
    void traceLengthFollowsTheAxisUnit();
    void unlistedCutoffLeavesTheFilterUnset();
    void contourTraceKeepsThePreviousPanel();
    void panelLeavesWithItsTrace_data();
    void panelLeavesWithItsTrace();
    void parameterRowsFollowTheDisplayedList();
    void filterOfAnAdditionalTraceRewritesTheWholeFile();
    void removingAMainTraceDeletesItsChildrenFirst();
    void deleteKeyRemovesTheSelectedTraceOnce();
    void removingAnAdditionalTraceRewritesTheMainFile();
    void removingATraceRecalculatesOnlyItsFamily();
    void recordingMainTraceIsNotDeleted();
    void removeAllKeepsTheLoadingTrace();

private:
    std::unique_ptr<TraceList> list;
    QTemporaryDir dir;
};

void TestTraceList::init()
{
    // Settings are one shared instance, so each test starts from the same values before a new list
    // reads them.
    resetSettings();
    list = std::make_unique<TraceList>();
}

void TestTraceList::cleanup()
{
    // Destroys the list so no widget or listed trace carries over into the next test.
    list.reset();
}

void TestTraceList::additionalTracesAreNamedByTheirParentsChildCount()
{
    // The main row is named after the file name without folder or extension: main.txt is listed as
    // main.
    auto *main = profileTrace(4000, dir.filePath("main.txt"));
    list->addMainTrace(main);
    auto *first = additionalTrace(4000);
    auto *second = additionalTrace(4000);
    list->addAdditionalTrace(first, false);
    list->addAdditionalTrace(second, false);
    QTreeWidget *tree = tracesTree(list.get());
    QCOMPARE(tree->topLevelItem(0)->text(0), QStringLiteral("main"));
    // The second child takes its name from its parent's child count, 2.
    QCOMPARE(tree->topLevelItem(0)->child(1)->text(0), QStringLiteral("Доп. трасса 2"));
    // Recorded ones are attached and checked.
    QCOMPARE(main->additionalTraces, (QVector<ProfileTrace *>{first, second}));
    QCOMPARE(tree->topLevelItem(0)->child(1)->checkState(0), Qt::Checked);

    list->removeTrace(first, false);
    auto *third = additionalTrace(4000);
    list->addAdditionalTrace(third, false);
    // With first removed, second keeps its name and third is named by the new count, also two, so
    // both children carry the same name.
    QCOMPARE(tree->topLevelItem(0)->childCount(), 2);
    QCOMPARE(tree->topLevelItem(0)->child(0)->text(0), QStringLiteral("Доп. трасса 2"));
    QCOMPARE(tree->topLevelItem(0)->child(1)->text(0), QStringLiteral("Доп. трасса 2"));

    // One read from a file is attached by the reader and listed unchecked.
    auto *loaded = additionalTrace(4000);
    main->addAdditionalTrace(loaded);
    list->addAdditionalTrace(loaded, true);
    QCOMPARE(tree->topLevelItem(0)->child(2)->checkState(0), Qt::Unchecked);
    // Still one entry, so the list did not append the trace a second time after the reader
    // attached it.
    QCOMPARE(main->additionalTraces.count(loaded), 1);
}

void TestTraceList::additionalTraceWithoutMainTraceIsListedAsMainTrace()
{
    auto *orphan = additionalTrace(4000);
    orphan->setFilePath(dir.filePath("orphan.txt"));
    list->addAdditionalTrace(orphan, false);
    QTreeWidget *tree = tracesTree(list.get());
    // With no main trace before it, the additional trace becomes a top-level row, keeps a null
    // mainTrace and can be selected like a main trace.
    QCOMPARE(tree->topLevelItemCount(), 1);
    QCOMPARE(TraceList::traceIdOfItem(tree->topLevelItem(0)), orphan->id);
    QCOMPARE(orphan->mainTrace, nullptr);
    list->selectTrace(orphan->id);
    QCOMPARE(list->currentTrace, orphan);

    QSignalSpy deleted(list.get(), &TraceList::traceDeleted);
    list->removeTrace(orphan, true);
    // One traceDeleted, as there is no family to remove along with it.
    QCOMPARE(deleted.count(), 1);
    QVERIFY(list->traces.isEmpty());
}

void TestTraceList::checkBoxesAnnounceVisibility()
{
    auto *trace = contourTrace(dir.filePath("c.txt"));
    list->addMainTrace(trace);
    QSignalSpy visible(list.get(), &TraceList::setGraphVisible);
    QCOMPARE(visible.count(), 0); // adding a checked item says nothing
    // Unchecking through the widget, not through a list call, is what emits setGraphVisible.
    tracesTree(list.get())->topLevelItem(0)->setCheckState(0, Qt::Unchecked);
    QCOMPARE(visible.count(), 1);
    QCOMPARE(visible.at(0), (QList<QVariant>{trace->id, false}));
}

void TestTraceList::hideProfileTracesLeavesContourTracesAlone()
{
    auto *contour = contourTrace(dir.filePath("c.txt"));
    list->addMainTrace(contour);
    QSignalSpy visible(list.get(), &TraceList::setGraphVisible);
    list->hideProfileTraces();
    // With only a contour trace listed, nothing is hidden and nothing is emitted.
    QCOMPARE(visible.count(), 0);

    auto *profile = profileTrace(4000, dir.filePath("p.txt"));
    list->addMainTrace(profile);
    auto *extra = additionalTrace(4000);
    list->addAdditionalTrace(extra, false);
    list->hideProfileTraces();
    // The profile trace and its additional trace are hidden in list order; the contour row at the
    // top keeps its check.
    QCOMPARE(visible.count(), 2);
    QCOMPARE(visible.at(0), (QList<QVariant>{profile->id, false}));
    QCOMPARE(visible.at(1), (QList<QVariant>{extra->id, false}));
    QCOMPARE(tracesTree(list.get())->topLevelItem(0)->checkState(0), Qt::Checked);
}

void TestTraceList::traceBeingReadCannotBeSelected()
{
    auto *done = profileTrace(4000, dir.filePath("done.txt"));
    auto *reading = profileTrace(4000, dir.filePath("reading.txt"));
    list->addMainTrace(done);
    list->loadingTrace = reading;
    list->addMainTrace(reading);
    list->selectTrace(done->id);

    QSignalSpy selected(list.get(), &TraceList::setGraphSelected);
    QTreeWidget *tree = tracesTree(list.get());
    list->show();
    // A real click on the second row, the trace being read: nothing is selected, currentTrace is
    // cleared, any setGraphSelected carries false, and the parameter panel is hidden.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {},
                      tree->visualItemRect(tree->topLevelItem(1)).center());
    QVERIFY(tree->selectedItems().isEmpty());
    QCOMPARE(list->currentTrace, nullptr);
    for (const QList<QVariant> &call : qAsConst(selected))
        QVERIFY(!call.at(1).toBool());
    QVERIFY(!list->findChild<QTreeWidget *>("paramsListTreeWidget")->isVisibleTo(list.get()));
}

void TestTraceList::approximationWarningBounds_data()
{
    QTest::addColumn<double>("length");
    QTest::addColumn<bool>("shown");
    // Cut-off 800 µm: shown strictly between 0.4 and 2 cut-offs.
    QTest::newRow("two cut-offs") << 1600.0 << false;
    // 0.4 × 800 = 320 and 2 × 800 = 1600 are the bounds themselves, so neither shows the warning.
    QTest::newRow("0.4 cut-off") << 320.0 << false;
    QTest::newRow("short") << 300.0 << false;
    QTest::newRow("between") << 1000.0 << true;
    QTest::newRow("just under two") << 1599.0 << true;
}

void TestTraceList::approximationWarningBounds()
{
    QFETCH(double, length);
    QFETCH(bool, shown);
    auto *trace = profileTrace(length, dir.filePath("t.txt"));
    trace->filter = 800;
    list->addMainTrace(trace);
    list->selectTrace(trace->id);
    // isVisibleTo the list, since the list itself is never shown in this test.
    QCOMPARE(list->findChild<QLabel *>("approximateCalculationLabel")->isVisibleTo(list.get()), shown);
}

void TestTraceList::traceLengthFollowsTheAxisUnit_data()
{
    QTest::addColumn<int>("unit");
    QTest::addColumn<QString>("text");
    QTest::newRow("mm") << 0 << QStringLiteral("4 мм");
    QTest::newRow("µm") << 1 << QStringLiteral("4000 мкм");
    // A 4000 µm trace in mm, µm and nm; 4,000,000 nm is printed in exponent form.
    QTest::newRow("nm") << 2 << QStringLiteral("4e+06 нм");
}

void TestTraceList::traceLengthFollowsTheAxisUnit()
{
    QFETCH(int, unit);
    QFETCH(QString, text);
    Settings::instance().axis_unit = unit;
    auto *trace = profileTrace(4000, dir.filePath("t.txt"));
    trace->speed = 0.5;
    list->addMainTrace(trace);
    list->selectTrace(trace->id);
    QCOMPARE(list->findChild<QLabel *>("traceLengthValueLabel")->text(), text);
    // Speed stays in mm/s whatever the axis unit.
    QCOMPARE(list->findChild<QLabel *>("speedValueLabel")->text(), QStringLiteral("0.5 мм/с"));
}

void TestTraceList::unlistedCutoffLeavesTheFilterUnset()
{
    auto *trace = profileTrace(4000, dir.filePath("odd.txt"));
    // 700 µm is not among the offered cut-offs: the box shows no entry, and selecting the trace
    // neither recalculates nor writes its file.
    trace->filter = 700;
    list->addMainTrace(trace);
    QSignalSpy recalc(list.get(), &TraceList::recalculateTrace);
    list->selectTrace(trace->id);
    auto *combo = list->findChild<QComboBox *>("filterComboBox");
    QCOMPARE(combo->currentIndex(), -1);
    QCOMPARE(recalc.count(), 0);
    QVERIFY(!QFile::exists(trace->filePath()));

    // A listed cut-off is shown, also without a change.
    trace->filter = 250;
    list->selectTrace(-1);
    list->recalculateAllParams();
    // 250 µm sits at index 3; clearing the selection and recalculating all parameters brings the
    // box there without emitting recalculateTrace.
    QCOMPARE(combo->currentIndex(), 3);
    QCOMPARE(recalc.count(), 0);
}

void TestTraceList::contourTraceKeepsThePreviousPanel()
{
    auto *profile = profileTrace(4000, dir.filePath("p.txt"));
    auto *contour = contourTrace(dir.filePath("c.txt"));
    list->addMainTrace(profile);
    list->addMainTrace(contour);
    list->selectTrace(profile->id);
    QTreeWidget *tree = tracesTree(list.get());
    list->show();
    // Clicking the contour row makes it current while the filter box of the profile panel stays on
    // screen.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {},
                      tree->visualItemRect(tree->topLevelItem(1)).center());
    auto *combo = list->findChild<QComboBox *>("filterComboBox");
    QVERIFY(combo->isVisibleTo(list.get()));
    QCOMPARE(list->currentTrace, contour);

    QSignalSpy recalc(list.get(), &TraceList::recalculateTrace);
    // A choice in that box neither recalculates nor changes the profile trace, which keeps
    // filterCutoffs[1], nor writes its file.
    combo->setCurrentIndex(4);
    QCOMPARE(recalc.count(), 0);
    QCOMPARE(profile->filter, filterCutoffs[1]);
    QVERIFY(!QFile::exists(profile->filePath()));
}

void TestTraceList::panelLeavesWithItsTrace_data()
{
    // The list as "P<mm>" (a profile trace of that length), "C" (a contour trace) and
    // "+<mm>" (an additional trace of the main trace before it); the trace deleted by its
    // position in that list; what the panel then shows ("" for nothing).
    QTest::addColumn<QString>("layout");
    QTest::addColumn<int>("deleted");
    QTest::addColumn<int>("current");
    QTest::addColumn<QString>("panel");
    // With a contour left current the panel is hidden; a profile trace left current shows its
    // length, as in "P4 P5 C" where deleting the 4 mm trace leaves the 5 mm one.
    QTest::newRow("contour below") << "P4 C" << 0 << 1 << "";
    QTest::newRow("contour above") << "C P4" << 1 << 0 << "";
    QTest::newRow("profile below") << "P4 P5 C" << 0 << 1 << "5 мм";
    // Deleting an additional trace makes its main trace current; deleting a main trace takes its
    // additional trace along and leaves the contour.
    QTest::newRow("additional of a main trace") << "P4 +3 C" << 1 << 0 << "4 мм";
    QTest::newRow("main trace with an additional") << "C P4 +3" << 1 << 0 << "";
}

void TestTraceList::panelLeavesWithItsTrace()
{
    QFETCH(QString, layout);
    QFETCH(int, deleted);
    QFETCH(int, current);
    QFETCH(QString, panel);

    QList<AbstractTrace *> made;
    for (const QString &token : layout.split(' ')) {
        const double mm = token.mid(1).toDouble();
        if (token == "C") {
            // The file name carries the position in the layout, so each trace has its own path.
            made << contourTrace(dir.filePath(QString("c%1.txt").arg(made.size())));
            list->addMainTrace(made.last());
        } else if (token.startsWith('P')) {
            made << profileTrace(1000 * mm, dir.filePath(QString("p%1.txt").arg(made.size())));
            list->addMainTrace(made.last());
        } else {
            auto *extra = additionalTrace(1000 * mm);
            made << extra;
            list->addAdditionalTrace(extra, false);
        }
    }
    // Current trace and panel as the user sees them: the panel tells a trace by its length.
    auto *combo = list->findChild<QComboBox *>("filterComboBox");
    auto *length = list->findChild<QLabel *>("traceLengthValueLabel");
    // The panel counts as shown only while the filter box is visible; its text is then the length
    // label.
    auto shownPanel = [&] { return combo->isVisibleTo(list.get()) ? length->text() : QString(); };

    QTreeWidget *tree = tracesTree(list.get());
    list->resize(500, 300);
    list->show();
    // The clicks are real mouse events, so the window must be exposed and every row expanded to
    // have a visual rect.
    QVERIFY(QTest::qWaitForWindowExposed(list.get()));
    tree->expandAll();
    auto itemOf = [&](AbstractTrace *trace) {
        QList<QTreeWidgetItem *> all;
        for (int i = 0; i < tree->topLevelItemCount(); ++i) {
            all << tree->topLevelItem(i);
            for (int c = 0; c < tree->topLevelItem(i)->childCount(); ++c)
                all << tree->topLevelItem(i)->child(c);
        }
        for (QTreeWidgetItem *item : all) {
            if (TraceList::traceIdOfItem(item) == trace->id)
                return item;
        }
        // Null when no row carries the trace's id; the cast gives the lambda one return type.
        return static_cast<QTreeWidgetItem *>(nullptr);
    };
    auto click = [&](AbstractTrace *trace, Qt::MouseButton button) {
        const QPoint at = tree->visualItemRect(itemOf(trace)).center();
        if (button == Qt::LeftButton)
            QTest::mouseClick(tree->viewport(), button, {}, at);
        else // through the window, which turns a right press into the context menu
            QTest::mouseClick(list->windowHandle(), button, {}, tree->viewport()->mapTo(list.get(), at));
    };

    click(made.at(deleted), Qt::LeftButton);
    QCOMPARE(list->currentTrace, made.at(deleted));
    // traceLength in µm over 1000, printed with the C locale: a 4000 µm trace shows "4 мм".
    QCOMPARE(shownPanel(), QLocale::c().toString(made.at(deleted)->traceLength() / 1000) + " мм");

    // "Удалить трассу" from the menu of the trace to delete, clicked in the menu.
    AbstractTrace *doomed = made.at(deleted);
    // The id is copied now, as doomed may not be read once its trace is deleted.
    const int doomedId = doomed->id;
    QSignalSpy gone(list.get(), &TraceList::traceDeleted);
    bool chosen = false;
    // Once a popup is active, the answer clicks the delete entry at its geometry, as a user would,
    // or closes a menu without it, leaving chosen false.
    QPointer<QTimer> wait = ModalAnswer::whenShown([] { return QApplication::activePopupWidget(); },
        [&chosen](QWidget *popup) {
            auto *menu = qobject_cast<QMenu *>(popup);
            for (QAction *action : menu->actions()) {
                if (action->text() == QStringLiteral("Удалить трассу")) {
                    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
                    chosen = true;
                    return;
                }
            }
            menu->close();
        });
    click(doomed, Qt::RightButton);
    // QPointer turns null if the timer is already gone, and deleting null does nothing.
    delete wait;
    QVERIFY(chosen);
    QVERIFY(!list->traces.contains(doomedId));
    QVERIFY(!gone.isEmpty());

    // current < 0 would stand for no current trace; every row here names one.
    AbstractTrace *now = current < 0 ? nullptr : made.at(current);
    QCOMPARE(list->currentTrace, now);
    QCOMPARE(shownPanel(), panel);
    // Clicking the trace that is now current leaves it so.
    if (now) {
        click(now, Qt::LeftButton);
        QCOMPARE(list->currentTrace, now);
        QCOMPARE(shownPanel(), panel);
    }
}

void TestTraceList::parameterRowsFollowTheDisplayedList()
{
    Settings::Preferences &prefs = Settings::instance().preferences;
    prefs.enabled_params_count = 3;
    prefs.enabled_params = {{0, "Rz"}, {1, "Ra"}}; // entry 2 missing
    auto *trace = profileTrace(8000, dir.filePath("t.txt"));
    trace->filter = 800;
    list->addMainTrace(trace);
    // Parameters are calculated before selection so the panel has values to show.
    list->recalculateAllParams();
    list->selectTrace(trace->id);
    QTreeWidget *params = list->findChild<QTreeWidget *>("paramsListTreeWidget");
    // Rows follow enabled_params_count, not the entries: three rows, the last one blank in name
    // and unit.
    QCOMPARE(params->topLevelItemCount(), 3);
    QCOMPARE(params->topLevelItem(0)->text(0), QStringLiteral("Rz"));
    QCOMPARE(params->topLevelItem(1)->text(0), QStringLiteral("Ra"));
    // The value column comes from the trace's paramValues, and Ra is shown in мкм.
    QCOMPARE(params->topLevelItem(1)->text(1), trace->paramValues.value("Ra"));
    QVERIFY(!params->topLevelItem(1)->text(1).isEmpty());
    QCOMPARE(params->topLevelItem(1)->text(2), QStringLiteral("мкм"));
    QCOMPARE(params->topLevelItem(2)->text(0), QString());
    QCOMPARE(params->topLevelItem(2)->text(2), QString());
}

void TestTraceList::filterOfAnAdditionalTraceRewritesTheWholeFile()
{
    const QString path = dir.filePath("three.txt");
    auto *main = profileTrace(4000, path);
    list->addMainTrace(main);
    auto *first = additionalTrace(4000);
    auto *second = additionalTrace(4000);
    list->addAdditionalTrace(first, false);
    list->addAdditionalTrace(second, false);
    // The file holds the main trace with both additional traces before any cut-off changes.
    QVERIFY(TraceSaver().save(LOCAL_FORMAT, path, main));

    list->selectTrace(first->id);
    QSignalSpy recalc(list.get(), &TraceList::recalculateTrace);
    list->findChild<QComboBox *>("filterComboBox")->setCurrentIndex(4); // "0.08 мм"
    // A new cut-off on an additional trace recalculates once and rewrites the whole file: read
    // back, it has both additional traces, the first at 80 µm, the rest and the raw data
    // unchanged.
    QCOMPARE(recalc.count(), 1);
    QCOMPARE(first->filter, 80.0);

    std::unique_ptr<ProfileTrace> back(readProfileFile(path));
    QVERIFY(back);
    QCOMPARE(back->additionalTraces.size(), 2);
    QCOMPARE(back->filter, main->filter);
    QCOMPARE(back->additionalTraces.at(0)->filter, 80.0);
    QCOMPARE(back->additionalTraces.at(1)->filter, second->filter);
    QCOMPARE(back->rawDataSnapshot(), main->rawDataSnapshot());
}

void TestTraceList::removingAMainTraceDeletesItsChildrenFirst()
{
    auto *main = profileTrace(4000, dir.filePath("m.txt"));
    // A fixed id makes the log line checkable and puts the main trace last in the expected order.
    main->id = 4;
    list->addMainTrace(main);
    auto *first = additionalTrace(4000);
    auto *second = additionalTrace(4000);
    list->addAdditionalTrace(first, false);
    list->addAdditionalTrace(second, false);
    const QList<int> expected{first->id, second->id, 4};
    // With an additional trace current, removing the main trace also clears currentTrace.
    list->selectTrace(second->id);

    QSignalSpy deleted(list.get(), &TraceList::traceDeleted);
    list->removeTrace(main, true);
    QList<int> ids;
    for (const QList<QVariant> &call : qAsConst(deleted))
        ids << call.at(0).toInt();
    QCOMPARE(ids, expected);
    QVERIFY(list->traces.isEmpty());
    QCOMPARE(list->currentTrace, nullptr);
    QCOMPARE(tracesTree(list.get())->topLevelItemCount(), 0);
    // Trace files stay where they are; none was written.
    QVERIFY(!QFile::exists(dir.filePath("m.txt")));
    // The log counts ids from one: id 4 is logged as ID 5.
    QVERIFY(logText().contains("Remove main trace with ID 5"));
}

void TestTraceList::deleteKeyRemovesTheSelectedTraceOnce()
{
    auto *a = contourTrace(dir.filePath("a.txt"));
    auto *b = contourTrace(dir.filePath("b.txt"));
    list->addMainTrace(a);
    list->addMainTrace(b);
    list->show();
    list->activateWindow();
    // Key presses go to the active window, so the test waits until the list is active.
    QVERIFY(QTest::qWaitForWindowActive(list.get()));
    QSignalSpy deleted(list.get(), &TraceList::traceDeleted);

    list->selectTrace(b->id);
    QTest::keyClick(list->windowHandle(), Qt::Key_Delete);
    QCOMPARE(deleted.count(), 1);
    QCOMPARE(list->traces.keys(), QList<int>{a->id});

    list->selectTrace(a->id);
    QTest::keyClick(list->windowHandle(), Qt::Key_Delete);
    QCOMPARE(deleted.count(), 2);
    // A third Delete with nothing left deletes nothing; processEvents lets any queued removal run
    // before the count is checked.
    QTest::keyClick(list->windowHandle(), Qt::Key_Delete);
    QCoreApplication::processEvents();
    QCOMPARE(deleted.count(), 2);
    QVERIFY(list->traces.isEmpty());
}

void TestTraceList::removingAnAdditionalTraceRewritesTheMainFile()
{
    const QString path = dir.filePath("pair.txt");
    auto *main = profileTrace(4000, path);
    list->addMainTrace(main);
    auto *extra = additionalTrace(4000);
    list->addAdditionalTrace(extra, false);
    const int extraId = extra->id;
    QSignalSpy deleted(list.get(), &TraceList::traceDeleted);
    list->removeTrace(extra, true);
    QCOMPARE(deleted.count(), 1);
    QCOMPARE(deleted.at(0).at(0).toInt(), extraId);
    QVERIFY(main->additionalTraces.isEmpty());
    // Read back, the main file has no additional trace, so it was rewritten when the additional
    // trace left.
    std::unique_ptr<ProfileTrace> back(readProfileFile(path));
    QVERIFY(back);
    QCOMPARE(back->additionalTraces.size(), 0);
    QVERIFY(logText().contains("Remove additional trace with ID " + QString::number(extraId + 1)));
}

void TestTraceList::removingATraceRecalculatesOnlyItsFamily()
{
    // Two families: a main trace with two additional traces, and a lone main trace.
    auto *main = profileTrace(4000, dir.filePath("family.txt"));
    list->addMainTrace(main);
    auto *first = additionalTrace(4000);
    list->addAdditionalTrace(first, false);
    auto *second = additionalTrace(3000);
    list->addAdditionalTrace(second, false);
    auto *lone = profileTrace(5000, dir.filePath("lone.txt"));
    list->addMainTrace(lone);
    list->recalculateAllParams();
    // Four calculations for the four listed traces: main, its two additional traces and lone.
    QCOMPARE(list->paramsRecalculations, 4);
    const QMap<QString, QString> loneValues = lone->paramValues;
    // Ra of the main trace holds a ± here, with its two additional traces attached.
    QVERIFY(main->paramValues.value("Ra").contains(QStringLiteral("±")));

    // The main trace and its remaining additional trace, nothing else; the values as a
    // fresh calculation of what is left gives them.
    list->removeTrace(first, true);
    // Two more, for main and second; lone is not recalculated and keeps its values.
    QCOMPARE(list->paramsRecalculations, 4 + 2);
    // A clone with every profile cache cleared, calculated from scratch, is the reference the
    // recalculated main trace must equal.
    std::unique_ptr<ProfileTrace> fresh(static_cast<ProfileTrace *>(main->clone()));
    fresh->clearProfileCache();
    for (ProfileTrace *additional : qAsConst(fresh->additionalTraces))
        additional->clearProfileCache();
    TraceParamsCalculator().calculateAllParams(fresh.get());
    QCOMPARE(main->paramValues, fresh->paramValues);
    QCOMPARE(lone->paramValues, loneValues);

    // A main trace leaves nobody's values changed.
    list->removeTrace(lone, true);
    // Removing a trace with no family adds no calculation: the count stays at 6.
    QCOMPARE(list->paramsRecalculations, 6);
}

void TestTraceList::recordingMainTraceIsNotDeleted()
{
    const QString path = dir.filePath("main.txt");
    auto *main = profileTrace(4000, path);
    list->addMainTrace(main);
    auto *sibling = additionalTrace(4000);
    list->addAdditionalTrace(sibling, false);
    QVERIFY(TraceSaver().save(LOCAL_FORMAT, path, main));
    // The saved bytes are kept to show later that nothing rewrote the file during the recording.
    const QByteArray before = TestEnvironment::readFile(path);

    // The recording of a further additional trace, handed over as the instrument panel does.
    QuietDevice rig;
    QVERIFY(rig.opened);
    rig.device->startTrace();
    auto *recorded = new ProfileTrace;
    recorded->setType(ADDITIONAL_TRACE);
    DeviceDataProvider provider(rig.device.get());
    // On dataReadStarted the recorded trace is marked as loading and listed as an additional trace
    // of main; dataReadFinished clears the mark.
    connect(&provider, &DataProvider::dataReadStarted, list.get(), [&] {
        list->loadingTrace = recorded;
        list->addAdditionalTrace(recorded, false);
    });
    bool finished = false;
    connect(&provider, &DataProvider::dataReadFinished, list.get(), [&] {
        list->loadingTrace = nullptr;
        finished = true;
    });
    provider.readData(recorded);
    // Waits for the read to start, then feeds one point so the recording is under way.
    QVERIFY(QTest::qWaitFor([&] { return list->loadingTrace == recorded; }, 3000));
    emit rig.device->profiloDataReceived(ProfilePoint{0, 1}, 1);

    list->show();
    list->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(list.get()));
    QSignalSpy deleted(list.get(), &TraceList::traceDeleted);
    // Delete on main and on its finished sibling removes nothing while the family's recording
    // loads: no traceDeleted, all three traces kept.
    for (AbstractTrace *target : {static_cast<AbstractTrace *>(main), static_cast<AbstractTrace *>(sibling)}) {
        list->selectTrace(target->id);
        QCOMPARE(list->currentTrace, target);
        QTest::keyClick(list->windowHandle(), Qt::Key_Delete);
        QCoreApplication::processEvents();
    }
    QCOMPARE(deleted.count(), 0);
    QCOMPARE(list->traces.size(), 3);
    // The console and the cut-off leave the file alone as well.
    list->setCurrentConsoleForAllTraces();
    list->selectTrace(main->id);
    list->findChild<QComboBox *>("filterComboBox")->setCurrentIndex(4);
    QCOMPARE(TestEnvironment::readFile(path), before);

    emit rig.device->profiloDataReceived(ProfilePoint{1, 2}, 1);
    // Stopping the trace ends the read; once loadingTrace is cleared, one Delete on main removes
    // main and both additional traces, three traceDeleted in all.
    rig.device->stopTrace();
    QVERIFY(QTest::qWaitFor([&] { return finished; }, 5000));
    list->selectTrace(main->id);
    QTest::keyClick(list->windowHandle(), Qt::Key_Delete);
    QCOMPARE(deleted.count(), 3);
    QVERIFY(list->traces.isEmpty());
}

void TestTraceList::removeAllKeepsTheLoadingTrace()
{
    auto *a = contourTrace(dir.filePath("a.txt"));
    auto *b = contourTrace(dir.filePath("b.txt"));
    auto *c = contourTrace(dir.filePath("c.txt"));
    list->addMainTrace(a);
    list->addMainTrace(b);
    list->addMainTrace(c);
    // b is marked as loading, so a and c are removed while b stays listed and still loading.
    list->loadingTrace = b;
    list->removeAllTracesExceptLoading();
    QCOMPARE(list->traces.keys(), QList<int>{b->id});
    QCOMPARE(list->loadingTrace, b);
}

ARDENTIX_TEST_MAIN(TestTraceList)
#include "tst_tracelist.moc"
