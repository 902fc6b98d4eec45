/*
 * Checks that DeviceProtocol turns each call into the exact bytes a simulated contour instrument
 * receives over a real DevicePort, using the "CM" sentinel in sentBefore to capture everything
 * sent before it. init resets the shared Settings singleton and deletes the settings file before
 * each test, so the pressing-power tests start from power 1, DOWN and nothing saved. Table rows
 * cover the plain commands, rounding of calibration values, the 200 ms gap before "Cr", the
 * 121-byte settings upload and logging of refused values.
 */
#include "DevicePort.h"
#include "Logger.h"
#include "DeviceProtocol.h"
#include "Settings.h"
#include "InstrumentTestSetup.h"
#include "SimulatedInstrument.h"
#include "TestEnvironment.h"
#include "Types.h"

#include <QSettings>
#include <QSignalSpy>
#include <QThread>
#include <QtEndian>

#include <functional>
#include <memory>

namespace {

using Operation = std::function<void(DeviceProtocol &)>;

// One table row: a label that doubles as the QtTest row name, the call to make, and the bytes the
// instrument must see.
struct CommandCase
{
    const char *name;
    Operation operation;
    QByteArray bytes;
};

// Every command with its bytes; "" where nothing may be sent.
const QVector<CommandCase> &commandCases()
{
    // A function-local static is built once, so the _data function and the test body index the
    // same vector. The rows show these rules: X moves send the opposite sign, filter indices are
    // sent plus one, and trace lengths past 9 continue in character order (10 gives ':'). Rotation
    // values are multiplied by 100, rounded and zero-padded to four digits: 1.125 becomes 112.5,
    // rounds to 113 and gives "R0113". Values of 100 or more, below 0.01, zero or NaN send
    // nothing.
    static const QVector<CommandCase> cases{
        {"moveX +1", [](DeviceProtocol &p) { p.moveX(1); }, "DX-"},
        {"moveX -1", [](DeviceProtocol &p) { p.moveX(-1); }, "DX+"},
        {"moveX 0", [](DeviceProtocol &p) { p.moveX(0); }, "DX0"},
        {"moveTable +5", [](DeviceProtocol &p) { p.moveTable(5); }, "DY+"},
        {"moveTable -1", [](DeviceProtocol &p) { p.moveTable(-1); }, "DY-"},
        {"moveTable 0", [](DeviceProtocol &p) { p.moveTable(0); }, "DY0"},
        {"moveConsole +1", [](DeviceProtocol &p) { p.moveConsole(1); }, "DZ+"},
        {"moveConsole -1", [](DeviceProtocol &p) { p.moveConsole(-1); }, "DZ-"},
        {"moveConsole 0", [](DeviceProtocol &p) { p.moveConsole(0); }, "DZ0"},
        {"autoMaxCalib", [](DeviceProtocol &p) { p.autoMaxCalib(); }, "CV"},
        {"calibrateContour", [](DeviceProtocol &p) { p.calibrateContour(); }, "CK"},
        {"setProfileSpeed 0", [](DeviceProtocol &p) { p.setProfileSpeed(0); }, "PS0"},
        {"setProfileSpeed 3", [](DeviceProtocol &p) { p.setProfileSpeed(3); }, "PS3"},
        {"setContourSpeed 3", [](DeviceProtocol &p) { p.setContourSpeed(3); }, "SX3"},
        {"setContourSpeed -12", [](DeviceProtocol &p) { p.setContourSpeed(-12); }, "SX-12"},
        {"setFilterLengthIndex 4", [](DeviceProtocol &p) { p.setFilterLengthIndex(4); }, "PF5"},
        {"setFilterLengthIndex 0", [](DeviceProtocol &p) { p.setFilterLengthIndex(0); }, "PF1"},
        {"profileModeOn", [](DeviceProtocol &p) { p.profileModeOn(); }, "PR1"},
        {"profileModeOff", [](DeviceProtocol &p) { p.profileModeOff(); }, "PR0"},
        {"setTraceLength 2", [](DeviceProtocol &p) { p.setTraceLength(2); }, QByteArray::fromHex("504c32")},
        {"setTraceLength 5", [](DeviceProtocol &p) { p.setTraceLength(5); }, "PL5"},
        {"setTraceLength 10", [](DeviceProtocol &p) { p.setTraceLength(10); }, "PL:"},
        {"setTraceLength 40", [](DeviceProtocol &p) { p.setTraceLength(40); }, "PLX"},
        {"setTraceLength 230 wraps", [](DeviceProtocol &p) { p.setTraceLength(230); }, QByteArray::fromHex("504c16")},
        {"stopAndResetAlarm", [](DeviceProtocol &p) { p.stopAndResetAlarm(); }, "CCCA"},
        {"pressingPowerApplied", [](DeviceProtocol &p) { p.pressingPowerApplied(); }, ""},
        {"R 1", [](DeviceProtocol &p) { p.setMmPerRotation(1); }, "R0100"},
        {"R 1.5", [](DeviceProtocol &p) { p.setMmPerRotation(1.5); }, "R0150"},
        {"R 0.25", [](DeviceProtocol &p) { p.setMmPerRotation(0.25); }, "R0025"},
        {"R 12.5", [](DeviceProtocol &p) { p.setMmPerRotation(12.5); }, "R1250"},
        {"R 2.75", [](DeviceProtocol &p) { p.setMmPerRotation(2.75); }, "R0275"},
        {"R 10", [](DeviceProtocol &p) { p.setMmPerRotation(10); }, "R1000"},
        {"R 0.5", [](DeviceProtocol &p) { p.setMmPerRotation(0.5); }, "R0050"},
        {"R 0.01", [](DeviceProtocol &p) { p.setMmPerRotation(0.01); }, "R0001"},
        {"R 99.99", [](DeviceProtocol &p) { p.setMmPerRotation(99.99); }, "R9999"},
        {"R three decimals rounds", [](DeviceProtocol &p) { p.setMmPerRotation(1.125); }, "R0113"},
        {"R 0.29 rounds", [](DeviceProtocol &p) { p.setMmPerRotation(0.29); }, "R0029"},
        {"R 100 is refused", [](DeviceProtocol &p) { p.setMmPerRotation(100); }, ""},
        {"R 0.005 is refused", [](DeviceProtocol &p) { p.setMmPerRotation(0.005); }, ""},
        {"R 0 is refused", [](DeviceProtocol &p) { p.setMmPerRotation(0); }, ""},
        {"R NaN is refused", [](DeviceProtocol &p) { p.setMmPerRotation(qQNaN()); }, ""},
    };
    return cases;
}


// Reads the 32-bit little-endian word at the given index, skipping the one-byte command letter, so
// index 2 starts at byte 9.
qint32 wordAt(const QByteArray &upload, int index)
{
    return qFromLittleEndian<qint32>(upload.constData() + 1 + 4 * index);
}

} // namespace

