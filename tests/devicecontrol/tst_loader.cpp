// The progress dialog the panel opens for the instrument's long operations, and the
// panel's probe-level bar.
#include "Loader.h"
#include "MarkedProgressBar.h"
#include "PanelBench.h"
#include "TestEnvironment.h"

#include <QLabel>
#include <QPointer>
#include <QTimer>

#include <functional>

namespace {

// What the test saw of the dialog while the panel's modal run held the event loop.
struct Seen
{
    // Dialog title read once, when watching starts.
    QString title;
    // Progress-bar value recorded after each report that arrives once watching has started.
    QList<int> values;
    // Status text recorded after each report, in step with values.
    QStringList texts;
    // Simulator time at which the dialog was destroyed. It stays -1 while the dialog lives, and
    // the tests wait on that.
    qint64 closedAt = -1;
    // Number of loaderCanceled emissions.
    int cancels = 0;
};

// Timed steps run from inside the modal run, which the test cannot interrupt.
void at(int ms, QObject *context, std::function<void()> step)
{
    // The step is bound to the context, so it is dropped if the context is destroyed before the
    // timer fires.
    QTimer::singleShot(ms, context, std::move(step));
}

// Follows the dialog opened by the panel: its title, and after each progress report the
// value and text it shows.
void watchLoader(PanelBench &bench, Seen &seen)
{
    // When no dialog is open nothing is connected, closedAt stays -1, and the calling test fails
    // on its timeout.
    Loader *loader = bench.panel->activeLoader();
    if (!loader)
        return;
    seen.title = loader->titleLabel->text();
    // Connected after the dialog's own slot: sees what the dialog made of the report.
    QObject::connect(bench.panel, &DeviceControlWidget::setStatusProgressBar, loader, [loader, &seen] {
        // Each progress report appends one value and one text, always as a pair.
        seen.values << loader->progressBar->value();
        seen.texts << loader->statusLabel->text();
    });
    QObject::connect(loader, &Loader::loaderCanceled, [&seen] { ++seen.cancels; });
    // The lambdas hold references to bench and seen. Both live on the test's stack, and the test
    // waits until closedAt is set before it continues.
    QObject::connect(loader, &QObject::destroyed, [&bench, &seen] { seen.closedAt = bench.sim.elapsed(); });
}

bool isRed(QRgb pixel)
{
    // A pixel counts as red only when red is strong and green and blue are both weak, so
    // anti-aliased edges do not match.
    return qRed(pixel) > 200 && qGreen(pixel) < 80 && qBlue(pixel) < 80;
}

} // namespace

class TestLoader : public QObject
{
    Q_OBJECT

private slots:
    void init() { InstrumentTestSetup::resetInstrumentSettings(); }

    void centreSearchDialogClosesHalfASecondAfterHundred();
    void stageBeyondTheRangeKeepsTheBarAndCancelStopsTheInstrument();
    void calibrationDialogClosesAtItsLastStage();
    void markedBarDrawsItsLineAcrossTheMiddle_data();
    void markedBarDrawsItsLineAcrossTheMiddle();
};

void TestLoader::centreSearchDialogClosesHalfASecondAfterHundred()
{
    PanelBench bench{PanelBench::Contour};
    QVERIFY(bench.start());
    QTest::mouseClick(bench.button("autoMinMaxPositionFinderButton"), Qt::LeftButton);
    QVERIFY(bench.sim.waitForCommand("CV"));

    Seen seen;
    qint64 hundredAt = -1;
    // The first report arrives before watching starts at 300 ms, so stage 1 is not among the
    // recorded values, which begin at 99.
    at(0, &bench, [&] { bench.sendPacket(8, 1); });
    at(300, &bench, [&] { watchLoader(bench, seen); });
    at(400, &bench, [&] { bench.sendPacket(8, 99); });
    at(600, &bench, [&] {
        hundredAt = bench.sim.elapsed();
        bench.sendPacket(8, 100);
    });
    // After 15 s, closes any modal window that is still open, so a dialog that never closes fails
    // the wait below instead of blocking the test.
    at(15000, &bench, [] {
        if (QWidget *modal = QApplication::activeModalWidget())
            modal->close();
    });
    QTRY_VERIFY_WITH_TIMEOUT(seen.closedAt >= 0, 20000);

    QCOMPARE(seen.title, QStringLiteral("Идёт поиск минимума"));
    QCOMPARE(seen.values, (QList<int>{99, 100}));
    QCOMPARE(seen.texts.last(), QStringLiteral("Перемещение на центр"));
    // The dialog must survive at least 500 ms after the report of 100 was sent. The message prints
    // the measured gap.
    QVERIFY2(seen.closedAt - hundredAt >= 500, QByteArray::number(seen.closedAt - hundredAt).constData());
    QCOMPARE(seen.cancels, 0);
    QCOMPARE(bench.panel->activeLoader(), nullptr);
    // A dialog that closes on completion sends no cancel.
    QCOMPARE(bench.count("CC"), 0);
}

