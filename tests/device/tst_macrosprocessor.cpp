/*
 * Drives MacrosProcessor with no device: the tests feed positions through onContourDataReceived
 * and trace ends through onTraceEnded, and Recorder keeps every outgoing signal in order. Per
 * these checks, a run waits for a first packet. Each motion step waits pauseMs, starts its drive
 * with a signed speed, then stops and reports finished once a packet shows the target reached or
 * passed. Steps already done follow each other within one call. An unknown step ends the run with
 * a log line, and editor millimetres become micrometres. A new list or destruction stops a running
 * drive, and record steps start and stop the trace.
 */
#include "Logger.h"
#include "MacrosProcessor.h"
#include "TestEnvironment.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QThread>

#include <limits>
#include <memory>

#include <time.h>

namespace {

// Every signal of the runner in the order it came, as "moveX(1)", "moveXFinished", ...
class Recorder : public QObject
{
public:
    explicit Recorder(MacrosProcessor &runner)
    {
        // Drive signals are recorded with their speed, as moveX(-1); plain ones by name only. The
        // connections use this as context, so they end with the Recorder.
        auto drive = [this](const char *name) {
            return [this, name](int speed) { events << QStringLiteral("%1(%2)").arg(name).arg(speed); };
        };
        auto plain = [this](const char *name) { return [this, name] { events << QString::fromLatin1(name); }; };
        connect(&runner, &MacrosProcessor::moveX, this, drive("moveX"));
        connect(&runner, &MacrosProcessor::moveConsole, this, drive("moveConsole"));
        connect(&runner, &MacrosProcessor::moveTable, this, drive("moveTable"));
        connect(&runner, &MacrosProcessor::moveXFinished, this, plain("moveXFinished"));
        connect(&runner, &MacrosProcessor::moveConsoleFinished, this, plain("moveConsoleFinished"));
        connect(&runner, &MacrosProcessor::moveTableFinished, this, plain("moveTableFinished"));
        connect(&runner, &MacrosProcessor::lowerUntilTouchesFinished, this, plain("lowerUntilTouchesFinished"));
        connect(&runner, &MacrosProcessor::startTrace, this, plain("startTrace"));
        connect(&runner, &MacrosProcessor::stopTrace, this, plain("stopTrace"));
        connect(&runner, &MacrosProcessor::macrosFinished, this, plain("macrosFinished"));
    }

    // Returns and clears, so each check sees only the events since the previous take.
    QStringList takeEvents()
    {
        QStringList taken = events;
        events.clear();
        return taken;
    }

    QStringList events;
};

// Unset fields stay 0. hasY and batchNotificationSize are the same in every packet, so only
// positions differ between packets.
ContourData packet(int x, int consoleHeight = 0, int probeHeight = 0, int y = 0)
{
    ContourData data;
    data.x = x;
    data.consoleHeight = consoleHeight;
    data.probeHeight = probeHeight;
    data.y = y;
    data.hasY = true;
    data.batchNotificationSize = 8;
    return data;
}

// The position a step watches, set on an otherwise fixed packet.
ContourData withPosition(int type, int position)
{
    // Each type watches one field: X watches x, console watches consoleHeight, table watches y,
    // and anything else (lowering, type 5) watches probeHeight. The other fields stay at 100, so
    // only the watched one moves.
    switch (type) {
    case MacroCommand::MoveX:
        return packet(position, 100, 100, 100);
    case MacroCommand::MoveConsole:
        return packet(100, position, 100, 100);
    case MacroCommand::MoveTable:
        return packet(100, 100, 100, position);
    default:
        return packet(100, 100, position, 100);
    }
}

QString readLog()
{
    // Reads the whole log file, so a match may come from any test that ran earlier in the same
    // process.
    return QString::fromUtf8(TestEnvironment::readFile(QString::fromStdString(logger.fileName())));
}

} // namespace