class TestDeviceProtocol : public QObject
{
    Q_OBJECT

private slots:
    // QtTest runs init before and cleanup after every test function and every data row, so each
    // row gets a fresh simulator, port and protocol.
    void init();
    void cleanup();

    // Each _data function fills the rows that its matching test function reads with QFETCH.
    void sendsEachCommandByteForByte_data();
    void sendsEachCommandByteForByte();
    void calibrationValueIsRoundedToFiveDigits_data();
    void calibrationValueIsRoundedToFiveDigits();
    void contourCalibrationSendsCrAfter200ms_data();
    void contourCalibrationSendsCrAfter200ms();
    void pressingPowerIsSentOnlyWhenChanged();
    void pressingPowerDroppedByAClosedPortIsOfferedAgain();
    void forgottenPressingPowerIsSentAgain();
    void uploadCarriesRoundedCalibration_data();
    void uploadCarriesRoundedCalibration();
    void operationsAndRefusalsAreLogged();

private:
    // Sends "CM" after whatever the test sent and returns all bytes before it: the queue
    // keeps order, so this also shows that nothing else was sent.
    QByteArray sentBefore();

    // The protocol holds only a raw pointer to m_port, which in turn talks to m_sim.
    std::unique_ptr<SimulatedInstrument> m_sim;
    std::unique_ptr<DevicePort> m_port;
    std::unique_ptr<DeviceProtocol> m_protocol;
};

