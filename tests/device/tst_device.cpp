/*
 * Drives a Device against a simulated instrument on a pseudo-terminal and checks what it writes to
 * the port and which signals it emits: identification and set-up, start and stop sequences, parsed
 * contour and profile data, calibration and centre-search progress, and macro axis moves. Most
 * tests build a Rig, wait on QSignalSpy objects or poll the event loop, then compare the
 * simulator's received commands with an expected list. A few tests build a Device whose port
 * lister returns no candidates, so no port is found and the status handlers are called directly.
 * Settings::instance() and the logger's file are shared by every test, so init resets the
 * instrument settings before each one, and log checks compare counts or the last line rather than
 * the whole file.
 */
#include "ContourParser.h"
#include "Device.h"
#include "EventLoop.h"
#include "Logger.h"
#include "ProfileParser.h"
#include "Settings.h"
#include "InstrumentTestSetup.h"
#include "SimulatedInstrument.h"
#include "TestEnvironment.h"
#include "Types.h"

#include <QSignalSpy>

#include <QThread>

#include <functional>
#include <limits>
#include <memory>

using InstrumentMessages::ContourSample;

namespace {

// A simulated instrument on a pseudo-terminal and the Device that finds it.
struct Rig
{
    // The simulator is opened before the Device exists, so the port lister the Device receives
    // already offers the pseudo-terminal. The spy is made right after the Device and before any
    // wait lets events run, so it can catch the first newDeviceType.
    explicit Rig(SimulatedInstrument::Kind kind)
        : sim(kind)
    {
        // Kept as a flag because a constructor cannot use QVERIFY; tests check rig.opened
        // themselves.
        opened = sim.open();
        device = std::make_unique<Device>(sim.portLister());
        identified = std::make_unique<QSignalSpy>(device.get(), &Device::newDeviceType);
        sim.recordSendsOf(device.get());
    }

    // Returns at once if the spy already holds an emission, otherwise waits up to 5 s for one. It
    // can therefore be called again after identification has already happened, as waitSetUp does.
    bool waitIdentified() { return !identified->isEmpty() || identified->wait(5000); }
    // A contour instrument identified and set up: the speed "SX0" is its last set-up command.
    bool waitSetUp() { return waitIdentified() && sim.waitForCommand("SX0"); }

    // Runs until the device has passed on a contour packet with this x: the position a
    // macro step starts from, or the one that must not end it.
    bool waitForX(int x)
    {
        // Latched: once a packet with this x has passed, later packets with another x cannot reset
        // it.
        bool seen = false;
        const QMetaObject::Connection watching = QObject::connect(
            device.get(), &Device::contourDataReceived, [&](const ContourData &data) { seen = seen || data.x == x; });
        const bool ok = runUntil([&] { return seen; }, 5000);
        // The lambda refers to the local seen. Without the disconnect, every later
        // contourDataReceived would write through a dangling reference.
        QObject::disconnect(watching);
        return ok;
    }

    // Commands received since the last clear, without the profilometer's keep-alive "CT".
    QList<QByteArray> commands() const
    {
        // Works on a copy, so the simulator's own list keeps the "CT" entries. Example: {"CS",
        // "CT", "CC"} becomes {"CS", "CC"}.
        QList<QByteArray> texts = sim.commandTexts();
        // removeAll drops every "CT", wherever it sits in the list.
        texts.removeAll("CT");
        return texts;
    }

    SimulatedInstrument sim;
    bool opened = false;
    std::unique_ptr<Device> device;
    std::unique_ptr<QSignalSpy> identified;
};

QString readLog()
{
    // Reads the whole log file named by the global logger. Callers look only at its end or count
    // one line, so entries left by earlier tests do not matter.
    return QString::fromUtf8(TestEnvironment::readFile(QString::fromStdString(logger.fileName())));
}

// What is wrong with a stop sequence as the device sent it (empty when nothing): four "CC"
// 20 ms apart and then `last`. A step may come late on a busy machine, never early (1 ms
// for the clock). The shortest gap shows the spacing the device keeps; only ten times it
// (every gap late by that much) is taken for a wrong spacing.
QString stopSequenceFault(const QList<SimulatedInstrument::Command> &sent, const QByteArray &last)
{
    QList<QByteArray> texts;
    for (const SimulatedInstrument::Command &command : sent)
        texts << command.bytes;
    // Checking the texts first also guarantees at least four entries before the gap loop indexes
    // them.
    if (texts != QList<QByteArray>{"CC", "CC", "CC", "CC", last})
        return QStringLiteral("sent: ") + QString::fromLatin1(texts.join(' '));
    QStringList gaps;
    qint64 shortest = std::numeric_limits<qint64>::max();
    bool early = false;
    // Only the three gaps between the four "CC" are measured; the time from the last "CC" to
    // `last` is not checked. Example: gaps 20 21 20 give shortest 20 and none below 19, so the
    // result is empty. Gaps 25 20 18 are early and are returned as "gaps in ms: 25 20 18". Gaps
    // 200 210 250 give shortest 200 and are also returned.
    for (int i = 1; i < 4; ++i) {
        const qint64 gap = sent.at(i).msecs - sent.at(i - 1).msecs;
        gaps << QString::number(gap);
        shortest = qMin(shortest, gap);
        early = early || gap < 19;
    }
    if (early || shortest >= 200)
        return QStringLiteral("gaps in ms: ") + gaps.join(' ');
    return {};
}

QByteArray contourPacket(int consoleHeight, int probeHeight, int x, bool withY = false, int y = 0)
{
    // y is written to word4 even when withY is false; hasWord4 carries withY so the packet builder
    // can decide.
    ContourSample s;
    s.word1 = quint32(consoleHeight);
    s.word2 = quint32(probeHeight);
    s.word3 = quint32(x);
    s.hasWord4 = withY;
    s.word4 = quint32(y);
    return InstrumentMessages::dataPacket(s);
}

} // namespace

// QtTest runs the private slots as test functions in declaration order, calls init before each
// one, and feeds every function that has a _data twin once per row.
class TestDevice : public QObject
{
    Q_OBJECT

private slots:
    // Also runs before each data row, so a row that changes Settings cannot affect the next row.
    void init();