class TestMacrosProcessor : public QObject
{
    Q_OBJECT

private slots:
    void motionRunsAfterPauseUntilTarget_data();
    void motionRunsAfterPauseUntilTarget();
    void pauseIsNeverCutShort();
    void startBeforeTheFirstPacketMovesFromItsPosition();
    void stepsDoneAtOnceFollowEachOtherInOneCall();
    void emptyListStartsNothingButExecuteNextFinishes();
    void unknownStepEndsTheRunWithLogLine_data();
    void unknownStepEndsTheRunWithLogLine();
    void editorValuesAreMillimetresRoundedToMicrometres_data();
    void editorValuesAreMillimetresRoundedToMicrometres();
    void targetReachedDuringPauseNeverStartsTheDrive();
    void newListStopsTheMotionStillRunning();
    void newListDuringPauseWithdrawsTheDriveStart();
    void destroyedRunnerStopsItsRunningDrive();
    void recordStepEndsOnItsOwnLength_data();
    void recordStepEndsOnItsOwnLength();
    void recordStepWithoutLengthWaitsForTheEndOfTheTrace();
};

void TestMacrosProcessor::motionRunsAfterPauseUntilTarget_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("start");
    QTest::addColumn<QString>("drive");
    QTest::addColumn<int>("before"); // a position just before the end
    QTest::addColumn<int>("reached"); // the first position that ends the step
    QTest::addColumn<QStringList>("end");

    // The target is start plus value: 10000 + 5000 = 15000, so 14999 keeps the drive on and 15000
    // stops it. In the backward rows, passing the target also ends the step (6990 is below 10000 -
    // 3000 = 7000).
    QTest::newRow("X forward") << 1 << 5000 << 10000 << "moveX(1)" << 14999 << 15000
                               << QStringList{"moveX(0)", "moveXFinished"};
    QTest::newRow("X backward") << 1 << -3000 << 10000 << "moveX(-1)" << 7001 << 6990
                                << QStringList{"moveX(0)", "moveXFinished"};
    QTest::newRow("console up") << 2 << 2000 << 500 << "moveConsole(1)" << 2499 << 2600
                                << QStringList{"moveConsole(0)", "moveConsoleFinished"};
    QTest::newRow("console down") << 2 << -400 << 500 << "moveConsole(-1)" << 101 << 100
                                  << QStringList{"moveConsole(0)", "moveConsoleFinished"};
    // The table drive runs against the sign of the distance.
    QTest::newRow("table forward") << 3 << 2000 << 700 << "moveTable(-1)" << 2699 << 2700
                                   << QStringList{"moveTable(0)", "moveTableFinished"};
    // 700 - 2000 = -1300: a negative distance drives the table at +1.
    QTest::newRow("table backward") << 3 << -2000 << 700 << "moveTable(1)" << -1299 << -1300
                                    << QStringList{"moveTable(0)", "moveTableFinished"};
    // Lowering compares the probe height with the value itself, not with start plus value: from
    // 1000 it runs until the probe reads 80000, driving the console down.
    QTest::newRow("lower until touching") << 5 << 80000 << 1000 << "moveConsole(-1)" << 79999 << 80000
                                          << QStringList{"moveConsole(0)", "lowerUntilTouchesFinished"};
}