void TestLoader::stageBeyondTheRangeKeepsTheBarAndCancelStopsTheInstrument()
{
    PanelBench bench{PanelBench::Contour};
    QVERIFY(bench.start());
    QSignalSpy unlocked(bench.panel, &DeviceControlWidget::unlockButtons);
    QTest::mouseClick(bench.button("autoMinMaxPositionFinderButton"), Qt::LeftButton);

    Seen seen;
    bool openAfterBeyond = false;
    int commandsAtCancel = -1;
    at(0, &bench, [&] { bench.sendPacket(8, 1); });
    at(300, &bench, [&] { watchLoader(bench, seen); });
    // Stage 40 sets the bar. The later report of 109 records 40 again, with the text changed to
    // the move-to-centre step.
    at(400, &bench, [&] { bench.sendPacket(8, 40); });
    at(600, &bench, [&] { bench.sendPacket(8, 109); });
    at(900, &bench, [&] {
        Loader *loader = bench.panel->activeLoader();
        openAfterBeyond = loader && loader->isVisible();
        // Remembers how many commands had arrived, so commands(commandsAtCancel) starts at the
        // cancel: CC, then CA.
        commandsAtCancel = bench.sim.commands().size();
        if (loader)
            QTest::mouseClick(loader->cancelButton, Qt::LeftButton);
    });
    at(15000, &bench, [] {
        if (QWidget *modal = QApplication::activeModalWidget())
            modal->close();
    });
    QTRY_VERIFY_WITH_TIMEOUT(seen.closedAt >= 0, 20000);

    QCOMPARE(seen.values, (QList<int>{40, 40}));
    QCOMPARE(seen.texts, (QStringList{QStringLiteral("Поиск центра окружности"),
                                      QStringLiteral("Перемещение на центр")}));
    QVERIFY(openAfterBeyond);
    QCOMPARE(seen.cancels, 1);
    QVERIFY(QTest::qWaitFor([&] { return bench.commands(commandsAtCancel).contains("CA"); }, 1000));
    QCOMPARE(bench.commands(commandsAtCancel).mid(0, 2), (QList<QByteArray>{"CC", "CA"}));
    QVERIFY(unlocked.count() >= 1);
    // After the cancel the panel unlocks its buttons. The start button works again.
    QVERIFY(bench.button("startTraceButton")->isEnabled());
    // Left enabled though nothing records; pressing it does nothing.
    QVERIFY(bench.button("stopTraceButton")->isEnabled());
    const int before = bench.sim.commands().size();
    QTest::mouseClick(bench.button("stopTraceButton"), Qt::LeftButton);
    QTest::qWait(100);
    QCOMPARE(bench.commands(before), QList<QByteArray>());
    QCOMPARE(bench.panel->activeLoader(), nullptr);
}

void TestLoader::calibrationDialogClosesAtItsLastStage()
{
    PanelBench bench{PanelBench::Contour};
    QVERIFY(bench.start());
    QTest::mouseClick(bench.button("calibrationContourPushButton"), Qt::LeftButton);
    QVERIFY(bench.sim.waitForCommand("CK"));

    Seen seen;
    at(0, &bench, [&] { bench.sendPacket(10, 1); });
    at(300, &bench, [&] { watchLoader(bench, seen); });
    at(400, &bench, [&] { bench.sendPacket(10, 3); });
    // Here stage 3 shows 2, and 109 fills the bar to 100 and ends the dialog on its own, with no
    // cancel.
    at(600, &bench, [&] { bench.sendPacket(10, 109); });
    at(15000, &bench, [] {
        if (QWidget *modal = QApplication::activeModalWidget())
            modal->close();
    });
    QTRY_VERIFY_WITH_TIMEOUT(seen.closedAt >= 0, 20000);

    QCOMPARE(seen.title, QStringLiteral("Идёт калибровка"));
    QCOMPARE(seen.values, (QList<int>{2, 100}));
    QCOMPARE(seen.texts.last(), QStringLiteral("Калибровка завершена"));
    QCOMPARE(bench.panel->activeLoader(), nullptr);
    // No modal window remains, so the 15 s fallback never had to close anything.
    QVERIFY(QApplication::activeModalWidget() == nullptr);
}

void TestLoader::markedBarDrawsItsLineAcrossTheMiddle_data()
{
    QTest::addColumn<int>("height");
    // The two heights differ by one pixel, but both put the middle at row 50, because integer
    // division gives 101 / 2 = 50. Row 50 must be red in both cases.
    QTest::newRow("101 px") << 101;
    QTest::newRow("100 px") << 100;
}

void TestLoader::markedBarDrawsItsLineAcrossTheMiddle()
{
    QFETCH(int, height);
    MarkedProgressBar bar;
    bar.setOrientation(Qt::Vertical);
    bar.setTextVisible(false);
    // Range 0–1 with value 0 leaves the bar empty, so the red pixels checked come from the marker
    // line.
    bar.setRange(0, 1);
    bar.setValue(0);
    bar.resize(24, height);
    const QImage image = bar.grab().toImage();
    QCOMPARE(image.height(), height);
    const int x = image.width() / 2;
    QVERIFY(isRed(image.pixel(x, 50)));
    // A red pixel one column in from the left edge shows that the line spans the width. Rows 46
    // and 54 staying clear show that it is thin.
    QVERIFY(isRed(image.pixel(1, 50)));
    QVERIFY(!isRed(image.pixel(x, 46)));
    QVERIFY(!isRed(image.pixel(x, 54)));
}

ARDENTIX_TEST_MAIN(TestLoader)
#include "tst_loader.moc"
