// The search for the instrument among the machine's serial ports: ports that refuse to
// open, and other serial devices listed before the instrument.
#include "Device.h"
#include "EventLoop.h"
#include "InstrumentTestSetup.h"
#include "Logger.h"
#include "SimulatedInstrument.h"
#include "TestEnvironment.h"
#include "Types.h"

#include <QElapsedTimer>
#include <QSerialPort>
#include <QTemporaryDir>

#include <memory>

namespace {

using Candidates = QList<DevicePort::PortCandidate>;

const QString notFound = QStringLiteral("Устройство не найдено");

QString readLog()
{
    return QString::fromUtf8(TestEnvironment::readFile(QString::fromStdString(logger.fileName())));
}

// The log from here on: a pseudo-terminal's name comes back once an earlier one is closed.
struct LogSince
{
    int count(const QString &text) const { return readLog().mid(start).count(text); }
    int start = readLog().size();
};

// What the profile window's status line shows, and how often the device reported a loss.
struct StatusLine
{
    explicit StatusLine(Device &device)
    {
        QObject::connect(&device, &Device::deviceLost, &device, [this] {
            text = notFound;
            ++losses;
        });
        QObject::connect(&device, &Device::setStatusBarText, &device, [this](const QString &t) { text = t; });
        QObject::connect(&device, &Device::deviceOpened, &device, [this](const QString &address) {
            text = QStringLiteral("Устройство ") + address + QStringLiteral(" соединено");
        });
    }

    QString text;
    int losses = 0;
};

// The ports of both simulated devices, the first one first, as the system lists them.
DevicePort::PortLister bothPorts(const SimulatedInstrument &first, const SimulatedInstrument &second)
{
    const DevicePort::PortLister a = first.portLister();
    const DevicePort::PortLister b = second.portLister();
    return [a, b] { return a() + b(); };
}

} // namespace

class TestDeviceSearch : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void refusedPortIsNamedWithItsReasonAndLoggedOnce_data();
    void refusedPortIsNamedWithItsReasonAndLoggedOnce();
    void accessGrantedLaterFindsTheInstrument();
    void instrumentBehindAnotherSerialDeviceIsFound_data();
    void instrumentBehindAnotherSerialDeviceIsFound();
};

void TestDeviceSearch::init()
{
    InstrumentTestSetup::resetInstrumentSettings();
}

void TestDeviceSearch::refusedPortIsNamedWithItsReasonAndLoggedOnce_data()
{
    QTest::addColumn<int>("refusal"); // NoError: the machine's own refusal
    QTest::addColumn<bool>("held");    // another program has the port open
    QTest::addColumn<bool>("missing"); // the listed device file does not exist
    QTest::addColumn<QString>("text"); // %1: the port's device file

    // The tests run as root, whom no device file refuses: the permission error is the
    // opener's word.
    QTest::newRow("no permission") << int(QSerialPort::PermissionError) << false << false
                                   << QStringLiteral("Нет доступа к порту %1: добавьте пользователя в группу dialout");
    QTest::newRow("held by another program") << int(QSerialPort::NoError) << true << false
                                             << QStringLiteral("Порт %1 занят другой программой");
    QTest::newRow("device file gone") << int(QSerialPort::NoError) << false << true
                                      << QStringLiteral("Порт %1 не найден");
    QTest::newRow("other error") << int(QSerialPort::ResourceError) << false << false
                                 << QStringLiteral("Не удалось открыть порт %1");
}

void TestDeviceSearch::refusedPortIsNamedWithItsReasonAndLoggedOnce()
{
    QFETCH(int, refusal);
    QFETCH(bool, held);
    QFETCH(bool, missing);
    QFETCH(QString, text);

    const LogSince log;
    SimulatedInstrument sim(SimulatedInstrument::ContourInstrument);
    QVERIFY(sim.open());
    QTemporaryDir dir;
    const QString location = missing ? dir.filePath(QStringLiteral("ttyUSB0")) : sim.portName();
    QSerialPort holder(sim.portName());
    if (held)
        QVERIFY(holder.open(QIODevice::ReadWrite));

    int attempts = 0;
    Device device([location] { return Candidates{{location, true, true}}; },
                  [&attempts, refusal](QSerialPort &port) {
                      ++attempts;
                      return refusal == QSerialPort::NoError ? DevicePort::openSystemPort(port)
                                                             : QSerialPort::SerialPortError(refusal);
                  });
    StatusLine status(device);
    // The first search and two rescans.
    QTRY_VERIFY_WITH_TIMEOUT(attempts >= 3, 15000);
    QVERIFY(!device.isPortOpen());
    QVERIFY(status.losses >= 6);

    const QString reason = text.arg(location);
    QCOMPARE(status.text, reason);
    QCOMPARE(log.count(reason), 1);
}

