/*
 * Checks that DeviceSignalMediator relays a Device's signals and forwards operations to it only
 * after setDevice. With no device set, signals emitted on a Device do not reach the mediator's
 * spies, operations do nothing, and device() stays null. The relay test walks the mediator's own
 * signals through its meta-object, emits the Device signal with the same signature using values
 * from sampleArgument, and compares what the mediator passed on. It also fixes the set and order
 * of the relayed signal names. The last test runs against a simulated contour instrument and
 * checks identification, calibration commands and a finished macro.
 */
#include "Device.h"
#include "DeviceSignalMediator.h"
#include "Settings.h"
#include "SimulatedInstrument.h"
#include "TestEnvironment.h"

#include <QMetaMethod>
#include <QSignalSpy>

namespace {

// A port lister with no candidates, so the Device built with it has no port to open and its
// signals come only from the test's own emits.
QList<DevicePort::PortCandidate> noPorts()
{
    return {};
}

// A value for each parameter type the relayed signals carry.
QVariant sampleArgument(int type)
{
    // Each field gets a distinct nonzero value, so a relay that drops or swaps any field fails the
    // field-by-field comparison in relaysElevenSignalsWithTheirValues.
    if (type == qMetaTypeId<ContourData>()) {
        ContourData data;
        data.x = 750;
        data.y = 12;
        data.hasY = true;
        data.consoleHeight = 500;
        data.probeHeight = 250;
        data.batchNotificationSize = 8;
        return QVariant::fromValue(data);
    }
    if (type == QMetaType::QString)
        return QStringLiteral("COM3");
    if (type == QMetaType::Int)
        return 4;
    return {};
}

// Emits the Device's signal of the mediator signal's signature with sample values.
bool emitOnDevice(Device &device, const QMetaMethod &signal)
{
    // Matched by full signature, so the Device signal must have the same name and parameter types;
    // returns false when none does, and the caller reports that signature.
    const int index = device.metaObject()->indexOfSignal(signal.methodSignature().constData());
    if (index < 0)
        return false;
    const QMetaMethod deviceSignal = device.metaObject()->method(index);
    QVariant values[2];
    QGenericArgument arguments[2];
    for (int i = 0; i < deviceSignal.parameterCount() && i < 2; ++i) {
        values[i] = sampleArgument(deviceSignal.parameterType(i));
        // The QVariants in values must outlive invoke, because each QGenericArgument keeps only
        // pointers to their type name and data.
        arguments[i] = QGenericArgument(values[i].typeName(), values[i].constData());
    }
    return deviceSignal.invoke(&device, Qt::DirectConnection, arguments[0], arguments[1]);
}

} // namespace

class TestDeviceSignalMediator : public QObject
{
    Q_OBJECT

private slots:
    void relaysNothingAndForwardsNothingWithoutDevice();
    void relaysElevenSignalsWithTheirValues();
    void forwardsOperationsToTheInstrument();
};

void TestDeviceSignalMediator::relaysNothingAndForwardsNothingWithoutDevice()
{
    Device device(&noPorts);
    DeviceSignalMediator mediator(this);
    QSignalSpy lost(&mediator, &DeviceSignalMediator::deviceLost);
    QSignalSpy data(&mediator, &DeviceSignalMediator::contourDataReceived);
    emit device.deviceLost();
    emit device.contourDataReceived(ContourData());
    mediator.autoMaxCalib();
    mediator.calibration();
    // A one-step list; with no device it must not reach anything.
    mediator.runMacros(QVector<MacroCommand>{{1, 0}});
    QCOMPARE(lost.count(), 0);
    QCOMPARE(data.count(), 0);
    QCOMPARE(mediator.device(), nullptr);
}

void TestDeviceSignalMediator::relaysElevenSignalsWithTheirValues()
{
    Device device(&noPorts);
    DeviceSignalMediator mediator(this);
    mediator.setDevice(&device);

    const QMetaObject *meta = mediator.metaObject();
    QStringList relayed;
    // Starting at methodOffset skips QObject's inherited methods, so only the mediator's own
    // signals are walked, in declaration order.
    for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
        const QMetaMethod signal = meta->method(i);
        if (signal.methodType() != QMetaMethod::Signal)
            continue;
        relayed << QString::fromLatin1(signal.name());
        QSignalSpy spy(&mediator, signal);
        QVERIFY2(emitOnDevice(device, signal), signal.methodSignature().constData());
        QCOMPARE(spy.count(), 1);
        for (int p = 0; p < signal.parameterCount(); ++p) {
            const QVariant expected = sampleArgument(signal.parameterType(p));
            if (signal.parameterType(p) == qMetaTypeId<ContourData>()) {
                const ContourData got = spy.first().at(p).value<ContourData>();
                const ContourData want = expected.value<ContourData>();
                QCOMPARE(got.x, want.x);
                QCOMPARE(got.y, want.y);
                QCOMPARE(got.hasY, want.hasY);
                QCOMPARE(got.consoleHeight, want.consoleHeight);
                QCOMPARE(got.probeHeight, want.probeHeight);
                QCOMPARE(got.batchNotificationSize, want.batchNotificationSize);
            } else {
                QCOMPARE(spy.first().at(p), expected);
            }
        }
    }
    // This fixes both the names and their declaration order, so renaming, reordering, adding or
    // removing a relayed signal fails here.
    QCOMPARE(relayed, (QStringList{"findingMinMaxFinished", "contourDataReceived", "deviceLost", "deviceOpened",
                                   "setStatusBarText", "newDeviceType", "moveXFinished", "moveTableFinished",
                                   "moveConsoleFinished", "lowerUntilTouchesFinished", "macrosFinished"}));
}

void TestDeviceSignalMediator::forwardsOperationsToTheInstrument()
{
    Settings::instance().measurement_mode = 0;
    SimulatedInstrument sim(SimulatedInstrument::ContourInstrument);
    QVERIFY(sim.open());
    Device device(sim.portLister());
    DeviceSignalMediator mediator(this);
    QSignalSpy type(&mediator, &DeviceSignalMediator::newDeviceType);
    QSignalSpy opened(&mediator, &DeviceSignalMediator::deviceOpened);
    // The spies are attached before setDevice, so they catch the first identification and port
    // announcement relayed after the simulated port is found.
    mediator.setDevice(&device);
    QVERIFY(type.wait(5000));
    QCOMPARE(type.first().first().toInt(), int(CONTOUR));
    QCOMPARE(opened.first().first().toString(), sim.portName());
    // Waits for SX0 and then clears the received commands, so the comparison below sees only what
    // autoMaxCalib and calibration send.
    QVERIFY(sim.waitForCommand("SX0"));
    sim.clearReceived();

    mediator.autoMaxCalib();
    mediator.calibration();
    QVERIFY(sim.waitForCommand("CK"));
    // The two calls reach the instrument in call order, as CV then CK, with nothing between them.
    QCOMPARE(sim.commandTexts(), (QList<QByteArray>{"CV", "CK"}));

    QSignalSpy moved(&mediator, &DeviceSignalMediator::moveTableFinished);
    QSignalSpy finished(&mediator, &DeviceSignalMediator::macrosFinished);
    // A table step of zero distance ends as soon as a position is known, so exactly one
    // moveTableFinished is relayed along with macrosFinished.
    mediator.runMacros(QVector<MacroCommand>{{3, 0}});
    // Once the instrument has reported where it stands.
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 10000);
    QCOMPARE(moved.count(), 1);
}

ARDENTIX_TEST_MAIN(TestDeviceSignalMediator)
#include "tst_devicesignalmediator.moc"