    void identifiesAndSetsUpEachInstrument_data();
    void identifiesAndSetsUpEachInstrument();
    void foundAgainAfterLossIsIdentifiedAndSetUpAgain();
    void setUpCompletesWhenTheParserReadsData_data();
    void setUpCompletesWhenTheParserReadsData();
    void losingThePortWhileRecordingEndsTheRecording();
    void receivedBytesReachTheRawTerminal();

    void startSendsTheCommandOfTypeAndMode_data();
    void startSendsTheCommandOfTypeAndMode();
    void profilometerStartMovesTheParserToTraceStart();
    void startThatSendsNothingRecordsNothing();
    void stopSendsFourCCThenCAOrCV_data();
    void stopSendsFourCCThenCAOrCV();

    void contourStatusLine_data();
    void contourStatusLine();
    void profilometerHeightGivesBarValueAndStatusLine();
    void profilometerTracePointsAndEndOfTrace();
    void crashReportEndsTheRecording();

    void speedCommandFollowsTheCurrentType_data();
    void speedCommandFollowsTheCurrentType();
    void setDeviceTypeSwitchesProfileModeOnly();
    void rawCommandLosesItsLineFeeds();
    void profilometerCalibrationWaitsForItsEndThenSendsTraceLength();
    void calibrationWithoutProfilometerParserSendsNothing();
    void uploadSendsTheParameterBlock();

    void calibrationStages_data();
    void calibrationStages();
    void centreSearchStages_data();
    void centreSearchStages();

    void macroDrivesTheAxesOfTheContourInstrument();
    void macroBeforeIdentificationDoesNothing();
    void closingTheProgramStopsAMacroDrive();
};

void TestDevice::init()
{
    InstrumentTestSetup::resetInstrumentSettings();
    Settings &s = Settings::instance();
    // Fixed starting values. Individual tests overwrite calibration_Ra_value and rack_prpendicular
    // when their expected commands depend on them.
    s.calibration_Ra_value = 1;
    s.x_axis_compression_ratio = 1;
    s.y_axis_compression_ratio = 1;
    s.rack_prpendicular = 0;
}

// Each row gives the simulated instrument kind, measurement mode and sensor-test flag, then the
// type the device must report and the exact set-up commands in order.
void TestDevice::identifiesAndSetsUpEachInstrument_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("testSensor");
    QTest::addColumn<int>("type");
    QTest::addColumn<QList<QByteArray>>("setup");

    // The pressing power goes out after every identification, changed or not.
    QTest::newRow("contour instrument") << int(SimulatedInstrument::ContourInstrument) << 0 << false << int(CONTOUR)
                                        << QList<QByteArray>{"CP", "CO", "CM", "Pd1", "SX0"};
    // Same instrument and same commands as the row above, but mode 2 must make the device report
    // CONTOURPROF instead of CONTOUR.
    QTest::newRow("contour instrument, roughness sensor")
        << int(SimulatedInstrument::ContourInstrument) << 2 << false << int(CONTOURPROF)
        << QList<QByteArray>{"CP", "CO", "CM", "Pd1", "SX0"};
    QTest::newRow("profilometer") << int(SimulatedInstrument::Profilometer) << 0 << false << int(PROFILE)
                                  << QList<QByteArray>{"CP", "CM", "Pd1", "PF2", "PL1", "PS0"};
    // The sensor-test flag adds "Cq" just before the profilometer's final "PS0".
    QTest::newRow("profilometer, sensor test") << int(SimulatedInstrument::Profilometer) << 0 << true << int(PROFILE)
                                               << QList<QByteArray>{"CP", "CM", "Pd1", "PF2", "PL1", "Cq", "PS0"};
    // The flag is set here too, yet no "Cq" is expected, and the set-up ends with "SX0" like the
    // contour instrument's.
    QTest::newRow("small profilometer") << int(SimulatedInstrument::SmallProfilometer) << 0 << true
                                        << int(PROFILE_MINI)
                                        << QList<QByteArray>{"CP", "CM", "Pd1", "PF2", "PL1", "SX0"};
}

void TestDevice::identifiesAndSetsUpEachInstrument()
{
    QFETCH(int, kind);
    QFETCH(int, mode);
    QFETCH(bool, testSensor);
    QFETCH(int, type);
    QFETCH(QList<QByteArray>, setup);

    Settings::instance().measurement_mode = mode;
    Settings::instance().test_sensor_mode = testSensor;
    // The stored type is set to something other than the expected one (CONTOUR for a profilometer,
    // PROFILE otherwise). The later Settings comparison can then pass only if the device wrote the
    // type itself.
    Settings::instance().device_type = type == PROFILE ? CONTOUR : PROFILE;
    Rig rig{SimulatedInstrument::Kind(kind)};
    QVERIFY(rig.opened);
    QSignalSpy opened(rig.device.get(), &Device::deviceOpened);
    QVERIFY(rig.waitIdentified());
    // The outer first() is the first emission's argument list; the inner first() is its only
    // argument, the type.
    QCOMPARE(rig.identified->first().first().toInt(), type);
    QCOMPARE(opened.count(), 1);
    QCOMPARE(opened.first().first().toString(), rig.sim.portName());
    QCOMPARE(int(rig.device->type()), type);
    // Waits for the last expected command, then pauses 50 ms so that any extra command would have
    // arrived. The prefix comparison shows a wrong order as a readable diff, and the size
    // comparison catches anything extra.
    QVERIFY(rig.sim.waitForCommand(setup.last()));
    QTest::qWait(50);
    QCOMPARE(rig.commands().mid(0, setup.size()), setup);
    QCOMPARE(rig.commands().size(), setup.size());

    // The type is stored and the file saved.
    QCOMPARE(Settings().device_type, type);
    const bool contour = type != PROFILE;
    // Every type except PROFILE gets a ContourParser. For example, the small profilometer row
    // expects PROFILE_MINI, so contour is true and a ContourParser is required.
    QCOMPARE(qobject_cast<ContourParser *>(rig.device->currentParser()) != nullptr, contour);
    QCOMPARE(qobject_cast<ProfileParser *>(rig.device->currentParser()) != nullptr, !contour);
}