void TestDeviceProtocol::init()
{
    Settings &s = Settings::instance();
    s.power_pressing = 1;
    s.needle_pressing = DOWN;
    s.x_axis_compression_ratio = 1;
    s.y_axis_compression_ratio = 1;
    s.rack_prpendicular = 0;
    // Removing the file makes the first save visible, and lets a test prove that nothing was
    // saved.
    QFile::remove(TestEnvironment::settingsPath());

    m_sim = std::make_unique<SimulatedInstrument>(SimulatedInstrument::ContourInstrument);
    QVERIFY(m_sim->open());
    m_sim->setIdleInterval(0);
    m_port = InstrumentTestSetup::openPortOn(*m_sim);
    QVERIFY(m_port);
    m_protocol = std::make_unique<DeviceProtocol>();
    // The protocol does not own the port; cleanup releases the protocol before the port for that
    // reason.
    m_protocol->setPort(m_port.get());
}

void TestDeviceProtocol::cleanup()
{
    // Released in reverse order of dependence, so the protocol never uses a port that is already
    // gone.
    m_protocol.reset();
    m_port.reset();
    m_sim.reset();
}

QByteArray TestDeviceProtocol::sentBefore()
{
    m_port->send("CM");
    // A marker string that matches no expected bytes, so a missing sentinel fails the comparison
    // instead of hanging the test.
    if (!m_sim->waitForCommand("CM"))
        return "(no sentinel)";
    // chopped(2) removes the "CM" sentinel itself.
    return m_sim->receivedBytes().chopped(2);
}

void TestDeviceProtocol::sendsEachCommandByteForByte_data()
{
    // A row carries only an index, so the std::function never has to pass through QVariant.
    QTest::addColumn<int>("index");
    for (int i = 0; i < commandCases().size(); ++i)
        QTest::newRow(commandCases().at(i).name) << i;
}

void TestDeviceProtocol::sendsEachCommandByteForByte()
{
    QFETCH(int, index);
    const CommandCase &c = commandCases().at(index);
    c.operation(*m_protocol);
    QCOMPARE(sentBefore(), c.bytes);
}

void TestDeviceProtocol::calibrationValueIsRoundedToFiveDigits_data()
{
    QTest::addColumn<double>("ra");
    QTest::addColumn<QByteArray>("bytes");

    // The value is multiplied by 1000, rounded and padded to at least five digits after "Ka". For
    // example 0.297 becomes 297, giving "Ka00297", and 150.25 becomes 150250, which keeps all six
    // digits.
    QTest::newRow("1") << 1.0 << QByteArray("Ka01000");
    QTest::newRow("1.2") << 1.2 << QByteArray("Ka01200");
    QTest::newRow("0.297") << 0.297 << QByteArray("Ka00297");
    QTest::newRow("4.19") << 4.19 << QByteArray("Ka04190");
    QTest::newRow("0.05") << 0.05 << QByteArray("Ka00050");
    QTest::newRow("98.765") << 98.765 << QByteArray("Ka98765");
    QTest::newRow("150.25 keeps six digits") << 150.25 << QByteArray("Ka150250");
    QTest::newRow("1.005 rounds up") << 1.005 << QByteArray("Ka01005");
    QTest::newRow("0.0004 rounds to 0") << 0.0004 << QByteArray("Ka00000");
}

void TestDeviceProtocol::calibrationValueIsRoundedToFiveDigits()
{
    QFETCH(double, ra);
    QFETCH(QByteArray, bytes);

    Settings::instance().calibration_Ra_value = ra;
    m_protocol->sendCalibrationRaValue();
    QCOMPARE(sentBefore(), bytes);
}

