/*
 * Exercises DevicePort with a port lister that either returns fixed candidates or points at a
 * SimulatedInstrument. The port searches its candidates on a timer and emits portOpened when one
 * opens, or portLost when none does or the link fails. Commands are queued and written once the
 * event loop runs. Received bytes are announced by parseIncomingData and buffered until takeAll.
 * The tests cover the search cadence, skipped candidates, sending before the open, command order
 * and byte content, buffering, answering inside an announcement, and which serial errors drop the
 * link.
 */
#include "DevicePort.h"
#include "InstrumentTestSetup.h"
#include "SimulatedInstrument.h"
#include "TestEnvironment.h"

#include <QSignalSpy>

#include <memory>

using Candidates = QList<DevicePort::PortCandidate>;

class TestDevicePort : public QObject
{
    Q_OBJECT

private slots:
    void searchWithoutPortsRepeatsEveryTwoSeconds();
    void portWithoutProductIdentifierIsNeverOpened();
    void portThatFailsToOpenIsSkipped();
    void isClosedUntilTheEventLoopHasRun();
    void commandsLeaveInOrderUnchanged();
    void receivedBytesAccumulateUntilTaken();
    void listenerMayAnswerWhileBytesAreAnnounced();
    void timeoutErrorKeepsTheLink();
    void portErrorDropsTheLinkAndTheSearchResumes();
    void unpluggedInstrumentIsFoundAgain();
};

void TestDevicePort::searchWithoutPortsRepeatsEveryTwoSeconds()
{
    // With no candidates, each search tick ends in portLost, and the second one arrives more than
    // 1.5 s after the first.
    DevicePort port([] { return Candidates(); });
    QSignalSpy lost(&port, &DevicePort::portLost);
    QVERIFY(lost.wait(1000));
    QCOMPARE(lost.count(), 1);
    QElapsedTimer clock;
    clock.start();
    QVERIFY(lost.wait(20000));
    QCOMPARE(lost.count(), 2);
    QVERIFY(clock.elapsed() > 1500);
    QVERIFY(!port.isOpen());
}

void TestDevicePort::portWithoutProductIdentifierIsNeverOpened()
{
    SimulatedInstrument sim(SimulatedInstrument::Profilometer);
    QVERIFY(sim.open());
    const QString name = sim.portName();
    // Both candidates name the live simulated port, but each has one of its two flags false, so
    // neither is opened and the search ends in portLost.
    DevicePort port([name] { return Candidates{{name, true, false}, {name, false, true}}; });
    QSignalSpy lost(&port, &DevicePort::portLost);
    QSignalSpy opened(&port, &DevicePort::portOpened);
    QVERIFY(lost.wait(1000));
    QCOMPARE(lost.count(), 1);
    QCOMPARE(opened.count(), 0);
    QVERIFY(!port.isOpen());
}

void TestDevicePort::portThatFailsToOpenIsSkipped()
{
    SimulatedInstrument sim(SimulatedInstrument::Profilometer);
    QVERIFY(sim.open());
    const QString name = sim.portName();
    // The first candidate has both flags set but names no existing port, so the search moves on to
    // the second. One portLost is counted before the open.
    DevicePort port([name] { return Candidates{{"/dev/ardentix-no-such-port", true, true}, {name, true, true}}; });
    QSignalSpy lost(&port, &DevicePort::portLost);
    QSignalSpy opened(&port, &DevicePort::portOpened);
    QVERIFY(opened.wait(20000));
    QCOMPARE(lost.count(), 1);
    QVERIFY(port.isOpen());
    QCOMPARE(QString::fromStdString(port.portName()), name);
}

