/*
 * Drives DeviceDataProvider against a QuietDevice whose signals the tests emit by hand. A
 * RecordingWindow counts the provider's started, batch, reset and finished notifications and the
 * runs of its post-processing chain. Each test starts tracing, builds a trace and a provider, and
 * calls readData. It then emits contour or profile points, resets and stops, and checks which
 * points land in the trace, how they are grouped into batch announcements and when the read ends.
 * The read ends once the device stops tracing, or at once if it never traced; deleting the
 * provider ends the wait without finishing the trace.
 */
#include "ContourTrace.h"
#include "Device.h"
#include "DeviceDataProvider.h"
#include "ProfileTrace.h"
#include "QuietDevice.h"
#include "RecordingWindow.h"
#include "Settings.h"
#include "SimulatedInstrument.h"
#include "TestEnvironment.h"

#include <QSignalSpy>

#include <atomic>
#include <memory>

namespace {

using Batch = RecordingWindow::Batch;
using Window = RecordingWindow;

// Builds one contour packet. batch is its batch notification size, 8 unless given, and the
// provider groups its batch announcements by it.
ContourData contour(int x, int consoleHeight, int probeHeight, int batch = 8)
{
    ContourData data;
    data.x = x;
    data.consoleHeight = consoleHeight;
    data.probeHeight = probeHeight;
    data.batchNotificationSize = batch;
    return data;
}

ProfilePoint profilePoint(double x, double y)
{
    ProfilePoint p;
    p.x = x;
    p.y = y;
    return p;
}

} // namespace

class TestDeviceDataProvider : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void contourPointsAreAppendedAndAnnouncedInBatches();
    void profilometerBatchesCountAgainAfterReset();
    void takesOnlyThePointsOfItsOwnRecording();
    void recordingAlreadyOverEndsTheRead();
    void deletingTheProviderEndsItsWait();
};

// Qt Test runs this before every test function, so each test starts from the contour device type
// and measurement mode 0, whatever an earlier test set.
void TestDeviceDataProvider::init()
{
    Settings::instance().device_type = CONTOUR;
    Settings::instance().measurement_mode = 0;
}

void TestDeviceDataProvider::contourPointsAreAppendedAndAnnouncedInBatches()
{
    QuietDevice rig;
    QVERIFY(rig.opened);
    Device &device = *rig.device;
    device.startTrace();
    QVERIFY(device.isTracing());

    ContourTrace trace(CONTOUR);
    DeviceDataProvider provider(&device);
    // The provider takes its source name from the simulated port, and the trace is later named the
    // same.
    QCOMPARE(provider.source(), rig.sim.portName());
    Window window(provider, trace);
    provider.readData(&trace);
    // The worker is waiting while the points come.
    QVERIFY(QTest::qWaitFor([&] { return window.started > 0; }, 2000));

    // Twenty packets with batch size 8 give two full batches, points 0 to 7 and 8 to 15. The last
    // four never fill a third batch, so they are stored and counted but not announced.
    for (int i = 0; i < 20; ++i)
        emit device.contourDataReceived(contour(100 * i, 5000 + i, -20 * i));
    QCOMPARE(window.batches, (QList<Batch>{{0, 8}, {8, 8}}));
    QCOMPARE(provider.pointCount(), 20);

    // A pause without a stop shows that the read does not end on its own when points stop coming.
    QTest::qWait(50);
    QCOMPARE(window.finished, 0);
    device.stopTrace();
    QVERIFY(window.waitFinished());
    QCOMPARE(window.started, 1);
    QCOMPARE(window.chainRuns.load(), 1);
    QVERIFY(provider.result());
    QCOMPARE(trace.name(), rig.sim.portName());
    const TData raw = trace.rawDataSnapshot();
    // The three raw rows are x, console height and probe height, each holding the twenty values in
    // the order they were emitted.
    QCOMPARE(raw.size(), 3);
    QCOMPARE(raw.at(0).size(), 20);
    for (int i = 0; i < 20; ++i) {
        QCOMPARE(raw.at(0).at(i), 100.0 * i);
        QCOMPARE(raw.at(1).at(i), 5000.0 + i);
        QCOMPARE(raw.at(2).at(i), -20.0 * i);
    }
}

