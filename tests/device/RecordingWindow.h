#pragma once

#include "AbstractTrace.h"
#include "DataProvider.h"
#include "IDataPostProcessor.h"

#include <QList>
#include <QObject>
#include <QPair>
#include <QtTest>

#include <atomic>

// Counts the runs of a trace's chain.
class CountingProcessor : public IDataPostProcessor
{
public:
    explicit CountingProcessor(std::atomic<int> *runs)
        : IDataPostProcessor(QStringLiteral("counting"))
        , m_runs(runs)
    {
    }
    void process(TData &) override { ++*m_runs; }
    IDataPostProcessor *clone() const override { return new CountingProcessor(m_runs); }

private:
    std::atomic<int> *m_runs;
};

// What the profile window does with a provider: keeps the announced batches and empties
// the trace on a reset. It also counts the runs of the trace's chain.
class RecordingWindow : public QObject
{
public:
    using Batch = QPair<int, int>;

    RecordingWindow(DataProvider &provider, AbstractTrace &trace)
    {
        trace.addPostProcessor(new CountingProcessor(&chainRuns));
        connect(&provider, &DataProvider::dataReadStarted, this, [this] { ++started; });
        connect(&provider, &DataProvider::dataBatchReady, this,
                [this](int from, int count) { batches << Batch(from, count); });
        connect(&provider, &DataProvider::dataReset, this, [this, &trace] {
            ++resets;
            trace.clearData();
        });
        connect(&provider, &DataProvider::dataReadFinished, this, [this] { ++finished; });
    }

    bool waitFinished(int ms = 10000)
    {
        return QTest::qWaitFor([this] { return finished > 0; }, ms);
    }

    QList<Batch> batches;
    int started = 0;
    int resets = 0;
    int finished = 0;
    std::atomic<int> chainRuns{0};
};