void TestDevice::foundAgainAfterLossIsIdentifiedAndSetUpAgain()
{
    Rig rig(SimulatedInstrument::ContourInstrument);
    QVERIFY(rig.waitSetUp());
    // Only the address is kept, for comparison after the reconnection; it is never dereferenced.
    const DeviceParser *first = rig.device->currentParser();

    QSignalSpy lost(rig.device.get(), &Device::deviceLost);
    QSignalSpy stopped(rig.device.get(), &Device::pushButtonStopTrace);
    rig.sim.dropLink();
    // Both in one go: the loss, then the identification that finds the port closed.
    QVERIFY(lost.wait(3000));
    // The single wait sees both emissions, and no pushButtonStopTrace comes because no recording
    // was running.
    QCOMPARE(lost.count(), 2);
    QCOMPARE(stopped.count(), 0);
    QVERIFY(!rig.device->isPortOpen());

    // Bytes go to the new identification although the old parser is still there.
    rig.sim.clearReceived();
    QVERIFY(rig.sim.open());
    // The spy already holds the first identification, so the second one is recognised by the count
    // reaching 2.
    QVERIFY(QTest::qWaitFor([&] { return rig.identified->count() == 2; }, 8000));
    QVERIFY(rig.sim.waitForCommand("SX0"));
    QCOMPARE(rig.commands(), (QList<QByteArray>{"CP", "CO", "CM", "Pd1", "SX0"}));
    QVERIFY(rig.device->currentParser() != first);
}

void TestDevice::setUpCompletesWhenTheParserReadsData_data()
{
    QTest::addColumn<int>("kind");
    // The waiting bytes are written during set-up and must leave it incomplete; the completing
    // bytes are written afterwards and must finish it.
    QTest::addColumn<QByteArray>("waiting");    // leaves the set-up incomplete
    QTest::addColumn<QByteArray>("completing"); // empty: complete with the identification

    // The set-up is complete once the first packet has reported the instrument's status;
    // the parser takes a packet once the bytes after it have arrived.
    const QByteArray packet = contourPacket(1000, 500, 3000000);
    // The contour instrument gets its set-up reply (handshake and parameter block) plus one
    // packet. That packet is taken only once the completing copy arrives after it, which is when
    // setUpChanged must fire.
    QTest::newRow("contour instrument: its reply to the set-up, then a packet")
        << int(SimulatedInstrument::ContourInstrument)
        << InstrumentMessages::handshake() + InstrumentMessages::parameterBlock({1000000, 1000000, 0}) + packet
        << packet;
    // No set-up reply comes: its parser takes packets once it has given up waiting for
    // one, after 200 bytes (here in the middle of the 15th packet).
    QTest::newRow("small profilometer: bytes to give up the handshake, then a packet")
        << int(SimulatedInstrument::SmallProfilometer) << packet.repeated(15) << packet.repeated(2);
    // Both columns are empty, so the test skips the write block and expects the set-up to be
    // complete already with the identification.
    QTest::newRow("profilometer: nothing to wait for")
        << int(SimulatedInstrument::Profilometer) << QByteArray() << QByteArray();
}

void TestDevice::setUpCompletesWhenTheParserReadsData()
{
    QFETCH(int, kind);
    QFETCH(QByteArray, waiting);
    QFETCH(QByteArray, completing);
    Rig rig{SimulatedInstrument::Kind(kind)};
    // Only the identification reply and what the test writes: no idle reports.
    rig.sim.setIdleInterval(0);
    // The usual identification reply is padded with 20 - 4 = 16 spaces.
    rig.sim.setIdentificationReply(SimulatedInstrument::identificationReply(SimulatedInstrument::Kind(kind))
                                   + QByteArray(20 - 4, ' '));
    // An empty reply to "CO" means the contour instrument's set-up reply comes only from the
    // waiting bytes the test writes.
    rig.sim.setReply("CO", QByteArray());
    QSignalSpy changes(rig.device.get(), &Device::setUpChanged);
    int read = 0;
    // Counts the characters the device has passed on. Once this equals writtenBytes().size(), the
    // device has read everything written, so the isSetUp check that follows is not racing with
    // unread bytes.
    connect(rig.device.get(), &Device::rowDataFromDevice, this, [&](const QString &bytes) { read += bytes.size(); });
    QVERIFY(!rig.device->isSetUp());
    QVERIFY(rig.waitIdentified());

    if (!completing.isEmpty()) {
        // The waiting bytes go out only once the set-up has reached "CM".
        QVERIFY(rig.sim.waitForCommand("CM"));
        rig.sim.write(waiting);
        QVERIFY(rig.sim.waitForCommand("SX0"));
        QVERIFY(runUntil([&] { return read == rig.sim.writtenBytes().size(); }, 10000));
        QVERIFY(!rig.device->isSetUp());
        QCOMPARE(changes.count(), 0);
        rig.sim.write(completing);
        QVERIFY(changes.wait(10000));
    }
    QVERIFY(rig.device->isSetUp());
    // Exactly one setUpChanged by this point, carrying true, whether the set-up completed through
    // the packets or with the identification.
    QCOMPARE(changes.count(), 1);
    QCOMPARE(changes.first().first().toBool(), true);

    // A lost port takes the set-up with it.
    rig.sim.dropLink();
    // The loss must emit a second setUpChanged, and that one carries false.
    QVERIFY(QTest::qWaitFor([&] { return changes.count() == 2; }, 3000));
    QCOMPARE(changes.last().first().toBool(), false);
    QVERIFY(!rig.device->isSetUp());
}

void TestDevice::losingThePortWhileRecordingEndsTheRecording()
{
    Rig rig(SimulatedInstrument::ContourInstrument);
    QVERIFY(rig.waitIdentified());
    rig.device->startTrace();
    QVERIFY(rig.device->isTracing());

    QStringList events;
    // Starts as true, so the check below passes only if isTracing had already turned false when
    // pushButtonStopTrace was emitted.
    bool tracingAtStop = true;
    connect(rig.device.get(), &Device::deviceLost, this, [&] { events << "deviceLost"; });
    connect(rig.device.get(), &Device::pushButtonStopTrace, this, [&] {
        events << "pushButtonStopTrace";
        tracingAtStop = rig.device->isTracing();
        // The panel's answer: it must not send anything to the closed port.
        rig.device->stopTrace();
    });
    rig.sim.dropLink();
    // Waits for at least three events, but only the first three are compared because later port
    // searches keep adding more.
    QVERIFY(QTest::qWaitFor([&] { return events.size() >= 3; }, 3000));
    // (The port search adds two more for every search that finds nothing.)
    QCOMPARE(events.mid(0, 3), (QStringList{"deviceLost", "pushButtonStopTrace", "deviceLost"}));
    QVERIFY(!tracingAtStop);
    QVERIFY(!rig.device->isTracing());
}

