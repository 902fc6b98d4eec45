/*
 * Tests the point-height macro in two layers. The first is MacrosHeight's static helpers: they
 * check a semicolon separated point list, turn it into typed move commands, and write a measured
 * height into a point's line. The second is whole runs, where constructing MacrosHeight shows a
 * modal window and returns only when that window closes. The run tests queue timer callbacks
 * before the construction, so the callbacks can fill the window, press start and close it from
 * inside its event loop. The full run connects a simulated contour instrument through Device and
 * DeviceSignalMediator, and the test shifts the simulated readings after each drive command so the
 * measured heights come out as chosen.
 */
#include "Device.h"
#include "DeviceSignalMediator.h"
#include "InstrumentTestSetup.h"
#include "MacrosHeight.h"
#include "MacrosHeightWindow.h"
#include "SimulatedInstrument.h"
#include "TestEnvironment.h"

#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>

#include <limits>

using InstrumentMessages::ContourSample;

// Lets QVector<MacroCommand> be a QTest data column.
Q_DECLARE_METATYPE(QVector<MacroCommand>)

namespace {

// Lists are compared as text, so a mismatch shows both lists in the failure message.
QString describe(const QVector<MacroCommand> &commands)
{
    QStringList parts;
    for (const MacroCommand &command : commands)
        parts << QStringLiteral("{%1, %2}").arg(command.type).arg(command.value);
    return parts.join(QLatin1Char(' '));
}

// Null when there is no active modal widget or it is of another class, which the callers verify.
MacrosHeightWindow *modalWindow()
{
    return qobject_cast<MacrosHeightWindow *>(QApplication::activeModalWidget());
}

} // namespace