void TestDeviceDataProvider::profilometerBatchesCountAgainAfterReset()
{
    QuietDevice rig;
    QVERIFY(rig.opened);
    Device &device = *rig.device;
    device.startTrace();

    ProfileTrace trace;
    DeviceDataProvider provider(&device);
    Window window(provider, trace);
    provider.readData(&trace);

    for (int i = 0; i < 3; ++i)
        emit device.profiloDataReceived(profilePoint(40.0 * i, 7000 + i), 1);
    QCOMPARE(window.batches, (QList<Batch>{{0, 1}, {1, 1}, {2, 1}}));
    // A reset empties the provider's points, and the batch offsets that follow start again from 0.
    emit device.dataReset();
    QCOMPARE(window.resets, 1);
    QCOMPARE(provider.pointCount(), 0);
    // 250 points in batches of 100 give offsets 0 and 100, and the last 50 stay unannounced. The
    // final point, i = 249, has x = 2 * 249 = 498 and y = 0.5 * 249 = 124.5, which the raw rows
    // end with.
    for (int i = 0; i < 250; ++i)
        emit device.profiloDataReceived(profilePoint(2.0 * i, 0.5 * i), 100);
    QCOMPARE(window.batches.mid(3), (QList<Batch>{{0, 100}, {100, 100}}));

    device.stopTrace();
    QVERIFY(window.waitFinished());
    const TData raw = trace.rawDataSnapshot();
    // A profile trace has two raw rows, x and y, against three for a contour trace.
    QCOMPARE(raw.size(), 2);
    QCOMPARE(raw.at(0).size(), 250);
    QCOMPARE(raw.at(0).at(249), 498.0);
    QCOMPARE(raw.at(1).at(249), 124.5);
}

void TestDeviceDataProvider::takesOnlyThePointsOfItsOwnRecording()
{
    QuietDevice rig;
    QVERIFY(rig.opened);
    Device &device = *rig.device;
    device.startTrace();
    ContourTrace trace(CONTOUR);
    DeviceDataProvider provider(&device);
    Window window(provider, trace);

    // Before the read: dropped and not counted.
    emit device.contourDataReceived(contour(1, 1, 1));
    QCOMPARE(provider.pointCount(), 0);
    provider.readData(&trace);
    QVERIFY(QTest::qWaitFor([&] { return window.started > 0; }, 2000));
    emit device.contourDataReceived(contour(2, 2, 2));
    // A packet without a batch size is kept and announced by no batch.
    emit device.contourDataReceived(contour(3, 3, 3, 0));
    // Packets 2 and 3 make the count of two; the end of the test checks that no batch was
    // announced for them.
    QCOMPARE(provider.pointCount(), 2);

    // After the stop nothing more, resets included.
    device.stopTrace();
    emit device.contourDataReceived(contour(4, 4, 4));
    emit device.dataReset();
    QCOMPARE(window.resets, 0);

    // The next recording starts before the waiting worker has noticed the end: its points
    // go to its own provider only, and the first read ends all the same.
    device.startTrace();
    QVERIFY(device.isTracing());
    ContourTrace next(CONTOUR);
    DeviceDataProvider nextProvider(&device);
    Window nextWindow(nextProvider, next);
    nextProvider.readData(&next);
    emit device.contourDataReceived(contour(5, 5, 5));
    QVERIFY(window.waitFinished());
    emit device.contourDataReceived(contour(6, 6, 6));

    // The first trace ends with packets 2 and 3 only. Packets 4 and 6 came after its stop, and
    // packet 5 went to the next provider's read even though it was emitted before the first read
    // had finished.
    QCOMPARE(trace.rawDataSnapshot().at(0), (QVector<double>{2, 3}));
    QCOMPARE(window.batches, QList<Batch>{});
    device.stopTrace();
    QVERIFY(nextWindow.waitFinished());
    QCOMPARE(next.rawDataSnapshot().at(0), (QVector<double>{5, 6}));
}

void TestDeviceDataProvider::recordingAlreadyOverEndsTheRead()
{
    QuietDevice rig;
    QVERIFY(rig.opened);
    ContourTrace trace(CONTOUR);
    DeviceDataProvider provider(rig.device.get());
    Window window(provider, trace);
    provider.readData(&trace);
    // The device was never started, so the read ends without any point, yet the chain still runs
    // once and the trace is still named after the port.
    QVERIFY(window.waitFinished());
    QCOMPARE(trace.rawDataSnapshot().at(0).size(), 0);
    QCOMPARE(window.chainRuns.load(), 1);
    QCOMPARE(trace.name(), rig.sim.portName());
}

void TestDeviceDataProvider::deletingTheProviderEndsItsWait()
{
    QuietDevice rig;
    QVERIFY(rig.opened);
    rig.device->startTrace();
    ContourTrace trace(CONTOUR);
    auto provider = std::make_unique<DeviceDataProvider>(rig.device.get());
    Window window(*provider, trace);
    provider->readData(&trace);
    QVERIFY(QTest::qWaitFor([&] { return window.started > 0; }, 2000));
    emit rig.device->contourDataReceived(contour(1, 1, 1));

    // Destroys the provider while its worker is still waiting on the running trace.
    provider.reset();
    QTest::qWait(50);
    // Nobody is left for the trace: it is kept as it was, not post-processed.
    QCOMPARE(window.finished, 0);
    QCOMPARE(window.chainRuns.load(), 0);
    QCOMPARE(trace.rawDataSnapshot().at(0).size(), 1);
    // The device is still tracing, but with its provider gone this packet reaches no trace.
    emit rig.device->contourDataReceived(contour(2, 2, 2));
    QCOMPARE(trace.rawDataSnapshot().at(0).size(), 1);
}

ARDENTIX_TEST_MAIN(TestDeviceDataProvider)
#include "tst_devicedataprovider.moc"