void TestDevice::receivedBytesReachTheRawTerminal()
{
    Rig rig(SimulatedInstrument::ContourInstrument);
    QString shown;
    connect(rig.device.get(), &Device::rowDataFromDevice, this, [&](const QString &text) { shown += text; });
    QVERIFY(rig.waitIdentified());
    // More than 200 characters shown means the idle stream is flowing.
    QVERIFY(QTest::qWaitFor([&] { return shown.size() > 200; }, 3000));
    // The simulated instrument writes from this thread: once quiet, what it wrote is final,
    // and the device may still be reading the rest when the machine is busy.
    rig.sim.setIdleInterval(0);
    const QByteArray written = rig.sim.writtenBytes();
    // Waits up to 5 s for the sizes to match, then compares the content. Latin-1 maps each byte to
    // one character, so the sizes are comparable.
    QTRY_COMPARE_WITH_TIMEOUT(shown.size(), written.size(), 5000);
    QCOMPARE(shown, QString::fromLatin1(written.constData(), written.size()));
}

// Each row gives the stored type and measurement mode and the single start command expected. Modes
// 0 and 2 give "CS", mode 1 gives "Cs" and mode 3 gives "CL", except that the small profilometer
// and the additional trace rows both give "CS".
void TestDevice::startSendsTheCommandOfTypeAndMode_data()
{
    QTest::addColumn<int>("storedType");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QByteArray>("command");

    QTest::newRow("contour, contour measurement") << int(CONTOUR) << 0 << QByteArray("CS");
    QTest::newRow("contour, roughness") << int(CONTOUR) << 1 << QByteArray("Cs");
    QTest::newRow("contour, roughness sensor") << int(CONTOUR) << 2 << QByteArray("CS");
    QTest::newRow("contour, additional axis") << int(CONTOUR) << 3 << QByteArray("CL");
    QTest::newRow("contour profile, additional axis") << int(CONTOURPROF) << 3 << QByteArray("CL");
    QTest::newRow("small profilometer") << int(PROFILE_MINI) << 1 << QByteArray("CS");
    // A parser exists (of the identified contour instrument).
    QTest::newRow("additional trace") << int(ADDITIONAL_TRACE) << 0 << QByteArray("CS");
}

void TestDevice::startSendsTheCommandOfTypeAndMode()
{
    QFETCH(int, storedType);
    QFETCH(int, mode);
    QFETCH(QByteArray, command);

    Rig rig(SimulatedInstrument::ContourInstrument);
    QVERIFY(rig.waitSetUp());
    rig.sim.clearReceived();
    // The type and mode are changed after identification, so the command chosen depends on
    // Settings at the moment startTrace is called.
    Settings::instance().device_type = storedType;
    Settings::instance().measurement_mode = mode;
    const int before = rig.device->recordingNumber();
    rig.device->startTrace();
    QVERIFY(rig.device->isTracing());
    // Each accepted start raises recordingNumber by exactly one.
    QCOMPARE(rig.device->recordingNumber(), before + 1);
    QVERIFY(rig.sim.waitForCommand(command));
    QTest::qWait(30);
    // After the clear, the start command is the only thing received.
    QCOMPARE(rig.commands(), QList<QByteArray>{command});
    QVERIFY(readLog().endsWith("INFO: startTrace\n"));
}

void TestDevice::profilometerStartMovesTheParserToTraceStart()
{
    Rig rig(SimulatedInstrument::Profilometer);
    QVERIFY(rig.waitIdentified());
    rig.sim.clearReceived();
    rig.device->startTrace();
    QVERIFY(rig.device->isTracing());
    // The static_cast relies on profilometer identification creating a ProfileParser, as
    // identifiesAndSetsUpEachInstrument checks.
    QCOMPARE(static_cast<ProfileParser *>(rig.device->currentParser())->state(), int(ProfileParser::TraceStart));
    QVERIFY(rig.sim.waitForCommand("CS"));
}

void TestDevice::startThatSendsNothingRecordsNothing()
{
    // A device that never names itself: the port is open, no parser exists, and nothing
    // but the identification request is written to it.
    SimulatedInstrument silent(SimulatedInstrument::Profilometer);
    silent.setIdentificationReply("?");
    silent.setIdleInterval(0);
    QVERIFY(silent.open());
    Device unidentified(silent.portLister());
    QVERIFY(silent.waitForCommand("CP"));
    // The spy is attached only after "CP" has arrived, so the identification request itself is not
    // counted.
    QSignalSpy written(&unidentified, &Device::commandSent);
    Settings::instance().device_type = PROFILE;
    unidentified.startTrace();
    QVERIFY(!unidentified.isTracing());
    // A command accepted would be written at the next pass of the event loop.
    QCoreApplication::processEvents();
    QCOMPARE(written.count(), 0);

    // No start command for the mode or the type.
    Rig rig(SimulatedInstrument::ContourInstrument);
    QVERIFY(rig.waitSetUp());
    rig.sim.clearReceived();
    Settings::instance().device_type = CONTOUR;
    // Mode 4 here, and type 7 below, match none of the rows that startSendsTheCommandOfTypeAndMode
    // accepts, so both starts are refused.
    Settings::instance().measurement_mode = 4;
    rig.device->startTrace();
    QVERIFY(!rig.device->isTracing());
    Settings::instance().device_type = 7;
    rig.device->startTrace();
    QVERIFY(!rig.device->isTracing());

    // The port is closed: "CS" does not go out.
    Settings::instance().device_type = CONTOUR;
    Settings::instance().measurement_mode = 0;
    rig.sim.dropLink();
    QVERIFY(QTest::qWaitFor([&] { return !rig.device->isPortOpen(); }, 3000));
    rig.device->startTrace();
    QVERIFY(!rig.device->isTracing());
    // The list has been empty since the clear, so this one comparison covers all three refused
    // starts: bad mode, bad type and closed port.
    QCOMPARE(rig.commands(), QList<QByteArray>{});
}

