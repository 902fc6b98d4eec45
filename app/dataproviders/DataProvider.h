#pragma once

#include <QFuture>
#include <QObject>
#include <QString>

#include <atomic>

class AbstractTrace;

// The source of a trace's points. readData() fills the trace on a thread of the global
// pool (prepare, obtainData, post-processing) and reports the progress with the signals
// below.
//
// An exception thrown while reading or post-processing (memory running out) ends the read
// with dataReadError ("Error in " and the source) and dataReadFinished, the trace emptied.
//
// Signals always reach their receivers on the provider's own thread (the GUI thread):
// what the worker announces is posted to the provider first and emitted from there, so
// nothing a provider announced is delivered once the provider has been deleted.
//
// Lifetime: deleting a provider stops its worker and waits for it. A subclass whose
// obtainData can wait a long time polls isStopping(), and every subclass calls
// stopWorker() first in its own destructor, so the worker never runs on a half-destroyed
// object. The trace must outlive the provider: delete the provider first.
class DataProvider : public QObject
{
    Q_OBJECT

public:
    explicit DataProvider(const QString &source);
    ~DataProvider() override;

    // Stores the trace (not owned, not null) and starts the worker; returns at once.
    // Called once per provider.
    void readData(AbstractTrace *trace);

    QString source() const;
    // What obtainData returned in the last read; false before.
    bool result() const;
    // The trace being filled; null before readData.
    AbstractTrace *trace() const;

signals:
    void dataReadStarted();
    // Points from to from + count - 1 of the trace are new.
    void dataBatchReady(int from, int count);
    void dataReadFinished();
    void dataReadError(const QString &s);
    // The recording starts again from nothing.
    void dataReset();

protected:
    // First step of the worker.
    virtual void prepare() = 0;
    // Fills the trace, announcing batches; returns whether the source could be read.
    // This one announces the empty batch (0, 0) and succeeds.
    virtual bool obtainData();

    // Emit dataBatchReady / dataReadError from any thread, through the provider's thread.
    void announceBatch(int from, int count);
    void announceError(const QString &message);

    // True once the provider is being deleted: a long obtainData should return.
    bool isStopping() const;
    // Asks the worker to stop and waits until it has ended.
    void stopWorker();

    // For a subclass that runs its reading step itself rather than through readData.
    void setTrace(AbstractTrace *trace);

private:
    void worker();
    // Emits the signal on the provider's thread; from another thread the call is posted.
    template <typename Emit>
    void announce(Emit emitSignal);

    const QString m_source;
    std::atomic<bool> m_result{false};
    AbstractTrace *m_trace = nullptr;
    std::atomic<bool> m_stopping{false};
    QFuture<void> m_worker;
};
