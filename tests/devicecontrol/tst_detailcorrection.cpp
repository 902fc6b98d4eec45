#include "DetailCorrection.h"
#include "DetailCorrectionDialog.h"
#include "DeviceSignalMediator.h"
#include "PanelBench.h"
#include "TestEnvironment.h"

#include <QLabel>

namespace {

const QString farText = QStringLiteral("Установите щуп на дальней точке цилиндра и нажмите \"Далее\"");
const QString nearText = QStringLiteral("Установите щуп на ближней точке цилиндра  и нажмите \"Далее\"");

ContourData point(int x, int y)
{
    ContourData d;
    d.x = x;
    d.y = y;
    d.hasY = true;
    return d;
}

InstrumentMessages::ContourSample packet(quint32 x, quint32 y, quint8 alarm = 0, quint8 status = 0)
{
    InstrumentMessages::ContourSample s;
    s.word1 = 150000;
    s.word2 = 400000;
    s.word3 = x;
    s.hasWord4 = true;
    s.word4 = y;
    s.alarm = alarm;
    s.status = status;
    return s;
}

} // namespace

class TestDetailCorrection : public QObject
{
    Q_OBJECT

private slots:
    void hintTellsAmountAndDirection_data()
    {
        QTest::addColumn<ContourData>("farPoint");
        QTest::addColumn<ContourData>("nearPoint");
        QTest::addColumn<QString>("hint");
        QTest::newRow("equal y") << point(100, 40) << point(900, 40) << "Поверните на 0 мм по часовой стрелки";
        QTest::newRow("near y smaller") << point(100, 40) << point(107, 37) << "Поверните на 58.3286 мм по часовой стрелки";
        QTest::newRow("near y greater") << point(100, 40) << point(107, 43)
                                        << "Поверните на 58.3286 мм против часовой стрелки";
        QTest::newRow("near x before far x") << point(107, 43) << point(100, 40)
                                             << "Поверните на 58.3286 мм по часовой стрелки";
        const QString again = QStringLiteral("Дальняя и ближняя точки не разнесены по оси x: повторите измерение");
        QTest::newRow("equal x") << point(500, 10) << point(500, 30) << again;
        QTest::newRow("identical points") << point(500, 10) << point(500, 10) << again;
    }

    void hintTellsAmountAndDirection()
    {
        QFETCH(ContourData, farPoint);
        QFETCH(ContourData, nearPoint);
        QFETCH(QString, hint);
        const QString text = DetailCorrection::rotationHint(farPoint, nearPoint);
        QCOMPARE(text, hint);
        QVERIFY(!text.contains(QStringLiteral("inf")) && !text.contains(QStringLiteral("nan")));
    }

    void dialogLooksAsAWizardStep()
    {
        QWidget parent;
        auto *dialog = new DetailCorrectionDialog(&parent);
        QPointer<DetailCorrectionDialog> guard(dialog);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Коррекция детали"));
        QVERIFY(!(dialog->windowFlags() & Qt::WindowContextHelpButtonHint));
        QCOMPARE(dialog->findChild<QLabel *>()->text(), farText);
        QSignalSpy next(dialog, &DetailCorrectionDialog::nextButtonReleased);
        QTest::mouseClick(dialog->findChild<QPushButton *>(), Qt::LeftButton);
        QCOMPARE(next.count(), 1);
        dialog->show();
        dialog->close();
        QTRY_VERIFY(guard.isNull());
    }