void TestDevice::stopSendsFourCCThenCAOrCV_data()
{
    QTest::addColumn<int>("storedType");
    QTest::addColumn<QByteArray>("last");
    // Milliseconds the test thread blocks right after the stop, keeping the event loop from
    // running.
    QTest::addColumn<int>("busyMs"); // the program busy right after the stop was asked

    // Contour and small-profilometer types end the sequence with "CA"; profilometer and
    // additional-trace types end it with "CV".
    QTest::newRow("contour instrument") << int(CONTOUR) << QByteArray("CA") << 0;
    QTest::newRow("small profilometer") << int(PROFILE_MINI) << QByteArray("CA") << 0;
    QTest::newRow("profilometer") << int(PROFILE) << QByteArray("CV") << 0;
    QTest::newRow("additional trace") << int(ADDITIONAL_TRACE) << QByteArray("CV") << 0;
    // The first "CC" reaches the port late: the second must still follow it 20 ms later,
    // not at once.
    QTest::newRow("contour instrument, busy program") << int(CONTOUR) << QByteArray("CA") << 30;
}

void TestDevice::stopSendsFourCCThenCAOrCV()
{
    QFETCH(int, storedType);
    QFETCH(QByteArray, last);
    QFETCH(int, busyMs);

    Rig rig(SimulatedInstrument::ContourInstrument);
    QVERIFY(rig.waitSetUp());
    rig.device->stopTrace();
    // The recording is started and "CS" awaited before the clear, so the commands compared
    // afterwards belong only to the stop.
    rig.device->startTrace();
    QVERIFY(rig.sim.waitForCommand("CS"));
    rig.sim.clearReceived();
    Settings::instance().device_type = storedType;
    // A second stop within the sequence, once its second "CC" has gone out, adds nothing.
    connect(rig.device.get(), &Device::commandSent, this, [&] {
        if (rig.sim.sentCommands().size() == 2)
            rig.device->stopTrace();
    });

    // Counted before the stop, so the test can require exactly one new log line even though a
    // second stopTrace comes during the sequence.
    const int logged = readLog().count("INFO: stopTrace\n");
    rig.device->stopTrace();
    QVERIFY(!rig.device->isTracing());
    // msleep(0) returns at once. 30 ms delays the first "CC" while the later steps must still keep
    // their own spacing.
    QThread::msleep(static_cast<unsigned long>(busyMs));
    QVERIFY(rig.sim.waitForCommand(last));
    // A stop that started over would have sent its "CC" before this.
    QCOMPARE(rig.commands(), (QList<QByteArray>{"CC", "CC", "CC", "CC", last}));
    QCOMPARE(readLog().count("INFO: stopTrace\n"), logged + 1);
    // Checks the timing of the same commands whose texts were just compared.
    const QString fault = stopSequenceFault(rig.sim.sentCommands(), last);
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
}

// Each row gives a packet and the values part of the status line expected for it. The expected
// strings match x / 1000 and (console + probe / 1000) / 1000 shown to six significant digits. For
// example, 123456 and 789 give 123.456789, shown as 123.457, and x 1234567 gives 1234.567, shown
// as 1234.57.
void TestDevice::contourStatusLine_data()
{
    QTest::addColumn<QByteArray>("packet");
    QTest::addColumn<QString>("values");

    QTest::newRow("without y") << contourPacket(500, 250, 750) << "x: 0.75мм, высота иглы: 0.50025 мм";
    QTest::newRow("with y") << contourPacket(500, 250, 750, true, 1500)
                            << "x: 0.75мм, y: 1.5 мм, высота иглы: 0.50025 мм";
    QTest::newRow("six digits") << contourPacket(123456, 789, 1234567)
                                << "x: 1234.57мм, высота иглы: 123.457 мм";
}

void TestDevice::contourStatusLine()
{
    QFETCH(QByteArray, packet);
    QFETCH(QString, values);

    Rig rig(SimulatedInstrument::ContourInstrument);
    QVERIFY(rig.waitIdentified());
    // The static_cast relies on the contour instrument getting a ContourParser.
    QVERIFY(QTest::qWaitFor([&] { return static_cast<ContourParser *>(rig.device->currentParser())->state() == 2; },
                            3000));
    // Stops the idle reports and gives the bytes already on their way 50 ms to arrive, so the
    // packets written next are the last ones parsed.
    rig.sim.setIdleInterval(0);
    QTest::qWait(50);

    QStringList order;
    QString status;
    int bar = -1;
    ContourData data;
    connect(rig.device.get(), &Device::contourDataReceived, this, [&](const ContourData &d) {
        data = d;
        order << "data";
    });
    connect(rig.device.get(), &Device::setStatusBarText, this, [&](const QString &text) {
        status = text;
        order << "status";
    });
    connect(rig.device.get(), &Device::setBarValue, this, [&](int level) { bar = level; });
    // The parser takes a packet once the bytes after it have arrived: the first copy is
    // the last one parsed (after what is left of the idle stream).
    rig.sim.write(packet + packet);
    const QString expected = QStringLiteral("Устройство %1 с показателями %2").arg(rig.sim.portName(), values);
    QVERIFY(QTest::qWaitFor([&] { return status == expected; }, 3000));
    QTest::qWait(30);
    QCOMPARE(status, expected);
    // Only the final pair is checked: for the last packet, contourDataReceived comes before
    // setStatusBarText.
    QCOMPARE(order.mid(order.size() - 2), (QStringList{"data", "status"}));
    // The bar takes the probe height of the last data emitted.
    QCOMPARE(bar, data.probeHeight);
}

