// Contour tabs as the main window opens them from the profile window's measure request.
#include "AdaptiveCurve.h"
#include "ContourAnalysisWidget.h"
#include "ContourTrace.h"
#include "MainWindow.h"
#include "ProfileAnalysisWidget.h"
#include "Settings.h"
#include "TestEnvironment.h"

#include <QTabWidget>
#include <QToolBar>

#include <memory>

// Each slot builds its own MainWindow after setting the Settings singleton fields it depends on; a
// value set in one slot stays in the singleton for the slots after it.
class TestContourTabs : public QObject
{
    Q_OBJECT

private slots:
    void measureRequestOpensNumberedTabsOnCopies();
    void settingsChangeRedrawsEveryContourTab();
    void contourTabFitsASmallScreen_data();
    void contourTabFitsASmallScreen();
};

namespace {

// Builds a three-point contour trace with its post-processors cleared; raw x runs 0, 1000, 2000
// and z runs 50, 250, 450. recalculate() is called so computed data exists before any tab copies
// the trace.
std::unique_ptr<ContourTrace> straightTrace()
{
    auto trace = std::make_unique<ContourTrace>(CONTOUR);
    trace->clearPostProcessors();
    trace->setRawData({{0, 1000, 2000}, {50, 250, 450}});
    trace->recalculate();
    return trace;
}

} // namespace

void TestContourTabs::measureRequestOpensNumberedTabsOnCopies()
{
    Settings::instance().device_type = PROFILE;
    MainWindow window;
    auto *tabs = window.findChild<QTabWidget *>(QStringLiteral("tabWidget"));
    auto trace = straightTrace();
    // The signal carries a list of trace pointers, and the window answers by adding a contour tab
    // after the profile tab and switching to it.
    emit window.profileAnalysisWidget()->readyForMeasurement({trace.get()});
    QCOMPARE(tabs->count(), 2);
    QCOMPARE(tabs->tabText(1), QStringLiteral("ИЗМЕРЕНИЯ #1"));
    QCOMPARE(tabs->currentIndex(), 1);
    auto *contour = qobject_cast<ContourAnalysisWidget *>(tabs->widget(1));
    QVERIFY(contour);
    QVERIFY(!contour->calibrationMode);
    QCOMPARE(contour->traceCopies().size(), 1);
    // The tab is expected to work on its own copy of the trace, not on the one this slot owns.
    QVERIFY(contour->traceCopies().first() != trace.get());

    emit window.profileAnalysisWidget()->readyForMeasurement({trace.get()});
    QCOMPARE(tabs->tabText(2), QStringLiteral("ИЗМЕРЕНИЯ #2"));
    // Numbers follow the count: after a close the next tab takes it again.
    emit tabs->tabCloseRequested(1);
    emit window.profileAnalysisWidget()->readyForMeasurement({trace.get()});
    QCOMPARE(tabs->tabText(2), QStringLiteral("ИЗМЕРЕНИЯ #2"));
}

void TestContourTabs::settingsChangeRedrawsEveryContourTab()
{
    Settings::instance().axis_unit = 0;
    MainWindow window;
    auto *tabs = window.findChild<QTabWidget *>(QStringLiteral("tabWidget"));
    auto trace = straightTrace();
    emit window.profileAnalysisWidget()->readyForMeasurement({trace.get()});
    emit window.profileAnalysisWidget()->readyForMeasurement({trace.get()});
    // Only the singleton changes here; the tabs learn of the change through the window's
    // settingsChanged signal, and every tab, not just the current one, must redraw.
    Settings::instance().axis_unit = 1;
    emit window.settingsChanged();
    for (int i : {1, 2}) {
        auto *contour = qobject_cast<ContourAnalysisWidget *>(tabs->widget(i));
        QCOMPARE(contour->displayUnitText(), QStringLiteral(" мкм"));
        // constEnd() - 1 is the last plotted point of the first curve; the raw table ended at
        // (2000, 450), and after the unit change the point is expected at (2000, 400).
        const auto last = contour->traceCurves().first()->data()->constEnd() - 1;
        QCOMPARE(last->key, 2000.0);
        QCOMPARE(last->value, 400.0);
    }
}

void TestContourTabs::contourTabFitsASmallScreen_data()
{
    // Each row sets the device type before the window is built, and that type decides the profile
    // tab's panel.
    QTest::addColumn<int>("deviceType");
    // The contour instrument's panel on the profile tab is the tallest.
    QTest::newRow("contour instrument") << int(CONTOUR);
    QTest::newRow("profilometer") << int(PROFILE);
}

void TestContourTabs::contourTabFitsASmallScreen()
{
    QFETCH(int, deviceType);
    Settings::instance().device_type = deviceType;
    // The window must keep exactly this 1138 by 700 size after the contour tab opens.
    const QRect screen(0, 0, 1138, 700);
    MainWindow window;
    window.setGeometry(screen);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto trace = straightTrace();
    emit window.profileAnalysisWidget()->readyForMeasurement({trace.get()});
    auto *tabs = window.findChild<QTabWidget *>(QStringLiteral("tabWidget"));
    auto *contour = qobject_cast<ContourAnalysisWidget *>(tabs->currentWidget());
    QVERIFY(contour);
    QApplication::processEvents(); // the layouts of the new tab
    QCOMPARE(window.size(), screen.size());

    auto *plot = contour->findChild<QCustomPlot *>(QStringLiteral("plot"));
    // Replotting first lays out the axis rect, so its geometry is current before it is mapped into
    // window coordinates.
    plot->replot();
    QCPAxisRect *axes = plot->axisRect();
    // The axis rect with the x tick labels under it, where the window shows it.
    const QRect drawn(plot->mapTo(&window, axes->rect().topLeft()),
                      plot->mapTo(&window, QPoint(axes->rect().right(), axes->outerRect().bottom())));
    // On failure the message prints the drawn rectangle as x,y followed by width x height.
    QVERIFY2(QRect(QPoint(0, 0), window.size()).contains(drawn),
             qPrintable(QStringLiteral("%1,%2 %3x%4").arg(drawn.x()).arg(drawn.y()).arg(drawn.width()).arg(drawn.height())));
    // The bottom-right corner must also lie inside the tab widget, not only inside the window.
    QVERIFY(tabs->rect().contains(tabs->mapFrom(&window, drawn.bottomRight())));
    // Nor is it squeezed: the tool bar's ten groups and the plot keep their room.
    QVERIFY(axes->rect().height() > 300);
    auto *toolBar = contour->findChild<QToolBar *>(QStringLiteral("toolBar"));
    // Separators are skipped; every other action must have a visible widget in the bar.
    for (QAction *action : toolBar->actions()) {
        if (!action->isSeparator())
            QVERIFY2(toolBar->widgetForAction(action)->isVisible(), qPrintable(action->objectName()));
    }
}

ARDENTIX_TEST_MAIN(TestContourTabs)
#include "tst_contourtabs.moc"