void TestDevicePort::isClosedUntilTheEventLoopHasRun()
{
    SimulatedInstrument sim(SimulatedInstrument::Profilometer);
    QVERIFY(sim.open());
    DevicePort port(sim.portLister());
    QSignalSpy lost(&port, &DevicePort::portLost);
    // The spy is made after construction and no event loop has run yet, so the single portLost
    // counted below comes from these calls on the still closed port.
    QVERIFY(!port.isOpen());
    QVERIFY(port.portName().empty());
    QVERIFY(!port.send("CC"));
    QCOMPARE(lost.count(), 1);

    QSignalSpy opened(&port, &DevicePort::portOpened);
    QVERIFY(opened.wait(20000));
    // The dropped command is not written later either.
    QVERIFY(port.send("CM"));
    QVERIFY(sim.waitForCommand("CM"));
    QCOMPARE(sim.receivedBytes(), QByteArray("CM"));
}

void TestDevicePort::commandsLeaveInOrderUnchanged()
{
    SimulatedInstrument sim(SimulatedInstrument::ContourInstrument);
    QVERIFY(sim.open());
    sim.setIdleInterval(0);
    auto port = InstrumentTestSetup::openPortOn(sim);
    QVERIFY(port);

    QSignalSpy written(port.get(), &DevicePort::commandWritten);
    // The explicit length keeps the leading zero byte. Together with line feed, carriage return
    // and 0xff, it checks that bytes pass through unchanged.
    const std::string binary("\x00\x0a\x0d\xff", 4);
    QVERIFY(port->send("CC"));
    QVERIFY(port->send("CA"));
    QVERIFY(port->send(binary));
    QVERIFY(port->send("CS\r"));
    // All four commands are still queued right after the calls, since the writes happen later from
    // the event loop.
    QCOMPARE(port->queuedCommands(), 4);
    const QByteArray expected = QByteArray("CCCA") + QByteArray::fromStdString(binary) + "CS\r";
    QVERIFY(sim.waitForReceivedBytes(expected.size()));
    // The short wait lets any extra bytes arrive before the exact comparison.
    QTest::qWait(20);
    QCOMPARE(sim.receivedBytes(), expected);
    // Each command is reported as it is handed to the serial port, one write each.
    QCOMPARE(port->queuedCommands(), 0);
    QList<QByteArray> reported;
    for (const QList<QVariant> &signal : qAsConst(written))
        reported << signal.first().toByteArray();
    QCOMPARE(reported, (QList<QByteArray>{"CC", "CA", QByteArray::fromStdString(binary), "CS\r"}));
}

void TestDevicePort::receivedBytesAccumulateUntilTaken()
{
    SimulatedInstrument sim(SimulatedInstrument::Profilometer);
    QVERIFY(sim.open());
    auto port = InstrumentTestSetup::openPortOn(sim);
    QVERIFY(port);
    // A freshly opened port has nothing buffered.
    QCOMPARE(port->takeAll(), QByteArray());

    QSignalSpy announced(port.get(), &DevicePort::parseIncomingData);
    sim.write("abc");
    QVERIFY(announced.wait(1000));
    sim.write(QByteArray("\0\xfe", 2));
    QVERIFY(QTest::qWaitFor([&] { return announced.count() >= 2; }, 1000));
    // Bytes from separate writes join in one buffer: "abc", then the zero byte at index 3. takeAll
    // returns all five bytes and leaves the buffer empty.
    QCOMPARE(port->byteAt(3), '\0');
    QCOMPARE(port->takeAll(), QByteArray("abc\0\xfe", 5));
    QCOMPARE(port->takeAll(), QByteArray());
}

void TestDevicePort::listenerMayAnswerWhileBytesAreAnnounced()
{
    SimulatedInstrument sim(SimulatedInstrument::Profilometer);
    QVERIFY(sim.open());
    auto port = InstrumentTestSetup::openPortOn(sim);
    QVERIFY(port);
    DevicePort *p = port.get();
    // The handler takes the bytes and sends "CT" from inside the parseIncomingData emission. The
    // test relies on the height report containing a 'Z' and passes once "CT" reaches the
    // instrument.
    connect(p, &DevicePort::parseIncomingData, p, [p] {
        const QByteArray bytes = p->takeAll();
        if (bytes.contains('Z'))
            p->send("CT");
    });
    sim.write(InstrumentMessages::heightReport(7));
    QVERIFY(sim.waitForCommand("CT"));
}