void TestDeviceProtocol::contourCalibrationSendsCrAfter200ms_data()
{
    QTest::addColumn<int>("busyMs"); // the program busy right after the call
    QTest::newRow("idle program") << 0;
    // "Ke00000" reaches the port late: "Cr" still follows it by 200 ms.
    QTest::newRow("busy program") << 60;
}

void TestDeviceProtocol::contourCalibrationSendsCrAfter200ms()
{
    QFETCH(int, busyMs);
    // Records the time at which the port was handed each command, so any time spent inside the
    // test does not count toward the delay.
    m_sim->recordSendsOf(m_port.get());
    m_protocol->startContourCalibration();
    // Blocks this thread, so the event loop cannot run until the sleep ends.
    QThread::msleep(static_cast<unsigned long>(busyMs));
    QVERIFY(m_sim->waitForCommand("Cr"));
    QCOMPARE(m_sim->commandTexts(), QList<QByteArray>({"Ke00000", "Cr"}));
    // Measured where the port was handed the commands (1 ms for the clock); only ten times
    // the delay is taken for a wrong one.
    const QList<SimulatedInstrument::Command> sent = m_sim->sentCommands();
    QCOMPARE(sent.size(), 2);
    // The gap is measured between the two sends as the port saw them.
    const qint64 delay = sent.at(1).msecs - sent.at(0).msecs;
    QVERIFY2(delay >= 199 && delay < 2000, qPrintable(QString::number(delay)));
}

void TestDeviceProtocol::pressingPowerIsSentOnlyWhenChanged()
{
    m_protocol->changePressingPower(UP, 3);
    // The second identical call must send nothing.
    m_protocol->changePressingPower(UP, 3);
    QCOMPARE(sentBefore(), QByteArray("Pu3"));
    QCOMPARE(Settings::instance().power_pressing, 3);
    QCOMPARE(Settings::instance().needle_pressing, int(UP));
    {
        // Scoped so that the QSettings reader is gone before later steps save to the same file.
        QSettings file(TestEnvironment::settingsPath(), QSettings::IniFormat);
        QCOMPARE(file.value("device/power_pressing").toInt(), 3);
        QCOMPARE(file.value("movement/needle_pressing").toInt(), int(UP));
    }

    // A protocol built later takes the saved values as the ones sent last.
    m_sim->clearReceived();
    // Built after the save, this protocol must treat the stored power of 3, UP as already sent, so
    // the same request produces no bytes.
    DeviceProtocol fresh;
    fresh.setPort(m_port.get());
    fresh.changePressingPower(UP, 3);
    QCOMPARE(sentBefore(), QByteArray());

    m_sim->clearReceived();
    // A change of direction alone counts as a change; "Pd" carries DOWN, and only the first of the
    // two calls is sent.
    m_protocol->changePressingPower(DOWN, 10);
    m_protocol->changePressingPower(DOWN, 10);
    QCOMPARE(sentBefore(), QByteArray("Pd10"));
}

void TestDeviceProtocol::pressingPowerDroppedByAClosedPortIsOfferedAgain()
{
    // A port whose lister offers no candidates, so any send fails and emits portLost.
    DevicePort closed([] { return QList<DevicePort::PortCandidate>(); });
    DeviceProtocol protocol;
    protocol.setPort(&closed);
    QSignalSpy lost(&closed, &DevicePort::portLost);
    protocol.changePressingPower(UP, 7);
    QCOMPARE(lost.count(), 1);
    // A failed send must not change Settings or write the file; otherwise the retry below would be
    // skipped as a repeat.
    QCOMPARE(Settings::instance().power_pressing, 1);
    QVERIFY(!QFile::exists(TestEnvironment::settingsPath()));

    protocol.setPort(m_port.get());
    // The same value on a working port is sent in full and only then stored.
    protocol.changePressingPower(UP, 7);
    QCOMPARE(sentBefore(), QByteArray("Pu7"));
    QCOMPARE(Settings::instance().power_pressing, 7);
}