void TestMacrosProcessor::motionRunsAfterPauseUntilTarget()
{
    QFETCH(int, type);
    QFETCH(int, value);
    QFETCH(int, start);
    QFETCH(QString, drive);
    QFETCH(int, before);
    QFETCH(int, reached);
    QFETCH(QStringList, end);

    MacrosProcessor runner;
    Recorder recorder(runner);
    // This packet fixes the position the target is counted from.
    runner.onContourDataReceived(withPosition(type, start));
    runner.setCommands(QVector<MacroCommand>{{type, value}});
    QElapsedTimer clock;
    clock.start();
    runner.start();
    // start() emits nothing at once, but the step is already active during the pause.
    QCOMPARE(runner.activeType(), type);
    QVERIFY(recorder.events.isEmpty());

    QVERIFY(QTest::qWaitFor([&] { return !recorder.events.isEmpty(); }, 20000));
    // A 50 ms margin; pauseIsNeverCutShort checks the pause with no margin.
    QVERIFY(clock.elapsed() >= MacrosProcessor::pauseMs - 50);
    QCOMPARE(recorder.takeEvents(), QStringList{drive});

    runner.onContourDataReceived(withPosition(type, before));
    QVERIFY(recorder.events.isEmpty());
    // A single packet stops the drive, finishes the step and, with the list now empty, finishes
    // the run, all inside this call.
    runner.onContourDataReceived(withPosition(type, reached));
    QCOMPARE(recorder.takeEvents(), end + QStringList{"macrosFinished"});
    QCOMPARE(runner.activeType(), 0);
}

void TestMacrosProcessor::pauseIsNeverCutShort()
{
    // Start just after a full second of the monotonic clock: a timer allowed to round its
    // timeout to the second would start the drive up to 50 ms before the pause is over.
    auto millisecondOfSecond = [] {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        return now.tv_nsec / 1000000;
    };
    // Declared before the runner: its destructor stops the drive, and that moveX(0) still
    // reaches the lambda below.
    QElapsedTimer clock;
    qint64 driveStartedAt = -1;
    MacrosProcessor runner;
    Recorder recorder(runner);
    connect(&runner, &MacrosProcessor::moveX, this, [&] { driveStartedAt = clock.elapsed(); });
    runner.onContourDataReceived(packet(10000));
    runner.setCommands(QVector<MacroCommand>{{MacroCommand::MoveX, 5000}});

    // Sleeps in 0.5 ms steps until the monotonic clock is 20 to 35 ms into a second, so start()
    // falls just past a second boundary.
    while (millisecondOfSecond() < 20 || millisecondOfSecond() > 35)
        QThread::usleep(500);
    clock.start();
    runner.start();
    QVERIFY(QTest::qWaitFor([&] { return driveStartedAt >= 0; }, 20000));
    // No margin here: the drive must not start before the full pause.
    QVERIFY2(driveStartedAt >= MacrosProcessor::pauseMs, qPrintable(QString::number(driveStartedAt)));
    QCOMPARE(recorder.events, QStringList{"moveX(1)"});
}

void TestMacrosProcessor::startBeforeTheFirstPacketMovesFromItsPosition()
{
    MacrosProcessor runner;
    Recorder recorder(runner);
    // A list replaced before the first packet is not run.
    runner.setCommands(QVector<MacroCommand>{{MacroCommand::MoveTable, 100}});
    runner.start();
    runner.setCommands(QVector<MacroCommand>{{MacroCommand::MoveX, 5000}});
    // This start also waits for a position, so no step is active yet.
    runner.start();
    QCOMPARE(runner.activeType(), 0);

    // The instrument stands at x = 10000: the step ends at 15000, not at 5000.
    runner.onContourDataReceived(packet(10000));
    // The first packet both fixes the start position and begins the waiting step, which still
    // pauses before it drives.
    QCOMPARE(runner.activeType(), int(MacroCommand::MoveX));
    QVERIFY(recorder.events.isEmpty());
    QVERIFY(QTest::qWaitFor([&] { return !recorder.events.isEmpty(); }, 5000));
    QCOMPARE(recorder.takeEvents(), QStringList{"moveX(1)"});
    runner.onContourDataReceived(packet(14999));
    QVERIFY(recorder.events.isEmpty());
    runner.onContourDataReceived(packet(15000));
    QCOMPARE(recorder.takeEvents(), (QStringList{"moveX(0)", "moveXFinished", "macrosFinished"}));
}