void TestDevice::profilometerHeightGivesBarValueAndStatusLine()
{
    Rig rig(SimulatedInstrument::Profilometer);
    rig.sim.setIdleHeight(1000);
    QVERIFY(rig.waitIdentified());
    QSignalSpy status(rig.device.get(), &Device::setStatusBarText);
    QSignalSpy bar(rig.device.get(), &Device::setBarValue);
    QVERIFY(status.wait(3000));
    // The bar shows 65535 minus the height, so idle height 1000 gives 64535, while the status line
    // shows the raw 1000.
    QCOMPARE(bar.first().first().toInt(), 65535 - 1000);
    QCOMPARE(status.first().first().toString(),
             QStringLiteral("Устройство %1 с показателем z: 1000").arg(rig.sim.portName()));
    // Every height report keeps the instrument's screen awake.
    QVERIFY(rig.sim.waitForCommand("CT"));
}

void TestDevice::profilometerTracePointsAndEndOfTrace()
{
    Rig rig(SimulatedInstrument::Profilometer);
    SimulatedInstrument::ProfileTraceScript script;
    script.density = 500;
    script.preliminary = {0x2101, 0x2202, 0x2303};
    script.scale = 100000;
    // 250 varied samples. The first is 0x0101 (257), the next adds 37 each time, and the modulo
    // keeps every value below 0x0101 + 0x7E00.
    for (int i = 0; i < 250; ++i)
        script.samples << quint16(0x0101 + (i * 37) % 0x7E00);
    script.pointIntervalMs = 2;
    rig.sim.setProfileTrace(script);
    QVERIFY(rig.waitIdentified());
    // "PS0" ends the profilometer set-up; waiting for it keeps set-up commands out of the list
    // that is cleared next.
    QVERIFY(rig.sim.waitForCommand("PS0"));

    QList<QPair<ProfilePoint, int>> points;
    int resets = 0;
    bool tracingAtStop = false;
    connect(rig.device.get(), &Device::profiloDataReceived, this,
            [&](const ProfilePoint &p, int batch) { points.append({p, batch}); });
    connect(rig.device.get(), &Device::dataReset, this, [&] { ++resets; });
    // The panel answers the end of the trace with its stop.
    connect(rig.device.get(), &Device::pushButtonStopTrace, this, [&] {
        tracingAtStop = rig.device->isTracing();
        rig.device->stopTrace();
    });
    rig.sim.clearReceived();
    Settings::instance().device_type = PROFILE;
    rig.device->startTrace();
    QVERIFY(rig.sim.waitForCommand("CV"));
    QVERIFY(tracingAtStop);
    QVERIFY(!rig.device->isTracing());
    QTest::qWait(30);
    // The profilometer stop ends in "CV" after the four "CC".
    QCOMPARE(rig.commands(), (QList<QByteArray>{"CS", "CC", "CC", "CC", "CC", "CV"}));

    // The last preliminary point is never reported as a point.
    QCOMPARE(resets, 1);
    QCOMPARE(points.size(), 2 + 250);
    // The first reported preliminary point comes with batch 1, and the second carries the second
    // preliminary value as its y.
    QCOMPARE(points.at(0).second, 1);
    QCOMPARE(points.at(1).first.y, double(0x2202));
    for (int i = 0; i < 250; ++i) {
        QCOMPARE(points.at(2 + i).second, 100);
        // Trace points have y = scale × sample × 1e-8. For example, the first sample 257 with
        // scale 100000 gives 0.257.
        QCOMPARE(points.at(2 + i).first.y, 100000.0 * script.samples.at(i) * 1e-8);
    }
}

void TestDevice::crashReportEndsTheRecording()
{
    Rig rig(SimulatedInstrument::ContourInstrument);
    QVERIFY(rig.waitIdentified());
    rig.device->startTrace();
    QVERIFY(rig.device->isTracing());
    QSignalSpy crash(rig.device.get(), &Device::crashDevice);
    ContourSample alarm;
    alarm.word1 = 1000;
    // The alarm value goes out in every idle packet from now on, so the device sees it while the
    // recording runs.
    alarm.alarm = 4;
    rig.sim.setIdleSample(alarm);
    QVERIFY(crash.wait(3000));
    QVERIFY(!rig.device->isTracing());
    // The alarm is acknowledged.
    QVERIFY(rig.sim.waitForCommand("CA"));
}

void TestDevice::speedCommandFollowsTheCurrentType_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QByteArray>("command");

    // The profilometer type takes a "PS" speed command; the contour and small-profilometer types
    // take "SX". All rows use the contour instrument's port.
    QTest::newRow("profilometer") << int(PROFILE) << QByteArray("PS3");
    QTest::newRow("contour instrument") << int(CONTOUR) << QByteArray("SX3");
    QTest::newRow("small profilometer") << int(PROFILE_MINI) << QByteArray("SX3");
}

void TestDevice::speedCommandFollowsTheCurrentType()
{
    QFETCH(int, type);
    QFETCH(QByteArray, command);

    Rig rig(SimulatedInstrument::ContourInstrument);
    QVERIFY(rig.waitSetUp());
    rig.device->setDeviceType(type);
    rig.sim.clearReceived();
    rig.device->setSpeed(3);
    QVERIFY(rig.sim.waitForCommand(command));
    QVERIFY(readLog().endsWith("INFO: setspeed with value 3\n"));
    // speedNames is a global table; index 3 must read "2.00 мм/c".
    QCOMPARE(speedNames.value(3), QStringLiteral("2.00 мм/c"));
}

void TestDevice::setDeviceTypeSwitchesProfileModeOnly()
{
    Rig rig(SimulatedInstrument::ContourInstrument);
    QVERIFY(rig.waitSetUp());
    const DeviceParser *parser = rig.device->currentParser();
    rig.sim.clearReceived();
    rig.device->setDeviceType(CONTOURPROF);
    rig.device->setDeviceType(CONTOUR);
    rig.device->setDeviceType(PROFILE);
    QVERIFY(QTest::qWaitFor([&] { return rig.commands().size() == 3; }, 3000));
    // CONTOURPROF sends "PR1", while CONTOUR and PROFILE both send "PR0". type() follows the last
    // call, but the parser and the stored type stay as the identification left them.
    QCOMPARE(rig.commands(), (QList<QByteArray>{"PR1", "PR0", "PR0"}));
    QCOMPARE(int(rig.device->type()), int(PROFILE));
    QCOMPARE(rig.device->currentParser(), parser);
    QCOMPARE(Settings::instance().device_type, int(CONTOUR));
}