    void wizardTakesTheFirstPointAfterEachSearch()
    {
        // The instrument without the panel: the panel's progress window would run modally
        // on top of the wizard, as in the program, and hold this test's answers back.
        SimulatedInstrument sim(SimulatedInstrument::ContourInstrument);
        sim.setIdleSample(PanelBench::idleSample());
        QVERIFY(sim.open());
        Device device(sim.portLister());
        // Every byte the device takes from the link is counted: what the instrument wrote
        // has been handled once the device has taken all of it and what that posted has run.
        int taken = 0;
        connect(&device, &Device::rowDataFromDevice, this,
                [&taken](const QString &bytes) { taken += bytes.size(); });
        auto allTaken = [&] {
            const bool done = runUntil([&] { return taken == sim.writtenBytes().size(); }, 20000);
            QCoreApplication::sendPostedEvents();
            return done;
        };
        QSignalSpy identified(&device, &Device::newDeviceType);
        device.openDevice();
        QVERIFY(identified.wait(5000));
        QVERIFY(QTest::qWaitFor(
            [&] {
                auto *parser = qobject_cast<ContourParser *>(device.currentParser());
                return parser && parser->state() == 2;
            },
            5000));
        // The idle reports end, and those on their way are taken before the wizard starts.
        sim.setIdleInterval(0);
        QVERIFY(allTaken());
        auto countCV = [&] { return sim.commandTexts().count("CV"); };
        DeviceSignalMediator mediator(nullptr);
        mediator.setDevice(&device);
        QWidget window;
        QSignalSpy stages(&device, &Device::setStatusProgressBar);

        bool ran = false;
        QTimer::singleShot(0, [&] {
            auto *dialog = qobject_cast<DetailCorrectionDialog *>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            auto *label = dialog->findChild<QLabel *>();
            auto *next = dialog->findChild<QPushButton *>();
            // The parser takes a packet once the next one has begun, as in the instrument's
            // steady stream: each is followed by one whose x it rejects and whose status
            // repeats, so the follower reports nothing.
            auto send = [&](const InstrumentMessages::ContourSample &s) {
                InstrumentMessages::ContourSample follower = s;
                follower.word3 = 3000000;
                sim.write(InstrumentMessages::dataPacket(s) + InstrumentMessages::dataPacket(follower));
                QVERIFY(allTaken());
            };
            // One search: stages 1 to 100 (a repeated status is not reported again), a
            // sample during the search and the one on the end report are not taken.
            auto search = [&](quint32 x, quint32 y) {
                const int commandsBefore = countCV();
                QTest::mouseClick(next, Qt::LeftButton);
                QVERIFY(!next->isEnabled());
                QTRY_COMPARE(countCV(), commandsBefore + 1);
                stages.clear();
                send(packet(x + 50, y + 50, 8, 1));
                send(packet(x + 50, y + 50, 8, 1));
                send(packet(x + 40, y + 40, 8, 60));
                send(packet(x + 30, y + 30, 8, 100));
                QCOMPARE(stages.size(), 3);
                QCOMPARE(stages.at(0).at(0).toInt(), 1);
                QCOMPARE(stages.at(2).at(0).toInt(), 100);
            };

            QCOMPARE(label->text(), farText);
            search(1000, 500);
            QCOMPARE(label->text(), farText);
            send(packet(1000, 500));
            QCOMPARE(label->text(), nearText);
            QVERIFY(next->isEnabled());
            send(packet(3000, 900)); // after the far point: changes nothing

            search(1007, 503);
            send(packet(1007, 503));
            QCOMPARE(label->text(), QStringLiteral("Поверните на 58.3286 мм против часовой стрелки"));
            QVERIFY(!next->isEnabled());
            send(packet(1500, 100));
            QCOMPARE(label->text(), QStringLiteral("Поверните на 58.3286 мм против часовой стрелки"));
            QCOMPARE(countCV(), 2);
            ran = true;
            dialog->close();
        });
        // Only against a hang: on a busy machine the answers above take their time.
        QTimer::singleShot(120000, [] {
            if (QWidget *w = QApplication::activeModalWidget())
                w->close();
        });
        DetailCorrection wizard(&mediator, &window);
        QVERIFY(ran);
        // Closed: the window deleted itself; a later search reaches nothing.
        QVERIFY(!window.findChild<DetailCorrectionDialog *>());
    }

    void withoutAnInstrumentNextStaysDisabled()
    {
        DeviceSignalMediator mediator(nullptr);
        QWidget parent;
        bool checked = false;
        QTimer::singleShot(0, [&] {
            auto *dialog = qobject_cast<DetailCorrectionDialog *>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            auto *next = dialog->findChild<QPushButton *>();
            QTest::mouseClick(next, Qt::LeftButton);
            QTest::qWait(50);
            QVERIFY(!next->isEnabled());
            checked = true;
            QTest::keyClick(dialog, Qt::Key_Escape);
        });
        QTimer::singleShot(5000, [] {
            if (QWidget *w = QApplication::activeModalWidget())
                w->close();
        });
        DetailCorrection wizard(&mediator, &parent);
        QVERIFY(checked);
    }
};

ARDENTIX_TEST_MAIN(TestDetailCorrection)
#include "tst_detailcorrection.moc"
