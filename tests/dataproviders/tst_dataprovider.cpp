/*
 * Tests the DataProvider base through small subclasses whose obtainData adds points and announces
 * batches, fails, throws, loops until told to stop, or is not overridden at all. Each test calls
 * readData on a trace, then spins this thread's event loop while a Recorder, spy or lambda
 * collects the signals, and checks their order, the result, the trace's contents and the timer
 * lines caught by a message handler. Each subclass calls stopWorker in its own destructor body,
 * before its members are destroyed. The last two tests delete a provider mid-read and check that
 * it waits for its worker and that its queued signals are dropped.
 */
#include "TestEnvironment.h"

#include "DataProvider.h"
#include "IDataPostProcessor.h"
#include "ProfileTrace.h"

#include <QMutex>
#include <QSemaphore>
#include <QThread>

#include <atomic>
#include <memory>

namespace {

// Adds the given points (in a scrambled x order) in batches of two and returns the
// configured result.
class ListProvider : public DataProvider
{
public:
    // Point i is (xs[i], i); succeed is only what obtainData returns, whatever points were added.
    ListProvider(QVector<double> xs, bool succeed)
        : DataProvider(QStringLiteral("list"))
        , xs(std::move(xs))
        , succeed(succeed)
    {
    }
    // The worker runs this subclass's obtainData, so it is stopped here while xs still exists, not
    // later in the base destructor.
    ~ListProvider() override { stopWorker(); }

protected:
    void prepare() override
    {
        // trace() is the trace given to readData and source() is the constructor's string, so the
        // test at 269 finds the trace named "list".
        trace()->setName(source());
    }
    bool obtainData() override
    {
        // For {3, 1, 2, 0} the points are (3,0), (1,1), (2,2), (0,3), and batches "0 2" and "2 2"
        // are announced at i = 1 and i = 3; an odd count such as {0, 1, 2} leaves its last point
        // unannounced.
        for (int i = 0; i < xs.size(); ++i) {
            QVector<double> point{xs[i], double(i)};
            trace()->addPoint(point);
            if (i % 2 == 1)
                announceBatch(i - 1, 2);
        }
        return succeed;
    }

private:
    QVector<double> xs;
    bool succeed;
};

// Adds two points, then fails as a read does when memory runs out.
class ThrowingProvider : public DataProvider
{
public:
    ThrowingProvider()
        : DataProvider(QStringLiteral("throwing"))
    {
    }
    ~ThrowingProvider() override { stopWorker(); }

protected:
    void prepare() override {}
    // Two points go in before the throw; the test at 304 expects them dropped, one "Error in"
    // message and the finished signal last.
    bool obtainData() override
    {
        QVector<double> point{1, 2};
        trace()->addPoint(point);
        trace()->addPoint(point);
        throw std::bad_alloc();
    }
};

// Throws from the post-processing chain, so an exception after obtainData has returned can be
// checked against one thrown inside it.
class ThrowingProcessor : public IDataPostProcessor
{
public:
    ThrowingProcessor()
        : IDataPostProcessor(QStringLiteral("throwing"))
    {
    }
    void process(TData &) override { throw std::runtime_error("processing failed"); }
    IDataPostProcessor *clone() const override { return new ThrowingProcessor; }
};

// Keeps announcing until it is told to stop, as an instrument provider waits for the end
// of a recording.
class EndlessProvider : public DataProvider
{
public:
    EndlessProvider(std::atomic<bool> *returned)
        : DataProvider(QStringLiteral("endless"))
        , returned(returned)
    {
    }
    ~EndlessProvider() override { stopWorker(); }

protected:
    void prepare() override {}
    // Announces batches "0 1", "1 1", … without adding points, about one per millisecond; only
    // isStopping ends the loop, which deleting the provider brings about in the test at 363.
    bool obtainData() override
    {
        int from = 0;
        while (!isStopping()) {
            announceBatch(from++, 1);
            QThread::msleep(1);
        }
        *returned = true;
        return true;
    }

private:
    // Written on the worker thread and read on the test thread, hence atomic.
    std::atomic<bool> *returned;
};

// The base class's own obtainData.
class PlainProvider : public DataProvider
{
public:
    // No obtainData override, so the base's own one runs; the test at 329 expects it to announce
    // "batch 0 0" and succeed.
    PlainProvider()
        : DataProvider(QStringLiteral("plain"))
    {
    }
    ~PlainProvider() override { stopWorker(); }

protected:
    void prepare() override {}
};

// Records the provider's signals in the order the receiver sees them.
struct Recorder
{
    // Event strings are what the tests compare against, e.g. from 0 and count 2 give "batch 0 2".
    explicit Recorder(DataProvider *provider)
    {
        QObject::connect(provider, &DataProvider::dataReadStarted, [this] { events << "started"; });
        QObject::connect(provider, &DataProvider::dataBatchReady,
                         [this](int from, int count) { events << QStringLiteral("batch %1 %2").arg(from).arg(count); });
        QObject::connect(provider, &DataProvider::dataReadFinished, [this] { events << "finished"; });
    }
    QStringList events;
};

// Shared with the handler, which can run on the worker thread, so every access holds
// timerLinesMutex.
QStringList timerLines;
QMutex timerLinesMutex;

// Installed only by the test at 340; keeps lines with the "[TIMER] " prefix and drops every other
// message.
void collectTimerLines(QtMsgType, const QMessageLogContext &, const QString &message)
{
    if (!message.startsWith(QLatin1String("[TIMER] ")))
        return;
    QMutexLocker lock(&timerLinesMutex);
    timerLines << message;
}

} // namespace

