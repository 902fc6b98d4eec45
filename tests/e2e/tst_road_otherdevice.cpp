// Another USB serial device on the machine (a GPS receiver, a microcontroller board) and
// no instrument: the program asks it once what it is and then leaves it alone; the panels
// stay as they are without an instrument. The instrument plugged in later, on another
// port or on the same one, is found.
#include "DeviceStatusLine.h"
#include "FastSettingsWidget.h"
#include "Logger.h"
#include "RoadSupport.h"

#include <QStatusBar>

namespace {

QString readLog()
{
    return QString::fromUtf8(TestEnvironment::readFile(QString::fromStdString(logger.fileName())));
}

// A USB device: the pseudo-terminal standing in for it and what it tells the system.
struct UsbDevice
{
    SimulatedInstrument *sim;
    quint16 vendor;
    quint16 product;
    QString serialNumber;
};

// A socket of the machine, listed under a fixed name while a device is plugged into it,
// as /dev/ttyUSB0 is: the name is a link to the device's pseudo-terminal.
struct Socket
{
    bool plug(const UsbDevice &usb)
    {
        QFile::remove(name);
        device = usb;
        return QFile::link(usb.sim->portName(), name);
    }
    void unplug()
    {
        QFile::remove(name);
        device.sim = nullptr;
    }
    bool listed() const { return device.sim && device.sim->isOpen(); }
    DevicePort::PortCandidate candidate() const
    {
        return {name, true, true, device.vendor, device.product, device.serialNumber};
    }

    QString name;
    UsbDevice device{nullptr, 0, 0, QString()};
};

// A device that is no instrument: it answers nothing to "CP" and prints its own lines, or
// nothing at all, whoever listens.
struct OtherDevice
{
    OtherDevice(const QByteArray &line, int intervalMs)
        : sim(SimulatedInstrument::Profilometer)
    {
        sim.setIdentificationReply(QByteArray());
        sim.setIdleInterval(0);
        if (intervalMs > 0) {
            QObject::connect(&printer, &QTimer::timeout, &sim, [this, line] { sim.write(line); });
            printer.start(intervalMs);
        }
    }
    UsbDevice usb() { return {&sim, 0x1a86, 0x7523, QString()}; }

    SimulatedInstrument sim;
    QTimer printer;
};

// Everything the device received was a request to name itself.
QString faultOfLeftAlone(const SimulatedInstrument &sim)
{
    const QList<QByteArray> commands = sim.commandTexts();
    if (commands.isEmpty() || commands.count("CP") != commands.size())
        return QStringLiteral("received: ") + QString::fromLatin1(commands.join(' '));
    return {};
}

// What the user saw of the instrument: whether the panels were ever enabled, and the
// status line's texts.
class Watch : public QObject
{
public:
    Watch(QWidget *panel, QWidget *fastSettings, QStatusBar *status)
    {
        panel->installEventFilter(this);
        fastSettings->installEventFilter(this);
        connect(status, &QStatusBar::messageChanged, this, [this](const QString &text) { messages << text; });
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::EnabledChange && static_cast<QWidget *>(watched)->isEnabled())
            enabled << watched->objectName();
        return false;
    }

    bool saidConnected() const
    {
        for (const QString &text : messages) {
            if (text.endsWith(QStringLiteral(" соединено")))
                return true;
        }
        return false;
    }

    QStringList enabled;
    QStringList messages;
};

} // namespace

class TestRoadOtherDevice : public QObject
{
    Q_OBJECT

private slots:
    void otherDeviceIsAskedOnceAndTheInstrumentFoundLater_data();
    void otherDeviceIsAskedOnceAndTheInstrumentFoundLater();
};

void TestRoadOtherDevice::otherDeviceIsAskedOnceAndTheInstrumentFoundLater_data()
{
    QTest::addColumn<QByteArray>("line"); // what the other device prints by itself
    QTest::addColumn<int>("interval");    // ms between its lines; 0: it prints nothing

    QTest::newRow("silent device") << QByteArray() << 0;
    QTest::newRow("GPS receiver, NMEA at 1 Hz")
        << QByteArray("$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47\r\n") << 1000;
    QTest::newRow("board printing every 50 ms") << QByteArray("t=1234 adc0=512 adc1=498\r\n") << 50;
}