void TestDeviceProtocol::forgottenPressingPowerIsSentAgain()
{
    m_protocol->changePressingPower(UP, 4);
    // After forgetting, the next call is sent even though the value is unchanged, and the one
    // after it is a repeat again, giving exactly two "Pu4".
    m_protocol->forgetPressingPower();
    m_protocol->changePressingPower(UP, 4);
    m_protocol->changePressingPower(UP, 4);
    QCOMPARE(sentBefore(), QByteArray("Pu4Pu4"));
}

void TestDeviceProtocol::uploadCarriesRoundedCalibration_data()
{
    QTest::addColumn<double>("xRatio");
    QTest::addColumn<double>("yRatio");
    QTest::addColumn<double>("perpendicular");
    QTest::addColumn<QVector<qint32>>("words");

    // Ratios are sent times 1,000,000 and perpendicularity times 100, each rounded. For example
    // 0.98 gives 980000, 0.9999999 rounds to 1000000, and -1.25 gives -125.
    QTest::newRow("ratio 1, perpendicularity 0.5") << 1.0 << 1.0 << 0.5 << QVector<qint32>{1000000, 1000000, 50};
    QTest::newRow("0.29 carries 29") << 1.0 << 0.98 << 0.29 << QVector<qint32>{1000000, 980000, 29};
    QTest::newRow("1.005 carries 1005000") << 1.005 << 1.0 << 0.0 << QVector<qint32>{1005000, 1000000, 0};
    QTest::newRow("0.9999999 rounds") << 0.9999999 << 1.0 << 0.0 << QVector<qint32>{1000000, 1000000, 0};
    QTest::newRow("negative perpendicularity") << 1.0 << 1.0 << -1.25 << QVector<qint32>{1000000, 1000000, -125};
}

void TestDeviceProtocol::uploadCarriesRoundedCalibration()
{
    QFETCH(double, xRatio);
    QFETCH(double, yRatio);
    QFETCH(double, perpendicular);
    QFETCH(QVector<qint32>, words);

    Settings &s = Settings::instance();
    s.x_axis_compression_ratio = xRatio;
    s.y_axis_compression_ratio = yRatio;
    s.rack_prpendicular = perpendicular;
    m_protocol->uploadDeviceSettings();
    const QByteArray upload = sentBefore();
    // The upload is one byte, 'O', followed by 30 words of 4 bytes, 121 bytes in all.
    QCOMPARE(upload.size(), 121);
    QCOMPARE(upload.at(0), 'O');
    for (int i = 0; i < 3; ++i)
        QCOMPARE(wordAt(upload, i), words.at(i));
    // Only the first three words carry values; the remaining 108 bytes must be zero.
    QCOMPARE(upload.mid(13), QByteArray(108, '\0'));
    // The simulator records the whole upload as one command, not as pieces.
    QCOMPARE(m_sim->commandTexts().first(), upload);
}

void TestDeviceProtocol::operationsAndRefusalsAreLogged()
{
    m_protocol->autoMaxCalib();
    m_protocol->changePressingPower(UP, 6);
    // 120 is outside the range for setMmPerRotation, so nothing is sent, but a warning must still
    // reach the log.
    m_protocol->setMmPerRotation(120);
    // logger is the shared global logger; the test reads its file straight from disk.
    const QString log = QString::fromUtf8(TestEnvironment::readFile(QString::fromStdString(logger.fileName())));
    QVERIFY(log.contains("INFO: autoMaxCalib\n"));
    QVERIFY(log.contains("INFO: changePressingPower to value: Pu6\n"));
    QVERIFY(log.contains("WARNING: setMmPerRotation: value 120"));
}

ARDENTIX_TEST_MAIN(TestDeviceProtocol)
#include "tst_deviceprotocol.moc"