void TestDevicePort::timeoutErrorKeepsTheLink()
{
    SimulatedInstrument sim(SimulatedInstrument::Profilometer);
    QVERIFY(sim.open());
    auto port = InstrumentTestSetup::openPortOn(sim);
    QVERIFY(port);
    QSignalSpy lost(port.get(), &DevicePort::portLost);
    QSignalSpy announced(port.get(), &DevicePort::parseIncomingData);
    sim.write("kept");
    QVERIFY(announced.wait(1000));

    // Calls the port's error slot directly with a timeout error, so no real serial failure is
    // needed.
    QVERIFY(QMetaObject::invokeMethod(port.get(), "error", Qt::DirectConnection,
                                      Q_ARG(QSerialPort::SerialPortError, QSerialPort::TimeoutError)));
    // A timeout leaves the port open, emits no portLost and keeps the buffered "kept".
    QVERIFY(port->isOpen());
    QCOMPARE(lost.count(), 0);
    QCOMPARE(port->takeAll(), QByteArray("kept"));
}

void TestDevicePort::portErrorDropsTheLinkAndTheSearchResumes()
{
    SimulatedInstrument sim(SimulatedInstrument::Profilometer);
    QVERIFY(sim.open());
    sim.setIdleInterval(0);
    auto port = InstrumentTestSetup::openPortOn(sim);
    QVERIFY(port);
    QSignalSpy lost(port.get(), &DevicePort::portLost);
    QSignalSpy opened(port.get(), &DevicePort::portOpened);
    QSignalSpy announced(port.get(), &DevicePort::parseIncomingData);
    sim.write("unread");
    QVERIFY(announced.wait(1000));
    port->send("CC");

    QVERIFY(QMetaObject::invokeMethod(port.get(), "error", Qt::DirectConnection,
                                      Q_ARG(QSerialPort::SerialPortError, QSerialPort::ResourceError)));
    // A resource error closes the port at once, emits portLost and discards the unread bytes.
    QCOMPARE(lost.count(), 1);
    QVERIFY(!port->isOpen());
    QCOMPARE(port->takeAll(), QByteArray());
    // The queued command went with the link.
    QTest::qWait(50);
    QCOMPARE(sim.receivedBytes(), QByteArray());

    // The instrument is still there: the next tick of the search opens it again.
    QVERIFY(opened.wait(20000));
    QVERIFY(port->isOpen());
    QVERIFY(port->send("CP"));
    QVERIFY(sim.waitForCommand("CP"));
}

void TestDevicePort::unpluggedInstrumentIsFoundAgain()
{
    SimulatedInstrument sim(SimulatedInstrument::Profilometer);
    QVERIFY(sim.open());
    auto port = InstrumentTestSetup::openPortOn(sim);
    QVERIFY(port);
    QSignalSpy lost(port.get(), &DevicePort::portLost);
    QSignalSpy opened(port.get(), &DevicePort::portOpened);

    // dropLink takes the simulated port away. The loss is seen within two seconds, and send is
    // refused while the port is closed.
    sim.dropLink();
    QVERIFY(lost.wait(2000));
    QVERIFY(!port->isOpen());
    QVERIFY(!port->send("CC"));

    // Reopening the instrument brings the same port name back to the search, which opens it again.
    QVERIFY(sim.open());
    QVERIFY(opened.wait(20000));
    QCOMPARE(QString::fromStdString(port->portName()), sim.portName());
    QVERIFY(port->send("CP"));
    QVERIFY(sim.waitForCommand("CP"));
}

ARDENTIX_TEST_MAIN(TestDevicePort)
#include "tst_deviceport.moc"