void TestDevice::rawCommandLosesItsLineFeeds()
{
    Rig rig(SimulatedInstrument::ContourInstrument);
    QVERIFY(rig.waitSetUp());
    // The 50 ms pause lets any remaining set-up bytes arrive before the clear.
    QTest::qWait(50);
    rig.sim.clearReceived();
    rig.device->sendRawCommand("\n");
    rig.device->sendRawCommand("C\nS\n");
    // The first two calls leave "CS": a lone "\n" sends nothing. Waiting here fixes the order
    // before "x\r\n" goes out.
    QVERIFY(rig.sim.waitForReceivedBytes(2));
    rig.device->sendRawCommand("x\r\n");
    QVERIFY(rig.sim.waitForReceivedBytes(4));
    QTest::qWait(30);
    // Only line feeds are removed: "x\r\n" arrives as "x\r", giving 4 bytes in all.
    QCOMPARE(rig.sim.receivedBytes(), QByteArray("CSx\r"));
}

void TestDevice::profilometerCalibrationWaitsForItsEndThenSendsTraceLength()
{
    Rig rig(SimulatedInstrument::Profilometer);
    // The stage text is split in the middle of a word, so the end of calibration has to be
    // recognised across chunks.
    rig.sim.setCalibrationText({"Stage 5\r\nSta", "ge 6\r\n"}, 40);
    QVERIFY(rig.waitIdentified());
    QVERIFY(rig.sim.waitForCommand("PS0"));
    rig.sim.clearReceived();
    Settings::instance().calibration_Ra_value = 1.005;
    Settings::instance().trace_length = 2;
    rig.device->calibration();
    QCOMPARE(static_cast<ProfileParser *>(rig.device->currentParser())->state(), int(ProfileParser::Calibration));
    QVERIFY(rig.sim.waitForCommand("PL2"));
    // With Ra 1.005 and trace length 2, the calibration command comes first and the trace length
    // only after the calibration text has ended.
    QCOMPARE(rig.commands(), (QList<QByteArray>{"Ka01005", "PL2"}));
    QVERIFY(readLog().contains("INFO: Calibration\n"));
}

void TestDevice::calibrationWithoutProfilometerParserSendsNothing()
{
    // A contour parser while the current type says profilometer.
    Rig rig(SimulatedInstrument::ContourInstrument);
    QVERIFY(rig.waitSetUp());
    rig.device->setDeviceType(PROFILE);
    QVERIFY(rig.sim.waitForCommand("PR0"));
    rig.sim.clearReceived();
    // With a contour parser but type PROFILE, this calibration call sends nothing.
    rig.device->calibration();
    rig.device->setDeviceType(CONTOUR);
    rig.device->calibration();
    QVERIFY(rig.sim.waitForCommand("CK"));
    QTest::qWait(30);
    // This "PR0" comes from setDeviceType(CONTOUR); the one sent by setDeviceType(PROFILE) was
    // cleared. "CK" is the contour calibration command.
    QCOMPARE(rig.commands(), (QList<QByteArray>{"PR0", "CK"}));
}

void TestDevice::uploadSendsTheParameterBlock()
{
    Rig rig(SimulatedInstrument::Profilometer);
    QVERIFY(rig.waitIdentified());
    QVERIFY(rig.sim.waitForCommand("PS0"));
    QTest::qWait(30);
    rig.sim.clearReceived();
    // The value changes the parameter block, so the expected bytes below depend on it.
    Settings::instance().rack_prpendicular = 0.29;
    rig.device->uploadDeviceSettings();
    QVERIFY(QTest::qWaitFor([&] { return !rig.commands().isEmpty(); }, 3000));
    // The block is "O" plus three 4-byte words and 27 zero words, that is 1 + 12 + 108 = 121
    // bytes, and must arrive as one command.
    const QByteArray expected = QByteArray("O") + QByteArray::fromHex("40420f00" "40420f00" "1d000000")
                                + QByteArray(27 * 4, '\0');
    QCOMPARE(rig.commands().first(), expected);
}

void TestDevice::calibrationStages_data()
{
    QTest::addColumn<uint>("stage");
    QTest::addColumn<QString>("loader");
    QTest::addColumn<int>("progress");
    QTest::addColumn<QString>("text");

    // Only stage 1 opens the loader before its progress. Every row expects exactly one progress
    // emission, and stage 255 falls back to the same text as stage 54.
    QTest::newRow("1") << 1u << "Идёт калибровка" << 0 << "Отвод контурографа от поверхности";
    QTest::newRow("2") << 2u << "" << 1 << "Поиск максимума показания датчика";
    QTest::newRow("3") << 3u << "" << 2 << "Поиск минимума показания датчика";
    QTest::newRow("4") << 4u << "" << 3 << "Настройка силы прижима иглы";
    QTest::newRow("5") << 5u << "" << 4 << "Подвод контурографа к поверхности до касания";
    QTest::newRow("54") << 54u << "" << 49 << "Калибровка датчика";
    QTest::newRow("107") << 107u << "" << 98 << "Отвод контурографа от поверхности";
    QTest::newRow("108") << 108u << "" << 99 << "Опускание контурографа до рабочего диапазона датчика";
    QTest::newRow("109") << 109u << "" << 100 << "Калибровка завершена";
    QTest::newRow("255") << 255u << "" << 233 << "Калибровка датчика";
}

void TestDevice::calibrationStages()
{
    QFETCH(uint, stage);
    QFETCH(QString, loader);
    QFETCH(int, progress);
    QFETCH(QString, text);

    // The port lister returns nothing, so no port is opened and only the direct handler call
    // produces events.
    Device device([] { return QList<DevicePort::PortCandidate>(); });
    QStringList events;
    connect(&device, &Device::openLoader, this, [&](const QString &name) { events << "open " + name; });
    connect(&device, &Device::setStatusProgressBar, this,
            [&](int status, const QString &name) { events << QString::number(status) + " " + name; });
    device.onCalibrationStatus(stage);
    QStringList expected;
    if (!loader.isEmpty())
        expected << "open " + loader;
    expected << QString::number(progress) + " " + text;
    QCOMPARE(events, expected);
}