class TestDataProvider : public QObject
{
    Q_OBJECT

private slots:
    void newProviderHasNoTraceAndNoResult();
    void readDataReturnsBeforeAnySignalThenAnnouncesInOrder();
    void failedReadIsStillPostProcessedAndFinished();
    void exceptionEndsTheReadWithAnErrorAndItsEnd_data();
    void exceptionEndsTheReadWithAnErrorAndItsEnd();
    void baseObtainDataAnnouncesAnEmptyBatchAndSucceeds();
    void readWritesThreeTimerLinesInOrder();
    void deletingAProviderWaitsForItsWorkerAndDropsItsSignals();
    void deletingAProviderRightAfterReadDataIsSafe();
};

// Before readData there is no trace and the result is false; source is the constructor's string.
void TestDataProvider::newProviderHasNoTraceAndNoResult()
{
    PlainProvider provider;
    QCOMPARE(provider.source(), QStringLiteral("plain"));
    QVERIFY(!provider.result());
    QVERIFY(!provider.trace());
    QVERIFY(!provider.parent());
}

void TestDataProvider::readDataReturnsBeforeAnySignalThenAnnouncesInOrder()
{
    ProfileTrace trace;
    ListProvider provider({3, 1, 2, 0}, true);
    Recorder recorder(&provider);
    provider.readData(&trace);
    // Every signal is delivered on this thread after readData has returned.
    QVERIFY(recorder.events.isEmpty());
    QCOMPARE(provider.trace(), &trace);
    // QTRY_VERIFY spins the event loop, which is what lets the queued signals arrive.
    QTRY_VERIFY(recorder.events.contains(QStringLiteral("finished")));
    QCOMPARE(recorder.events, QStringList({"started", "batch 0 2", "batch 2 2", "finished"}));
    QVERIFY(provider.result());
    QCOMPARE(trace.name(), QStringLiteral("list"));
}

void TestDataProvider::failedReadIsStillPostProcessedAndFinished()
{
    ProfileTrace trace;
    ListProvider provider({3, 1, 2, 0}, false);
    QSignalSpy finished(&provider, &DataProvider::dataReadFinished);
    provider.readData(&trace);
    QVERIFY(finished.wait(10000));
    QVERIFY(!provider.result());
    // The chain sorts by x: the working table shows it ran.
    QCOMPARE(trace.dataSnapshot()[0], QVector<double>({0, 1, 2, 3}));
    QCOMPARE(trace.rawDataSnapshot()[0], QVector<double>({3, 1, 2, 0}));
}

void TestDataProvider::exceptionEndsTheReadWithAnErrorAndItsEnd_data()
{
    QTest::addColumn<bool>("inRead");
    QTest::newRow("while reading") << true;
    QTest::newRow("while post-processing") << false;
}

void TestDataProvider::exceptionEndsTheReadWithAnErrorAndItsEnd()
{
    QFETCH(bool, inRead);
    ProfileTrace trace;
    std::unique_ptr<DataProvider> provider;
    if (inRead) {
        provider.reset(new ThrowingProvider);
    } else {
        provider.reset(new ListProvider({0, 1, 2}, true));
        trace.addPostProcessor(new ThrowingProcessor);
    }
    Recorder recorder(provider.get());
    QStringList errors;
    QObject::connect(provider.get(), &DataProvider::dataReadError, [&errors](const QString &s) { errors << s; });
    provider->readData(&trace);
    QTRY_VERIFY_WITH_TIMEOUT(recorder.events.contains(QStringLiteral("finished")), 5000);
    // Both rows use a provider whose source() is the string given to its constructor, so the
    // message names the provider, not the post-processor.
    QCOMPARE(errors, QStringList({QStringLiteral("Error in ") + provider->source()}));
    QCOMPARE(recorder.events.last(), QStringLiteral("finished"));
    // Only the throw while reading is checked for result and points; the post-processing row
    // checks just the error and the end.
    if (inRead) {
        QVERIFY(!provider->result());
        // Nothing of a read cut short is kept: the window drops the empty trace.
        QVERIFY(trace.rawDataSnapshot()[0].isEmpty());
    }
}