void TestDeviceSearch::accessGrantedLaterFindsTheInstrument()
{
    SimulatedInstrument sim(SimulatedInstrument::ContourInstrument);
    QVERIFY(sim.open());
    bool allowed = false;
    Device device(sim.portLister(), [&allowed](QSerialPort &port) {
        return allowed ? DevicePort::openSystemPort(port) : QSerialPort::PermissionError;
    });
    StatusLine status(device);
    QTRY_VERIFY_WITH_TIMEOUT(status.losses > 0, 5000);
    QVERIFY(status.text.startsWith(QStringLiteral("Нет доступа к порту ")));

    // The user has joined the group and logged in again.
    allowed = true;
    QSignalSpy identified(&device, &Device::newDeviceType);
    QVERIFY(identified.wait(10000));
    QCOMPARE(identified.first().first().toInt(), int(CONTOUR));

    // The refusal is over: a later loss is told as a loss.
    sim.dropLink();
    QTRY_VERIFY_WITH_TIMEOUT(!device.isPortOpen(), 5000);
    QCOMPARE(status.text, notFound);
}

void TestDeviceSearch::instrumentBehindAnotherSerialDeviceIsFound_data()
{
    QTest::addColumn<QByteArray>("answer"); // the other device's answer to each "CP"

    QTest::newRow("silent device") << QByteArray();
    QTest::newRow("device answering junk") << QByteArray("\r\nERROR\r\nATZ?\r\nERROR\r\n+++");
}

void TestDeviceSearch::instrumentBehindAnotherSerialDeviceIsFound()
{
    QFETCH(QByteArray, answer);

    // Listed first: a converter with something else behind it.
    SimulatedInstrument other(SimulatedInstrument::Profilometer);
    other.setIdentificationReply(answer);
    other.setIdleInterval(0);
    QVERIFY(other.open());
    SimulatedInstrument instrument(SimulatedInstrument::ContourInstrument);
    QVERIFY(instrument.open());

    // Times as the program lives them: each signal is taken down when it is emitted.
    QElapsedTimer clock;
    clock.start();
    QList<QPair<QString, qint64>> portsOpened;
    Device device(bothPorts(other, instrument), [&](QSerialPort &port) {
        portsOpened.append({DevicePort::systemLocation(port.portName()), clock.elapsed()});
        return DevicePort::openSystemPort(port);
    });
    QList<QPair<QString, qint64>> opened;
    qint64 identifiedAt = -1;
    int identifications = 0;
    connect(&device, &Device::deviceOpened, this,
            [&](const QString &address) { opened.append({address, clock.elapsed()}); });
    connect(&device, &Device::newDeviceType, this, [&] {
        if (identifiedAt < 0)
            identifiedAt = clock.elapsed();
        ++identifications;
    });

    // While the other device's port is open, nothing but the identification request
    // goes to it.
    QVERIFY(runUntil([&] { return device.isPortOpen(); }, 10000));
    QCOMPARE(device.portName(), other.portName());
    device.moveX(1);
    device.startTrace();
    device.sendRawCommand(QStringLiteral("AT"));
    QVERIFY(!device.isTracing());

    QTRY_VERIFY_WITH_TIMEOUT(identifiedAt >= 0, 30000);
    QCOMPARE(int(device.type()), int(CONTOUR));
    QCOMPARE(device.portName(), instrument.portName());
    // Only the instrument is announced.
    QCOMPARE(opened.size(), 1);
    QCOMPARE(opened.first().first, instrument.portName());
    QCOMPARE(portsOpened.size(), 2);
    QCOMPARE(portsOpened.first().first, other.portName());
    QCOMPARE(portsOpened.last().first, instrument.portName());

    // The other device was asked while its port was open, at most once per repeat interval.
    const int asked = other.commandTexts().count("CP");
    QCOMPARE(other.commandTexts().size(), asked);
    if (answer.isEmpty()) {
        QCOMPARE(asked, 1);
    } else {
        const qint64 openFor = portsOpened.last().second - portsOpened.first().second;
        QVERIFY2(asked > 1 && asked <= openFor / Device::identificationRepeatInterval + 2,
                 qPrintable(QStringLiteral("%1 in %2 ms").arg(asked).arg(openFor)));
    }

    // The instrument unplugged and plugged in again, listed after the other device: the
    // device that failed is not opened again.
    const int askedBefore = asked;
    QSignalSpy lost(&device, &Device::deviceLost);
    instrument.dropLink();
    QVERIFY(lost.wait(5000));
    QVERIFY(instrument.open());
    QTRY_VERIFY_WITH_TIMEOUT(identifications == 2, 10000);
    QCOMPARE(opened.size(), 2);
    QCOMPARE(opened.last().first, instrument.portName());
    QCOMPARE(portsOpened.size(), 3);
    QCOMPARE(portsOpened.last().first, instrument.portName());
    QCOMPARE(other.commandTexts().count("CP"), askedBefore);
}

ARDENTIX_TEST_MAIN(TestDeviceSearch)
#include "tst_devicesearch.moc"