class TestMacrosHeight : public QObject
{
    Q_OBJECT

private slots:
    void validation_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("line");
        QTest::newRow("header only") << "x;y;z\n" << 0 << 0;
        QTest::newRow("header never read") << "anything at all\n0;0;\n" << 0 << 0;
        QTest::newRow("two points") << "x;y;z\n0;0;\n1.5;2;\n" << 0 << 0;
        QTest::newRow("blank lines and spacing") << "x;y;z\n\n 0 ; 0 ;old\n  \n-1.5 ;2;\n\n" << 0 << 0;
        // A point line needs two semicolons, that is three fields with z possibly empty; 1;2 has
        // too few and fails with code 3.
        QTest::newRow("two fields") << "x;y;z\n0;0;\n1;2\n" << 3 << 3;
        QTest::newRow("no separator") << "x;y;z\n0\n" << 3 << 2;
        QTest::newRow("x not a number") << "x;y;z\na;1;\n" << 2 << 2;
        QTest::newRow("y not a number") << "x;y;z\n0;0;\n\n1;b;\n" << 2 << 4;
        // A decimal comma, nan, infinity and overflow all make the field no number, code 2.
        QTest::newRow("decimal comma") << "x;y;z\n0;0;\n1,5;0;\n" << 2 << 3;
        QTest::newRow("nan") << "x;y;z\n0;0;\nnan;1;\n" << 2 << 3;
        QTest::newRow("infinite") << "x;y;z\n0;0;\n1;-inf;\n" << 2 << 3;
        QTest::newRow("overflow") << "x;y;z\n0;0;\n1e400;1;\n" << 2 << 3;
        // The first point must be 0;0; a nonzero y or x there gives code 1, and the line number
        // still counts blank lines.
        QTest::newRow("first point y") << "x;y;z\n0;5;\n" << 1 << 2;
        QTest::newRow("first point x after blank") << "x;y;z\n\n5;0;\n" << 1 << 3;
        // The first fault counts: field count before numbers, x before y.
        QTest::newRow("first fault") << "x;y;z\na;0;\n1;2\n" << 2 << 2;
    }

    void validation()
    {
        QFETCH(QString, text);
        QFETCH(int, code);
        QFETCH(int, line);
        const MacrosHeight::Check check = MacrosHeight::validate(text);
        QCOMPARE(check.code, code);
        QCOMPARE(check.line, line);
    }

    void errorTexts()
    {
        // errorText puts a message for the code on the first line and the line number on the
        // second.
        QCOMPARE(MacrosHeight::errorText(1, 2), QStringLiteral("Первое значение должно быть 0;0\nВ 2 строке"));
        QCOMPARE(MacrosHeight::errorText(2, 14), QStringLiteral("Ожидалось число\nВ 14 строке"));
        QCOMPARE(MacrosHeight::errorText(3, 3),
                 QStringLiteral("Ожидалось ';', либо их количество недостаточно\nВ 3 строке"));
    }

    void commandLists_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("up");
        QTest::addColumn<QVector<MacroCommand>>("commands");
        const int maxInt = std::numeric_limits<int>::max();
        const int minInt = std::numeric_limits<int>::min();
        // The list starts with {2, 1000 × up}; a text with only a header gives just that command.
        QTest::newRow("header only") << "x;y;z\n" << 1 << QVector<MacroCommand>{{2, 1000}};
        // Each point adds four commands: the x move and the y move in micrometres, then {5, 1000}
        // and {2, 1000 × up} again. Here 1.5 and 2 mm become 1500 and 2000.
        QTest::newRow("two points")
            << "x;y;z\n0;0;\n1.5;2;\n" << 1
            << QVector<MacroCommand>{{2, 1000}, {1, 0}, {3, 0}, {5, 1000}, {2, 1000},
                                     {1, 1500}, {3, 2000}, {5, 1000}, {2, 1000}};
        // Moves are measured from the previous point. Going (0,0), then (2,1), then (-1,1) gives x
        // moves of 2000 then -3000 and y moves of 1000 then 0, and up = 100 makes every type-2
        // value 100000.
        QTest::newRow("moves are differences, blank lines skipped")
            << "x;y;z\n\n0;0;\n2;1;\n\n-1;1;\n" << 100
            << QVector<MacroCommand>{{2, 100000}, {1, 0},       {3, 0},      {5, 1000}, {2, 100000},
                                     {1, 2000},   {3, 1000},    {5, 1000},   {2, 100000}, {1, -3000},
                                     {3, 0},      {5, 1000},    {2, 100000}};
        // Rounded to the nearest micrometre, not truncated.
        QTest::newRow("rounding") << "x;y;z\n0;0;\n1.005;0.0005;\n-0.0015;0;\n" << 1
                                  << QVector<MacroCommand>{{2, 1000}, {1, 0},     {3, 0},    {5, 1000},
                                                           {2, 1000}, {1, 1005},  {3, 1},    {5, 1000},
                                                           {2, 1000}, {1, -1007}, {3, -1},   {5, 1000},
                                                           {2, 1000}};
        // Beyond the range of the instrument's numbers: held at the limits, no overflow.
        QTest::newRow("huge") << "x;y;z\n0;0;\n3e9;0;\n-3e9;0;\n" << 1
                              << QVector<MacroCommand>{{2, 1000}, {1, 0},      {3, 0}, {5, 1000},
                                                       {2, 1000}, {1, maxInt}, {3, 0}, {5, 1000},
                                                       {2, 1000}, {1, minInt}, {3, 0}, {5, 1000},
                                                       {2, 1000}};
    }

    void commandLists()
    {
        QFETCH(QString, text);
        QFETCH(int, up);
        QFETCH(QVector<MacroCommand>, commands);
        const QVector<MacroCommand> built = MacrosHeight::buildCommands(text, up);
        QCOMPARE(describe(built), describe(commands));
    }

    void resultLines_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("k");
        QTest::addColumn<double>("z");
        QTest::addColumn<QString>("result");
        // k counts data points from 0. z goes into the third field of that point's line, and here
        // the first point gets 0.
        QTest::newRow("first point") << "x;y;z\n0;0;\n1;1;\n" << 0 << 0.0 << "x;y;z\n0;0;0\n1;1;\n";
        // z is written with six significant digits, so 0.0123456789 becomes 0.0123457.
        QTest::newRow("six digits") << "x;y;z\n0;0;0\n1;1;\n" << 1 << 0.0123456789
                                    << "x;y;z\n0;0;0\n1;1;0.0123457\n";
        // Rewriting the text drops its blank lines.
        QTest::newRow("blank lines gone") << "x;y;z\n\n0;0;\n\n  \n1;1;\n\n" << 1 << -2.5
                                          << "x;y;z\n0;0;\n1;1;-2.5\n";
        // Blanks around the line are trimmed but those inside are kept, and the old third field
        // and any further fields give way to z.
        QTest::newRow("fields kept, further fields dropped")
            << "x;y;z\n0;0;\n  1 ; 2 ;old;extra\n" << 1 << 1.0 << "x;y;z\n0;0;\n1 ; 2 ;1\n";
        // When there is no point k, the text comes back unchanged, blank line included.
        QTest::newRow("no such point") << "x;y;z\n\n0;0;\n" << 1 << 1.0 << "x;y;z\n\n0;0;\n";
    }

    void resultLines()
    {
        QFETCH(QString, text);
        QFETCH(int, k);
        QFETCH(double, z);
        QFETCH(QString, result);
        QCOMPARE(MacrosHeight::withPointHeight(text, k, z), result);
    }

    void invalidTextShowsTheErrorAndSendsNothing()
    {
        DeviceSignalMediator mediator(nullptr);
        QSignalSpy finished(&mediator, &DeviceSignalMediator::macrosFinished);
        QString message;
        bool startEnabled = false;
        bool windowGone = false;
        // Queued before the MacrosHeight constructor; the callback runs while the constructor
        // waits on its modal window.
        QTimer::singleShot(0, this, [&] {
            MacrosHeightWindow *window = modalWindow();
            QVERIFY(window);
            QCOMPARE(window->windowTitle(), QStringLiteral("Измерение высоты точек"));
            // The window opens holding just the header line.
            QCOMPARE(window->text(), QStringLiteral("x;y;z\n"));
            window->setText(QStringLiteral("x;y;z\n0;0;\n1;2\n"));
            // Armed before the click, so it fires once the error box is the active modal widget;
            // it keeps the box's text and accepts the box.
            QTimer::singleShot(0, this, [&] {
                auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
                QVERIFY(box);
                message = box->text();
                box->accept();
            });
            QTest::mouseClick(window->findChild<QPushButton *>(QStringLiteral("startButton")), Qt::LeftButton);
            // After the error, the start button is still enabled.
            startEnabled = window->findChild<QPushButton *>(QStringLiteral("startButton"))->isEnabled();
            window->close();
            windowGone = true;
        });
        // Construction returns only after the window has been closed.
        MacrosHeight run(nullptr, &mediator);
        QVERIFY(windowGone);
        QCOMPARE(message, MacrosHeight::errorText(3, 3));
        QVERIFY(startEnabled);
        // An invalid text reports no end of a run.
        QCOMPARE(finished.count(), 0);
    }

    void measuresTwoPointsOnTheInstrument_data()
    {
        QTest::addColumn<bool>("positionRead");
        QTest::newRow("position read before the start") << true;
        // The run waits for it: the first raise is measured from the console's real height.
        QTest::newRow("start before the first packet") << false;
    }

    // The test plays the instrument's mechanics: each drive command moves the idle sample to
    // where the drive would bring it.
    void measuresTwoPointsOnTheInstrument()
    {
        QFETCH(bool, positionRead);
        InstrumentTestSetup::resetInstrumentSettings();
        SimulatedInstrument sim(SimulatedInstrument::ContourInstrument);
        QVERIFY(sim.open());
        ContourSample sample;
        sample.word1 = 5000;  // console height, µm
        sample.word2 = 0;     // probe height, nm: not touching
        sample.word3 = 2000;  // x, µm
        sample.hasWord4 = true;
        sample.word4 = 3000;  // table, µm
        sim.setIdleSample(sample);
        if (positionRead) {
            // Idle packets every 5 ms let the console height be read before start.
            sim.setIdleInterval(5);
        } else {
            // Silent until the start: the identification reply is padded to the 20 bytes
            // the program decides on.
            QByteArray reply = SimulatedInstrument::identificationReply(SimulatedInstrument::ContourInstrument);
            reply.append(20 - reply.size(), ' ');
            sim.setIdentificationReply(reply);
            sim.setIdleInterval(0);
        }
        Device device(sim.portLister());
        QSignalSpy identified(&device, &Device::newDeviceType);
        QSignalSpy packets(&device, &Device::contourDataReceived);
        // Identification must arrive within 5 s, and waiting for SX0 lets the device's own
        // commands go out before the log is cleared.
        QVERIFY(identified.wait(5000));
        QVERIFY(sim.waitForCommand("SX0"));
        if (positionRead)
            QVERIFY(packets.wait(5000));
        else
            QCOMPARE(packets.count(), 0);
        // After clearing, the log compared at the end holds only the run's commands: raise, lower
        // onto the first point, raise, move x, move y, lower onto the second point and raise
        // again, each drive followed by its stop.
        sim.clearReceived();

        // Surface heights under the two points: 5.002 mm and 5.014345 mm.
        const QList<quint32> touches{2000, 14345};
        int touched = 0;
        // DZ+ adds 1000 µm to the console and lifts the probe, and DZ- lowers it 1000 µm onto the
        // next surface. DX- and DY- move x by 1000 and the table by 500, matching the second
        // point's 1 and 0.5 mm.
        connect(&sim, &SimulatedInstrument::commandReceived, this, [&](const QByteArray &command) {
            if (command == "DZ+") {
                sample.word1 += 1000;
                sample.word2 = 0;
            } else if (command == "DZ-") {
                sample.word1 -= 1000;
                sample.word2 = touches.value(touched++, 1000);
            } else if (command == "DX-") {
                sample.word3 += 1000;
            } else if (command == "DY-") {
                sample.word4 += 500;
            }
            sim.setIdleSample(sample);
        });

        DeviceSignalMediator mediator(nullptr);
        mediator.setDevice(&device);
        // Guarded, so the end can check that the window object was destroyed once closed.
        QPointer<MacrosHeightWindow> window;
        QPushButton *start = nullptr;
        bool disabledWhileRunning = false;
        QString textAtEnd;
        bool enabledAtEnd = false;
        // Deferring the reads with a zero timer lets the window write the height and re-enable
        // start before the text and button are read.
        connect(&mediator, &DeviceSignalMediator::macrosFinished, this, [&] {
            // The window's own handler runs after this one.
            QTimer::singleShot(0, this, [&] {
                textAtEnd = window->text();
                enabledAtEnd = start->isEnabled();
                window->close();
            });
        });
        // Fills in two points with a blank line between them, presses start, and only then lets
        // idle packets flow, so in the silent row the run must wait for its first reading.
        QTimer::singleShot(0, this, [&] {
            window = modalWindow();
            QVERIFY(window);
            start = window->findChild<QPushButton *>(QStringLiteral("startButton"));
            window->setText(QStringLiteral("x;y;z\n0;0;\n\n1;0.5;\n"));
            QTest::mouseClick(start, Qt::LeftButton);
            // Start is disabled as soon as the run begins.
            disabledWhileRunning = !start->isEnabled();
            sim.setIdleInterval(5);
        });
        // Whatever happens, the run ends.
        QTimer::singleShot(30000, this, [&] {
            // If the run never reports its end, closing the window after 30 s lets the constructor
            // return, so the checks fail instead of hanging.
            if (window)
                window->close();
        });
        {
            // The block ends the run object's life before the checks.
            MacrosHeight run(nullptr, &mediator);
        }
        QVERIFY(window.isNull());
        QVERIFY(disabledWhileRunning);
        QVERIFY(enabledAtEnd);
        // Point one's height is always written as 0 and point two's is relative to it: 5.014345 −
        // 5.002 mm gives 0.012345.
        QCOMPARE(textAtEnd, QStringLiteral("x;y;z\n0;0;0\n1;0.5;0.012345\n"));
        // The last stop goes out just before the run reports its end.
        QTRY_COMPARE(sim.commandTexts(),
                 (QList<QByteArray>{"DZ+", "DZ0", "DZ-", "DZ0", "DZ+", "DZ0", "DX-", "DX0", "DY-", "DY0",
                                    "DZ-", "DZ0", "DZ+", "DZ0"}));
    }
};

// The generated moc file must be included after the Q_OBJECT class declared in this .cpp.
ARDENTIX_TEST_MAIN(TestMacrosHeight)
#include "tst_macrosheight.moc"