void TestDataProvider::baseObtainDataAnnouncesAnEmptyBatchAndSucceeds()
{
    ProfileTrace trace;
    PlainProvider provider;
    Recorder recorder(&provider);
    provider.readData(&trace);
    QTRY_VERIFY(recorder.events.contains(QStringLiteral("finished")));
    QCOMPARE(recorder.events, QStringList({"started", "batch 0 0", "finished"}));
    QVERIFY(provider.result());
}

void TestDataProvider::readWritesThreeTimerLinesInOrder()
{
    // timerLines is global, so lines from earlier tests are cleared first.
    timerLines.clear();
    // The previous handler is kept so the test's own output goes back to it afterwards.
    const QtMessageHandler previous = qInstallMessageHandler(collectTimerLines);
    {
        ProfileTrace trace;
        ListProvider provider({0, 1, 2}, true);
        QSignalSpy finished(&provider, &DataProvider::dataReadFinished);
        provider.readData(&trace);
        QVERIFY(finished.wait(10000));
    } // the provider waits for its worker's last line
    qInstallMessageHandler(previous);

    QMutexLocker lock(&timerLinesMutex);
    // Exactly three lines, in order: the obtainData time, the post-processing time with the point
    // count 3 of {0, 1, 2}, and the whole worker cycle, each ending in a millisecond count.
    QCOMPARE(timerLines.size(), 3);
    QVERIFY2(QRegularExpression(QStringLiteral("^\\[TIMER\\] Чтение данных трассы \\(obtainData\\): \\d+ ms$"))
                 .match(timerLines[0]).hasMatch(), qPrintable(timerLines[0]));
    QVERIFY2(QRegularExpression(QStringLiteral("^\\[TIMER\\] Постобработка трассы \\(фильтры, post_processors\\), точек: 3: \\d+ ms$"))
                 .match(timerLines[1]).hasMatch(), qPrintable(timerLines[1]));
    QVERIFY2(QRegularExpression(QStringLiteral("^\\[TIMER\\] DataProvider: полный цикл чтения и фильтрации \\(worker\\): \\d+ ms$"))
                 .match(timerLines[2]).hasMatch(), qPrintable(timerLines[2]));
}

void TestDataProvider::deletingAProviderWaitsForItsWorkerAndDropsItsSignals()
{
    ProfileTrace trace;
    std::atomic<bool> returned{false};
    auto *provider = new EndlessProvider(&returned);
    int delivered = 0;
    bool finished = false;
    QObject receiver;
    // receiver is the context object, so the lambdas run on this thread and only when its events
    // are processed.
    connect(provider, &DataProvider::dataBatchReady, &receiver, [&delivered] { ++delivered; });
    connect(provider, &DataProvider::dataReadFinished, &receiver, [&finished] { finished = true; });
    provider->readData(&trace);
    QTRY_VERIFY(delivered > 2);

    // Let announcements pile up unseen, then delete the provider under its worker.
    QThread::msleep(20);
    delete provider;
    // delete returns only after obtainData's loop has seen isStopping and returned.
    QVERIFY(returned);
    const int atDeletion = delivered;
    // Gives batches queued before the delete every chance to arrive; none may reach the lambdas.
    QTest::qWait(50);
    QCoreApplication::processEvents();
    QCOMPARE(delivered, atDeletion);
    QVERIFY(!finished);
}

void TestDataProvider::deletingAProviderRightAfterReadDataIsSafe()
{
    // Repeated because where the worker is when the delete comes differs from run to run.
    for (int i = 0; i < 50; ++i) {
        ProfileTrace trace;
        auto provider = std::make_unique<ListProvider>(QVector<double>{1, 0}, true);
        QObject receiver;
        int delivered = 0;
        connect(provider.get(), &DataProvider::dataReadStarted, &receiver, [&delivered] { ++delivered; });
        connect(provider.get(), &DataProvider::dataReadFinished, &receiver, [&delivered] { ++delivered; });
        provider->readData(&trace);
        // Deleted right after readData with no event processing in between; neither started nor
        // finished may be delivered afterwards.
        provider.reset();
        QCoreApplication::processEvents();
        QCOMPARE(delivered, 0);
    }
}

ARDENTIX_TEST_MAIN(TestDataProvider)
#include "tst_dataprovider.moc"
