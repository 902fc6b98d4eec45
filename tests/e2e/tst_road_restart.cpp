// A recording on the contour instrument stopped and started again at once: both traces are
// kept, listed and saved, and the panel stays locked while the instrument records.
#include "RoadSupport.h"
#include "TestEnvironment.h"

#include <QMap>

class TestRoadRestart : public QObject
{
    Q_OBJECT

private slots:
    void stopThenStartKeepsBothRecordings();
};

void TestRoadRestart::stopThenStartKeepsBothRecordings()
{
    Road road(SimulatedInstrument::ContourInstrument);
    road.sim.setIdleWithoutPoints();
    // Long enough to be stopped while it plays.
    road.sim.setContourTrace(SimulatedInstrument::rampContourTrace(2000, 2));
    QVERIFY(road.start(CONTOUR));

    // Points each recording received, and whether the panel ever let go of one.
    Device &device = road.panel()->device;
    QMap<int, int> received;
    bool unlockedWhileRecording = false;
    connect(&device, &Device::contourDataReceived, this, [&] {
        if (!device.isTracing())
            return;
        ++received[device.recordingNumber()];
        unlockedWhileRecording = unlockedWhileRecording || !road.panel()->isTracing()
                              || road.button("startTraceButton")->isEnabled();
    });
    int started = 0;
    connect(road.panel(), &DeviceControlWidget::newTrace, this, [&] { ++started; });

    QTest::mouseClick(road.button("startTraceButton"), Qt::LeftButton);
    QVERIFY(road.sim.waitForCommand("CS"));
    QTRY_VERIFY_WITH_TIMEOUT(received.value(device.recordingNumber()) >= 20, 10000);
    const int first = device.recordingNumber();
    road.sim.setContourTrace(SimulatedInstrument::rampContourTrace(300, 2));
    QTest::mouseClick(road.button("stopTraceButton"), Qt::LeftButton);
    QTest::mouseClick(road.button("startTraceButton"), Qt::LeftButton);

    QTRY_VERIFY_WITH_TIMEOUT(started == 2 && device.recordingNumber() == first + 1 && !device.isTracing()
                                 && !road.profile()->isReadingRunning() && !road.profile()->reading
                                 && !road.panel()->isTracing(),
                             20000);
    const QList<AbstractTrace *> traces = road.profile()->traces();
    for (AbstractTrace *trace : traces)
        road.savedFiles << trace->filePath();
    QCOMPARE(traces.size(), 2);
    QCOMPARE(traces.at(0)->rawDataSnapshot()[0].size(), received.value(first));
    QCOMPARE(traces.at(1)->rawDataSnapshot()[0].size(), 300);
    QCOMPARE(received.value(first + 1), 300);
    for (AbstractTrace *trace : traces)
        QVERIFY2(QFileInfo::exists(trace->filePath()), qPrintable(trace->filePath()));
    QVERIFY(!unlockedWhileRecording);
    QVERIFY(road.button("startTraceButton")->isEnabled());
}

ARDENTIX_TEST_MAIN(TestRoadRestart)
#include "tst_road_restart.moc"
