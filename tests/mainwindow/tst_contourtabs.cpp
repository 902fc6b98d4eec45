// Contour tabs as the main window opens them from the profile window's measure request.
#include "AdaptiveCurve.h"
#include "ContourAnalysisWidget.h"
#include "ContourTrace.h"
#include "MainWindow.h"
#include "ProfileAnalysisWidget.h"
#include "Settings.h"
#include "TestEnvironment.h"

#include <QTabWidget>

#include <memory>

class TestContourTabs : public QObject
{
    Q_OBJECT

private slots:
    void measureRequestOpensNumberedTabsOnCopies();
    void settingsChangeRedrawsEveryContourTab();
};

namespace {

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
    emit window.profileAnalysisWidget()->readyForMeasurement({trace.get()});
    QCOMPARE(tabs->count(), 2);
    QCOMPARE(tabs->tabText(1), QStringLiteral("ИЗМЕРЕНИЯ #1"));
    QCOMPARE(tabs->currentIndex(), 1);
    auto *contour = qobject_cast<ContourAnalysisWidget *>(tabs->widget(1));
    QVERIFY(contour);
    QVERIFY(!contour->calibrationMode);
    QCOMPARE(contour->traceCopies().size(), 1);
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
    Settings::instance().axis_unit = 1;
    emit window.settingsChanged();
    for (int i : {1, 2}) {
        auto *contour = qobject_cast<ContourAnalysisWidget *>(tabs->widget(i));
        QCOMPARE(contour->displayUnitText(), QStringLiteral(" мкм"));
        const auto last = contour->traceCurves().first()->data()->constEnd() - 1;
        QCOMPARE(last->key, 2000.0);
        QCOMPARE(last->value, 400.0);
    }
}

ARDENTIX_TEST_MAIN(TestContourTabs)
#include "tst_contourtabs.moc"