void TestMacrosProcessor::stepsDoneAtOnceFollowEachOtherInOneCall()
{
    MacrosProcessor runner;
    Recorder recorder(runner);
    // At x 0, console 0 and probe 5000, the three zero-distance steps are done at once, and
    // lowering to 4000 is too because the probe already reads at least that much.
    runner.onContourDataReceived(packet(0, 0, 5000));
    runner.setCommands(QVector<MacroCommand>{{1, 0}, {2, 0}, {3, 0}, {5, 4000}, {1, 100}});
    // A lowering step that finishes at once also writes this debug message; ignoreMessage keeps it
    // out of the output and fails the test if it never comes.
    QTest::ignoreMessage(QtDebugMsg, "lowerUntilTouchesFinished");
    runner.start();
    QCOMPARE(recorder.takeEvents(),
             (QStringList{"moveXFinished", "moveConsoleFinished", "moveTableFinished", "lowerUntilTouchesFinished"}));
    // The fifth step needs motion, so it stays active; it has already been taken off the list,
    // leaving commands() empty.
    QCOMPARE(runner.activeType(), 1);
    QCOMPARE(runner.commands().size(), 0);
}

void TestMacrosProcessor::emptyListStartsNothingButExecuteNextFinishes()
{
    MacrosProcessor runner;
    Recorder recorder(runner);
    runner.start();
    QVERIFY(recorder.events.isEmpty());
    // start() on an empty list emits nothing, while executeNext still reports the end of the run.
    runner.executeNext();
    QCOMPARE(recorder.takeEvents(), QStringList{"macrosFinished"});
    QCOMPARE(runner.activeType(), 0);
}

void TestMacrosProcessor::unknownStepEndsTheRunWithLogLine_data()
{
    QTest::addColumn<int>("type");
    QTest::newRow("7") << 7;
    QTest::newRow("0") << 0;
    QTest::newRow("negative") << -1;
}

void TestMacrosProcessor::unknownStepEndsTheRunWithLogLine()
{
    QFETCH(int, type);
    MacrosProcessor runner;
    Recorder recorder(runner);
    QSignalSpy told(&runner, &MacrosProcessor::unknownStep);
    runner.onContourDataReceived(packet(0));
    // The first step finishes at once; the unknown second one ends the run before the third step
    // is taken.
    runner.setCommands(QVector<MacroCommand>{{1, 0}, {type, 5}, {1, 500}});
    runner.start();
    QCOMPARE(recorder.takeEvents(), (QStringList{"moveXFinished", "macrosFinished"}));
    // The second step, counted from the start of this list.
    QCOMPARE(told.count(), 1);
    // The reported index counts from 1, followed by the type of the unknown step.
    QCOMPARE(told.first(), (QVariantList{2, type}));
    QCOMPARE(runner.activeType(), 0);
    QVERIFY(runner.commands().isEmpty());
    QVERIFY(readLog().contains(QStringLiteral("WARNING: Macro step of unknown type %1: macro ended\n").arg(type)));
}

void TestMacrosProcessor::editorValuesAreMillimetresRoundedToMicrometres_data()
{
    QTest::addColumn<double>("millimetres");
    QTest::addColumn<int>("micrometres");

    // Millimetres are multiplied by 1000 and rounded to the nearest integer, with halves away from
    // zero: 0.0009999 mm is 0.9999 µm, which becomes 1, and -0.0005 mm becomes -1. Values beyond
    // int are clamped, and NaN becomes 0.
    QTest::newRow("2.9") << 2.9 << 2900;
    QTest::newRow("-2.9") << -2.9 << -2900;
    QTest::newRow("three decimals") << 0.123 << 123;
    QTest::newRow("just under a micrometre rounds up") << 0.0009999 << 1;
    QTest::newRow("half rounds away from zero") << -0.0005 << -1;
    QTest::newRow("below half a micrometre") << 0.0004 << 0;
    QTest::newRow("largest the editor offers") << 1000.0 << 1000000;
    QTest::newRow("beyond int") << 1e12 << std::numeric_limits<int>::max();
    QTest::newRow("far below int") << -1e12 << std::numeric_limits<int>::min();
    QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << 0;
}

