// The search for the instrument among the machine's serial ports: ports that refuse to
// open.
#include "Device.h"
#include "InstrumentTestSetup.h"
#include "Logger.h"
#include "SimulatedInstrument.h"
#include "TestEnvironment.h"
#include "Types.h"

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

} // namespace

class TestDeviceSearch : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void refusedPortIsNamedWithItsReasonAndLoggedOnce_data();
    void refusedPortIsNamedWithItsReasonAndLoggedOnce();
    void accessGrantedLaterFindsTheInstrument();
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
    QCOMPARE(readLog().count(reason), 1);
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

ARDENTIX_TEST_MAIN(TestDeviceSearch)
#include "tst_devicesearch.moc"
