// The trace list in sensor-test mode: the sensor test panel takes the tree's place and
// grades the traces the list is handed.
#include "TestSensorWidget.h"
#include "TraceListTestSupport.h"

#include <QPushButton>
#include <QTemporaryDir>

#include <cmath>
#include <memory>

using namespace TraceListTestSupport;

namespace {

// A profilometer trace whose Ra is near 1.08 µm (a sine of wavelength 40 µm).
ProfileTrace *roughTrace(double amplitude, const QString &path = QString())
{
    auto *trace = new ProfileTrace;
    trace->setFilePath(path);
    // The filter field is set before setRawData, so the trace carries it when the raw data goes
    // in.
    trace->filter = 250;
    TData raw(2);
    // The loop runs from 0 to 1750 µm in 0.5 µm steps, which gives 3501 points.
    for (double x = 0; x <= 1750; x += 0.5) {
        raw[0].append(x);
        raw[1].append(amplitude * std::sin(x * 2 * M_PI / 40));
    }
    trace->setRawData(raw);
    return trace;
}

QTreeWidget *gradeTable(TraceList *list)
{
    // This looks the grading table up by object name, so it returns null if the widget is renamed.
    return list->findChild<QTreeWidget *>(QStringLiteral("raStandardTreeWidget"));
}

QString measured(TraceList *list, int row)
{
    // Column 1 of a row holds the measured value as text, with a dash while the row is ungraded.
    // Nothing is null-checked here, so a missing table or row crashes the test instead of failing
    // it.
    return gradeTable(list)->topLevelItem(row)->text(1);
}

} // namespace

class TestTraceListSensorTest : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        resetSettings();
        // Sensor number 7 is stored before the list is built, and it only shows once sensor-test
        // mode is switched on.
        Settings::instance().sensor_number = 7;
        list.reset(new TraceList);
        list->show();
    }
    void cleanup() { list.reset(); }

    void thePanelTakesTheTreesPlaceInSensorTestMode()
    {
        auto *panel = list->findChild<TestSensorWidget *>(QStringLiteral("testSensorWidget"));
        QVERIFY(panel);
        QVERIFY(!panel->isVisible());
        QVERIFY(tracesTree(list.get())->isVisible());
        // Outside sensor-test mode, sensorNumber reports -1 and nextSensorNumber leaves the stored
        // number at 7.
        QCOMPARE(list->sensorNumber(), -1);
        list->nextSensorNumber();
        QCOMPARE(Settings::instance().sensor_number, 7);

        Settings::instance().test_sensor_mode = true;
        list->onSettingsChanged();
        QVERIFY(panel->isVisible());
        QVERIFY(!tracesTree(list.get())->isVisible());
        QCOMPARE(list->sensorNumber(), 7);
        list->nextSensorNumber();
        QCOMPARE(list->sensorNumber(), 8);
        // A freshly constructed Settings also sees 8, so nextSensorNumber stores the new number
        // and does not just count it inside the list.
        QCOMPARE(Settings().sensor_number, 8);

        Settings::instance().test_sensor_mode = false;
        list->onSettingsChanged();
        QVERIFY(!panel->isVisible());
        QVERIFY(tracesTree(list.get())->isVisible());
    }

    void finishedAndCurrentTracesAreGraded()
    {
        Settings::instance().test_sensor_mode = true;
        list->onSettingsChanged();
        // Row 1 shows a dash before any trace has been measured.
        QCOMPARE(measured(list.get(), 1), QStringLiteral("—"));

        // A trace and its additional trace, both near Ra 1.08: the mean falls to row 2.
        QTemporaryDir dir;
        ProfileTrace *main = roughTrace(1.86, dir.filePath("a.txt"));
        list->addMainTrace(main);
        list->addAdditionalTrace(roughTrace(1.88), false);
        // Only this call grades anything: adding the main and additional traces alone fills no
        // row.
        list->addTestSensorMeasurement(main);
        QVERIFY(!measured(list.get(), 1).startsWith(QStringLiteral("—")));
        QVERIFY2(std::abs(measured(list.get(), 1).toDouble() - 1.08) < 0.03, qPrintable(measured(list.get(), 1)));
        // One measurement fills only the row for its grade, so row 5 stays ungraded.
        QCOMPARE(measured(list.get(), 5), QStringLiteral("—"));
        // The report carries the measured value as the table shows it, and the sensor number as
        // text.
        const QMap<QString, QString> report = list->testSensorReportData();
        QVERIFY(report.value(QStringLiteral("measured_values")).contains(measured(list.get(), 1)));
        QCOMPARE(report.value(QStringLiteral("sensor_number")), QStringLiteral("7"));

        // A recalculation grades the current trace first.
        list->findChild<QPushButton *>(QStringLiteral("resetButton"))->click();
        QCOMPARE(measured(list.get(), 1), QStringLiteral("—"));
        // The trace is selected first so that recalculateAllParams has a current trace to grade
        // after the reset cleared the rows.
        list->selectTrace(main->id);
        list->recalculateAllParams();
        QVERIFY(std::abs(measured(list.get(), 1).toDouble() - 1.08) < 0.03);
    }

private:
    // init builds a fresh list for each test function and cleanup destroys it, so no grades or
    // mode carry over between tests.
    std::unique_ptr<TraceList> list;
};

ARDENTIX_TEST_MAIN(TestTraceListSensorTest)
#include "tst_tracelistsensortest.moc"