void TestMacrosProcessor::editorValuesAreMillimetresRoundedToMicrometres()
{
    QFETCH(double, millimetres);
    QFETCH(int, micrometres);

    MacrosProcessor runner;
    // The second entry shows a record length converted the same way: 1.0 mm becomes 1000.
    runner.setCommands(QList<MacroEditorCommand>{{3, millimetres}, {4, 1.0}});
    const QList<MacroCommand> steps = runner.commands();
    QCOMPARE(steps.size(), 2);
    QCOMPARE(steps.at(0).type, 3);
    QCOMPARE(steps.at(0).value, micrometres);
    QCOMPARE(steps.at(1).type, 4);
    QCOMPARE(steps.at(1).value, 1000);
}

void TestMacrosProcessor::targetReachedDuringPauseNeverStartsTheDrive()
{
    MacrosProcessor runner;
    Recorder recorder(runner);
    // From 1000 the target is 1200. The 1300 packet arrives during the pause and passes it, so the
    // step ends with a stop signal even though no drive was started.
    runner.onContourDataReceived(packet(1000));
    runner.setCommands(QVector<MacroCommand>{{1, 200}});
    runner.start();
    runner.onContourDataReceived(packet(1300));
    QCOMPARE(recorder.takeEvents(), (QStringList{"moveX(0)", "moveXFinished", "macrosFinished"}));
    // Waits past the pause to show the cancelled timer never starts the drive.
    QTest::qWait(MacrosProcessor::pauseMs + 200);
    QVERIFY(recorder.events.isEmpty());
}

void TestMacrosProcessor::newListStopsTheMotionStillRunning()
{
    MacrosProcessor runner;
    Recorder recorder(runner);
    runner.onContourDataReceived(packet(0));
    // From y 0, a table distance of 5000 drives at -1.
    runner.setCommands(QVector<MacroCommand>{{3, 5000}});
    runner.start();
    QVERIFY(QTest::qWaitFor([&] { return !recorder.events.isEmpty(); }, 20000));
    QCOMPARE(recorder.takeEvents(), QStringList{"moveTable(-1)"});

    // Replacing the list stops the running drive at once and clears the active step.
    runner.setCommands(QVector<MacroCommand>{{1, 100}});
    QCOMPARE(recorder.takeEvents(), QStringList{"moveTable(0)"});
    QCOMPARE(runner.activeType(), 0);
    // The old target no longer ends anything; the new list runs as usual.
    runner.onContourDataReceived(packet(0, 0, 0, 9000));
    QVERIFY(recorder.events.isEmpty());
    runner.start();
    QVERIFY(QTest::qWaitFor([&] { return !recorder.events.isEmpty(); }, 20000));
    QCOMPARE(recorder.takeEvents(), QStringList{"moveX(1)"});
}

void TestMacrosProcessor::newListDuringPauseWithdrawsTheDriveStart()
{
    MacrosProcessor runner;
    Recorder recorder(runner);
    runner.onContourDataReceived(packet(0, 1000));
    // Console at 1000, target 700. The empty list arrives during the pause, so the pending start
    // is withdrawn and not even a stop is emitted.
    runner.setCommands(QVector<MacroCommand>{{2, -300}});
    runner.start();
    runner.setCommands(QVector<MacroCommand>{});
    QTest::qWait(MacrosProcessor::pauseMs + 200);
    QVERIFY(recorder.events.isEmpty());
}

