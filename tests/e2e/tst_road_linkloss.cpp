// The contour instrument drops off the link in the middle of a recording: every point
// received is kept, post-processed and saved; the port search finds the instrument again
// and the next recording works.
#include "RoadSupport.h"
#include "TestEnvironment.h"

#include <QStatusBar>

namespace {

constexpr int count = 600;

} // namespace

class TestRoadLinkLoss : public QObject
{
    Q_OBJECT

private slots:
    void droppedRecordingIsKeptAndTheNextOneWorks();
};

void TestRoadLinkLoss::droppedRecordingIsKeptAndTheNextOneWorks()
{
    Road road(SimulatedInstrument::ContourInstrument);
    road.sim.setIdleWithoutPoints();
    road.sim.setContourTrace(SimulatedInstrument::rampContourTrace(count, 1));
    QVERIFY(road.start(CONTOUR));

    // The instrument is unplugged once the program has received 100 points of the trace.
    Device &device = road.panel()->device;
    int received = 0;
    QMetaObject::Connection counting = connect(&device, &Device::contourDataReceived, this, [&] {
        if (!device.isTracing())
            return;
        if (++received == 100)
            QTimer::singleShot(0, &road.sim, &SimulatedInstrument::dropLink);
    });
    QVERIFY(road.record("startTraceButton"));
    disconnect(counting);
    QVERIFY(!road.sim.isOpen());
    QVERIFY(received >= 100 && received < count);
    QVERIFY(!road.panel()->isEnabled());

    // Every point received kept, in order, post-processed, listed and saved.
    QCOMPARE(road.profile()->traces().size(), 1);
    AbstractTrace *trace = road.profile()->traces().first();
    const TData raw = trace->rawDataSnapshot();
    QCOMPARE(raw[0].size(), received);
    for (int i = 0; i < received; ++i)
        QCOMPARE(raw[0][i], 100.0 * i);
    // Post-processed: the probe-tip steps may drop a point or two at the ends.
    const TData processed = trace->dataSnapshot();
    QVERIFY2(processed[0].size() <= received && processed[0].size() >= received - 4,
             qPrintable(QString::number(processed[0].size())));
    QVERIFY(processed[0].first() >= raw[0].first() && processed[0].last() <= raw[0].last());
    const QFileInfo file(trace->filePath());
    QCOMPARE(file.absolutePath(), QFileInfo(Road::defaultFolder()).absoluteFilePath());
    const QByteArray saved = TestEnvironment::readFile(file.filePath());
    QVERIFY(saved.startsWith("trace_type:CONTOUR"));
    QVERIFY(saved.contains(QByteArray("point_count:") + QByteArray::number(received)));

    // Plugged in again: found, identified, and the next recording is whole.
    QVERIFY(road.sim.open());
    QVERIFY(road.waitIdentified(CONTOUR, 2));
    QVERIFY(road.record("startTraceButton"));
    QCOMPARE(road.profile()->traces().size(), 2);
    AbstractTrace *next = road.profile()->traces().last();
    QVERIFY(next != trace);
    QCOMPARE(next->rawDataSnapshot()[0].size(), count);
    QVERIFY(QFileInfo::exists(next->filePath()));
    QVERIFY(road.button("startTraceButton")->isEnabled());
    QVERIFY(road.window->menuBar()->isEnabled());
}

ARDENTIX_TEST_MAIN(TestRoadLinkLoss)
#include "tst_road_linkloss.moc"