void TestRoadOtherDevice::otherDeviceIsAskedOnceAndTheInstrumentFoundLater()
{
    QFETCH(QByteArray, line);
    QFETCH(int, interval);

    const int logStart = readLog().size();
    // Declared before the window, which lists and opens them until it goes.
    QTemporaryDir dir;
    Socket first{dir.filePath(QStringLiteral("ttyUSB0"))};
    Socket second{dir.filePath(QStringLiteral("ttyUSB1"))};
    int searches = 0;
    QStringList opened;
    auto other = std::make_unique<OtherDevice>(line, interval);
    std::unique_ptr<OtherDevice> again;
    Road road(SimulatedInstrument::ContourInstrument); // the instrument, plugged in later
    const UsbDevice instrument{&road.sim, 0x0403, 0x6001, QStringLiteral("AD0K1NST")};
    QVERIFY(other->sim.open());
    QVERIFY(first.plug(other->usb()));

    road.window = std::make_unique<MainWindow>(
        nullptr,
        [&] {
            ++searches;
            QList<DevicePort::PortCandidate> ports;
            for (const Socket *socket : {&first, &second}) {
                if (socket->listed())
                    ports << socket->candidate();
            }
            return ports;
        },
        [&](QSerialPort &port) {
            opened << port.portName();
            return DevicePort::openSystemPort(port);
        });
    Device &device = road.panel()->device;
    road.identified = std::make_unique<QSignalSpy>(&device, &Device::newDeviceType);
    QSignalSpy announced(&device, &Device::deviceOpened);
    auto *status = road.profile()->findChild<QStatusBar *>(QStringLiteral("statusBar"));
    QVERIFY(status);
    FastSettingsWidget *fastSettings = road.profile()->fastSettingsWidget();
    Watch watch(road.panel(), fastSettings, status);
    road.window->show();
    QVERIFY(QTest::qWaitForWindowActive(road.window.get()));
    QWindow *keys = road.window->windowHandle();

    // Opened and asked: still no instrument for the program, and the keys and the panel
    // send it nothing.
    QVERIFY(runUntil([&] { return device.isPortOpen(); }, 10000));
    QCOMPARE(opened, QStringList{first.name});
    QVERIFY(!road.panel()->isEnabled());
    QVERIFY(!fastSettings->isEnabled());
    QCOMPARE(status->currentMessage(), QStringLiteral("Устройство не найдено"));
    QTest::keyPress(keys, Qt::Key_Right);
    QTest::keyRelease(keys, Qt::Key_Right);
    QTest::keyClick(keys, Qt::Key_Return);
    QTest::mouseClick(road.button("xminusButton"), Qt::LeftButton);

    // Given up, and left alone at the searches that follow.
    QVERIFY(runUntil([&] { return !device.isPortOpen(); }, 20000));
    const int searchesAfterIt = searches;
    QVERIFY(runUntil([&] { return searches >= searchesAfterIt + 2; }, 20000));
    QCOMPARE(opened.size(), 1);
    QVERIFY2(faultOfLeftAlone(other->sim).isEmpty(), qPrintable(faultOfLeftAlone(other->sim)));
    if (interval == 0)
        QCOMPARE(other->sim.commandTexts().size(), 1);
    const QString noInstrument = DeviceStatusLine::noInstrument(first.name);
    QCOMPARE(status->currentMessage(), noInstrument);
    QCOMPARE(readLog().mid(logStart).count(QStringLiteral("Порт %1: прибор не опознан").arg(first.name)), 1);

    // Unplugged and plugged in again before the next search: a new device under the old
    // name, asked once more.
    again = std::make_unique<OtherDevice>(line, interval);
    QVERIFY(again->sim.open()); // while the old one is open: another pseudo-terminal
    QVERIFY(first.plug(again->usb()));
    other.reset();
    QVERIFY(runUntil([&] { return opened.size() == 2 && !device.isPortOpen(); }, 20000));
    const int searchesAfterAgain = searches;
    QVERIFY(runUntil([&] { return searches >= searchesAfterAgain + 1; }, 20000));
    QCOMPARE(opened, (QStringList{first.name, first.name}));
    QVERIFY2(faultOfLeftAlone(again->sim).isEmpty(), qPrintable(faultOfLeftAlone(again->sim)));
    QCOMPARE(status->currentMessage(), noInstrument);
    QCOMPARE(announced.count(), 0);
    QVERIFY2(watch.enabled.isEmpty(), qPrintable(watch.enabled.join(' ')));
    QVERIFY2(!watch.saidConnected(), qPrintable(watch.messages.join('\n')));

    // The instrument plugged into the other socket: found, the panels enabled, and the
    // jog key moves it.
    QVERIFY(road.sim.open());
    QVERIFY(second.plug(instrument));
    QVERIFY(road.waitIdentified(CONTOUR, 1, 30000));
    QCOMPARE(opened.last(), second.name);
    QCOMPARE(opened.size(), 3);
    QVERIFY(fastSettings->isEnabled());
    QVERIFY(watch.messages.contains(QStringLiteral("Устройство ") + second.name + QStringLiteral(" соединено")));
    QVERIFY(road.sim.commandTexts().contains("SX0"));
    QTest::keyPress(keys, Qt::Key_Right);
    QTest::keyRelease(keys, Qt::Key_Right);
    QVERIFY(road.sim.waitForCommand("DX0"));
    QVERIFY2(faultOfLeftAlone(again->sim).isEmpty(), qPrintable(faultOfLeftAlone(again->sim)));

    // Moved to the first socket in place of the other device, before the next search:
    // found there.
    road.sim.dropLink();
    second.unplug();
    QVERIFY(runUntil([&] { return !road.panel()->isEnabled(); }, 10000));
    QVERIFY(road.sim.open());
    QVERIFY(first.plug(instrument));
    again.reset();
    QVERIFY(road.waitIdentified(CONTOUR, 2, 30000));
    QCOMPARE(opened.last(), first.name);
    QCOMPARE(opened.size(), 4);
    QCOMPARE(announced.count(), 2);
    QCOMPARE(announced.last().first().toString(), first.name);
}

ARDENTIX_TEST_MAIN(TestRoadOtherDevice)
#include "tst_road_otherdevice.moc"