void TestDevice::centreSearchStages_data()
{
    QTest::addColumn<uint>("stage");
    QTest::addColumn<QStringList>("events");

    // Stage 1 opens the loader and reports progress with an empty text. Stages 0 and 2 to 94 share
    // one text, and 95 to 101 share another.
    QTest::newRow("1") << 1u << QStringList{"open Идёт поиск минимума", "1 "};
    QTest::newRow("2") << 2u << QStringList{"2 Поиск центра окружности"};
    QTest::newRow("94") << 94u << QStringList{"94 Поиск центра окружности"};
    QTest::newRow("0") << 0u << QStringList{"0 Поиск центра окружности"};
    QTest::newRow("95") << 95u << QStringList{"95 Перемещение на центр"};
    QTest::newRow("97") << 97u << QStringList{"97 Перемещение на центр"};
    // At stage 100, findingMinMaxFinished comes before the progress emission.
    QTest::newRow("100") << 100u << QStringList{"finished", "100 Перемещение на центр"};
    QTest::newRow("101") << 101u << QStringList{"101 Перемещение на центр"};
}

void TestDevice::centreSearchStages()
{
    QFETCH(uint, stage);
    QFETCH(QStringList, events);

    Device device([] { return QList<DevicePort::PortCandidate>(); });
    QStringList seen;
    connect(&device, &Device::openLoader, this, [&](const QString &name) { seen << "open " + name; });
    connect(&device, &Device::findingMinMaxFinished, this, [&] { seen << "finished"; });
    connect(&device, &Device::setStatusProgressBar, this,
            [&](int status, const QString &name) { seen << QString::number(status) + " " + name; });
    device.onFindMinMaxStatus(stage);
    QCOMPARE(seen, events);
}

void TestDevice::macroDrivesTheAxesOfTheContourInstrument()
{
    Rig rig(SimulatedInstrument::ContourInstrument);
    ContourSample idle;
    idle.word1 = 1000;
    idle.word3 = 2000; // x
    rig.sim.setIdleSample(idle);
    // Idle packets every 5 ms, so a new x reaches the device soon after setIdleSample.
    rig.sim.setIdleInterval(5);
    QVERIFY(rig.waitSetUp());
    // Steps are relative to where the instrument last said it was.
    QVERIFY(rig.waitForX(2000));
    rig.sim.clearReceived();

    QSignalSpy xDone(rig.device.get(), &Device::moveXFinished);
    QSignalSpy finished(rig.device.get(), &Device::macrosFinished);
    QSignalSpy startAsked(rig.device.get(), &Device::pushButtonStartTrace);
    // 0.5 mm along X, then a record step of 1 mm.
    rig.device->runMacros(QList<MacroEditorCommand>{{1, 0.5}, {4, 1.0}});
    QVERIFY(rig.sim.waitForCommand("DX-"));
    QCOMPARE(rig.commands(), QList<QByteArray>{"DX-"});

    idle.word3 = 2400;
    rig.sim.setIdleSample(idle);
    QVERIFY(rig.waitForX(2400));
    QCOMPARE(xDone.count(), 0);
    idle.word3 = 2510;
    rig.sim.setIdleSample(idle);
    QVERIFY(xDone.wait(10000));
    // Ending the X step asks the panel to start the recording for the record step.
    QCOMPARE(startAsked.count(), 1);
    QVERIFY(rig.sim.waitForCommand("DX0"));
    QCOMPARE(rig.commands(), (QList<QByteArray>{"DX-", "DX0"}));

    // The panel answers the runner's requests with the recording's start and stop.
    connect(rig.device.get(), &Device::pushButtonStopTrace, rig.device.get(), &Device::stopTrace);
    // Set so that the stop sequence ends in "CA".
    Settings::instance().device_type = CONTOUR;
    rig.device->startTrace();
    idle.word3 = 3000;
    rig.sim.setIdleSample(idle);
    QVERIFY(rig.waitForX(3000));
    QVERIFY(rig.device->isTracing());
    QCOMPARE(finished.count(), 0);
    idle.word3 = 3600;
    rig.sim.setIdleSample(idle);
    QVERIFY(finished.wait(10000));
    QVERIFY(!rig.device->isTracing());
    QVERIFY(rig.sim.waitForCommand("CA"));
    // The run ends only after the stop sequence.
    QCOMPARE(rig.commands(), (QList<QByteArray>{"DX-", "DX0", "CS", "CC", "CC", "CC", "CC", "CA"}));
}

void TestDevice::macroBeforeIdentificationDoesNothing()
{
    Device device([] { return QList<DevicePort::PortCandidate>(); });
    QSignalSpy finished(&device, &Device::macrosFinished);
    // Both runMacros overloads are called; neither may emit macrosFinished without an identified
    // instrument.
    device.runMacros(QVector<MacroCommand>{{1, 0}});
    device.runMacros(QList<MacroEditorCommand>{{7, 0}});
    QCOMPARE(finished.count(), 0);
}

void TestDevice::closingTheProgramStopsAMacroDrive()
{
    Rig rig(SimulatedInstrument::ContourInstrument);
    ContourSample idle;
    idle.word3 = 2000; // x
    rig.sim.setIdleSample(idle);
    rig.sim.setIdleInterval(5);
    QVERIFY(rig.waitSetUp());
    // Steps are relative to where the instrument last said it was.
    QVERIFY(rig.waitForX(2000));
    rig.sim.clearReceived();

    // A long move, so the drive is still running when the Device is destroyed.
    rig.device->runMacros(QVector<MacroCommand>{{MacroCommand::MoveX, 5000}});
    QVERIFY(rig.sim.waitForCommand("DX-"));
    // From here rig.device is null and only rig.sim is used. The "DX0" that follows can only have
    // been written while the Device was torn down.
    rig.device.reset();
    // Nothing watches the drive any more: the instrument must hear its stop.
    QVERIFY(rig.sim.waitForCommand("DX0"));
    QCOMPARE(rig.commands(), (QList<QByteArray>{"DX-", "DX0"}));
}

// TestDevice is declared with Q_OBJECT in this .cpp, so its moc output is included at the end of
// the file.
ARDENTIX_TEST_MAIN(TestDevice)
#include "tst_device.moc"
