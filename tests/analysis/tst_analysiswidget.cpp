// The frame both analysis windows share: their provider and its reading signals.
#include "AnalysisWidget.h"
#include "DataProvider.h"
#include "ProfileTrace.h"
#include "TestEnvironment.h"

#include <QPointer>
#include <QThread>

#include <atomic>

namespace {

// Appends one point and then, when asked to, waits until it is stopped.
class TestProvider : public DataProvider
{
public:
    // The constructor raises the shared counter and the destructor lowers it, so a test can read
    // how many providers still exist.
    explicit TestProvider(bool endless, std::atomic<int> *alive)
        : DataProvider(QStringLiteral("test"))
        , endless(endless)
        , alive(alive)
    {
        ++*alive;
    }
    ~TestProvider() override
    {
        // stopWorker is called before the count drops, so the counter only falls once that call
        // has returned.
        stopWorker();
        --*alive;
    }

protected:
    void prepare() override {}
    // Adds one point with x 1 and z 2, then announces it as a batch starting at 0 with count 1. In
    // endless mode it polls isStopping every millisecond, so the reading stays running until the
    // provider is told to stop.
    bool obtainData() override
    {
        QVector<double> point{1, 2};
        trace()->addPoint(point);
        announceBatch(0, 1);
        while (endless && !isStopping())
            QThread::msleep(1);
        return true;
    }

private:
    const bool endless;
    std::atomic<int> *alive;
};

// A window that records each reading callback as text in events, so a test can compare their
// order.
class Window : public AnalysisWidget
{
public:
    Window()
        : AnalysisWidget(QStringLiteral("ПРОФИЛЬ"))
    {
    }
    AbstractTrace *createTrace(E_ANALYSIS_TYPE) override { return new ProfileTrace; }
    void prepareForReport() override {}
    void restoreAfterReport() override {}
    void printReport(QWidget *, FileType) override {}
    void saveData(DataSaveFormat) override {}
    void dataReadStarted() override { events << "started"; }
    void dataBatchReady(int from, int count) override { events << QStringLiteral("batch %1 %2").arg(from).arg(count); }
    void dataReadFinished() override
    {
        events << "finished";
        // The provider that sent the signal still owns the finished trace. It is kept in
        // finishedTraces, and the tests delete it themselves.
        finishedTraces << static_cast<DataProvider *>(sender())->trace();
    }
    void dataReadError(QString error) override { events << error; }

    QStringList events;
    QList<AbstractTrace *> finishedTraces;
    QList<AbstractTrace *> abandoned;

protected:
    void readingAbandoned(AbstractTrace *trace) override
    {
        // Records the trace before the base class handles it, so a test can check which trace was
        // given up.
        abandoned << trace;
        AnalysisWidget::readingAbandoned(trace);
    }
};

} // namespace

class TestAnalysisWidget : public QObject
{
    Q_OBJECT

private slots:
    void readingSignalsReachTheSubclass();
    void replacingAFinishedProviderDeletesIt();
    void replacingARunningReadingEndsItFirst();
    void windowDeletesItsProvider();
};

void TestAnalysisWidget::readingSignalsReachTheSubclass()
{
    std::atomic<int> alive{0};
    Window window;
    QCOMPARE(window.name(), QString("ПРОФИЛЬ"));
    QVERIFY(!window.dataProvider());
    window.setDataProvider(new TestProvider(false, &alive));
    window.startReading(PROFILE);
    QVERIFY(window.isReadingRunning());
    // qWaitFor keeps the event loop running while the provider's signals arrive.
    QVERIFY(QTest::qWaitFor([&] { return window.events.contains("finished"); }));
    QCOMPARE(window.events, (QStringList{"started", "batch 0 1", "finished"}));
    QVERIFY(!window.isReadingRunning());
    delete window.finishedTraces.takeFirst();

    // Through the meta-object as well.
    QMetaObject::invokeMethod(&window, "dataReadError", Qt::QueuedConnection, Q_ARG(QString, "Can't open file x"));
    // The queued call is only delivered by the event loop, so QTRY_COMPARE waits for it.
    QTRY_COMPARE(window.events.last(), QString("Can't open file x"));
}

void TestAnalysisWidget::replacingAFinishedProviderDeletesIt()
{
    std::atomic<int> alive{0};
    Window window;
    auto *first = new TestProvider(false, &alive);
    QPointer<DataProvider> watch(first);
    window.setDataProvider(first);
    window.startReading(PROFILE);
    QVERIFY(QTest::qWaitFor([&] { return window.events.contains("finished"); }));
    // Once the first reading has finished, replacing the provider deletes the old one. Only the
    // new one stays alive, and no trace counts as abandoned.
    window.setDataProvider(new TestProvider(false, &alive));
    QVERIFY(watch.isNull());
    QCOMPARE(alive.load(), 1);
    QVERIFY(window.abandoned.isEmpty());
    // The old provider's signals no longer arrive; the new one's do.
    window.events.clear();
    window.startReading(PROFILE);
    QVERIFY(QTest::qWaitFor([&] { return window.events.contains("finished"); }));
    // Exactly the three events of the new reading, so none arrived from the deleted provider.
    QCOMPARE(window.events.size(), 3);
    qDeleteAll(window.finishedTraces);
}

void TestAnalysisWidget::replacingARunningReadingEndsItFirst()
{
    std::atomic<int> alive{0};
    Window window;
    // An endless provider, so the reading is still running when it is replaced.
    window.setDataProvider(new TestProvider(true, &alive));
    window.startReading(PROFILE);
    QVERIFY(QTest::qWaitFor([&] { return window.events.contains("batch 0 1"); }));
    AbstractTrace *halfRead = window.dataProvider()->trace();

    // Replacing a running provider destroys it, which leaves one alive. Its half-read trace is
    // handed to readingAbandoned exactly once.
    window.setDataProvider(new TestProvider(false, &alive));
    QCOMPARE(alive.load(), 1);
    QCOMPARE(window.abandoned, QList<AbstractTrace *>{halfRead});
    // Gives any late signal from the old provider time to arrive; no "finished" may appear.
    QTest::qWait(20);
    QVERIFY(!window.events.contains("finished"));
}

void TestAnalysisWidget::windowDeletesItsProvider()
{
    std::atomic<int> alive{0};
    AbstractTrace *trace = nullptr;
    {
        Window window;
        window.setDataProvider(new TestProvider(true, &alive));
        window.startReading(PROFILE);
        QVERIFY(QTest::qWaitFor([&] { return window.events.contains("batch 0 1"); }));
        // The trace is taken before the window goes. Leaving the scope destroys the endless
        // provider, and the test deletes the half-read trace afterwards.
        trace = window.dataProvider()->trace();
    }
    QCOMPARE(alive.load(), 0);
    delete trace;
}

ARDENTIX_TEST_MAIN(TestAnalysisWidget)
#include "tst_analysiswidget.moc"