void TestMacrosProcessor::destroyedRunnerStopsItsRunningDrive()
{
    auto runner = std::make_unique<MacrosProcessor>();
    QStringList drives;
    connect(runner.get(), &MacrosProcessor::moveConsole, this,
            [&drives](int speed) { drives << QString::number(speed); });
    // A probe at 100 is below 2000, so lowering starts and drives the console at -1.
    runner->onContourDataReceived(packet(0, 0, 100));
    runner->setCommands(QVector<MacroCommand>{{5, 2000}});
    runner->start();
    QVERIFY(QTest::qWaitFor([&] { return !drives.isEmpty(); }, 20000));
    // The destructor emits moveConsole(0) while the connection to this test still holds.
    runner.reset();
    QCOMPARE(drives, (QStringList{"-1", "0"}));
}

void TestMacrosProcessor::recordStepEndsOnItsOwnLength_data()
{
    QTest::addColumn<QVector<int>>("xs");   // packets after the record step began
    QTest::addColumn<int>("stopAt");        // index of the packet that covers the length

    // The X step before it ended at x = 11000, which the record step must not take as its
    // own end; the length (3 mm) counts from there.
    QTest::newRow("forward") << QVector<int>{11000, 11500, 13999, 14000, 15000} << 3;
    // 8000 is 3000 below 11000: the length counts in either direction.
    QTest::newRow("backward") << QVector<int>{11000, 9000, 8000, 7000} << 2;
}

void TestMacrosProcessor::recordStepEndsOnItsOwnLength()
{
    QFETCH(QVector<int>, xs);
    QFETCH(int, stopAt);

    MacrosProcessor runner;
    Recorder recorder(runner);
    runner.onContourDataReceived(packet(10000));
    // X moves 1 mm from 10000, to 11000. Then a record of 3 mm, then a zero console step that
    // finishes as soon as it is reached.
    runner.setCommands(QList<MacroEditorCommand>{{1, 1.0}, {4, 3.0}, {2, 0.0}});
    runner.start();
    QVERIFY(QTest::qWaitFor([&] { return !recorder.events.isEmpty(); }, 20000));
    // This packet ends the X step, and the record step starts the trace in the same call, with no
    // pause.
    runner.onContourDataReceived(packet(11000));
    QCOMPARE(recorder.takeEvents(), (QStringList{"moveX(1)", "moveX(0)", "moveXFinished", "startTrace"}));

    for (int i = 0; i < xs.size(); ++i) {
        runner.onContourDataReceived(packet(xs.at(i)));
        // Only the packet that covers the length emits stopTrace; later ones emit nothing more.
        QCOMPARE(recorder.takeEvents(), i == stopAt ? QStringList{"stopTrace"} : QStringList{});
    }
    // The next step waits until the recording is over.
    QCOMPARE(runner.activeType(), 4);
    // The end of the trace finishes the record step; the zero console step then finishes at once.
    runner.onTraceEnded();
    QCOMPARE(recorder.takeEvents(), (QStringList{"moveConsoleFinished", "macrosFinished"}));
    // With no record step active, a further trace end is ignored.
    runner.onTraceEnded();
    QVERIFY(recorder.events.isEmpty());
}

void TestMacrosProcessor::recordStepWithoutLengthWaitsForTheEndOfTheTrace()
{
    MacrosProcessor runner;
    Recorder recorder(runner);
    // A trace end before any run is ignored.
    runner.onTraceEnded();
    runner.onContourDataReceived(packet(0));
    runner.setCommands(QVector<MacroCommand>{{4, 0}, {1, 0}});
    runner.start();
    QCOMPARE(recorder.takeEvents(), QStringList{"startTrace"});
    // A zero length sets no distance limit: even 2 mm of travel does not stop the trace.
    for (int x = 0; x <= 2000000; x += 100000)
        runner.onContourDataReceived(packet(x));
    QVERIFY(recorder.events.isEmpty());
    // Only the trace end releases the run; the zero X step then finishes at once.
    runner.onTraceEnded();
    QCOMPARE(recorder.takeEvents(), (QStringList{"moveXFinished", "macrosFinished"}));
}

ARDENTIX_TEST_MAIN(TestMacrosProcessor)
#include "tst_macrosprocessor.moc"
