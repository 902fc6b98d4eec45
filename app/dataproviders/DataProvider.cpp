#include "DataProvider.h"

#include "AbstractTrace.h"
#include "ScopedTimer.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent>

DataProvider::DataProvider(const QString &source)
    : QObject(nullptr)
    , m_source(source)
{
}

DataProvider::~DataProvider()
{
    stopWorker();
}

void DataProvider::readData(AbstractTrace *trace)
{
    Q_ASSERT(trace);
    Q_ASSERT(!m_worker.isRunning());
    if (!trace || m_worker.isRunning())
        return;
    m_trace = trace;
    m_worker = QtConcurrent::run(QThreadPool::globalInstance(), [this] { worker(); });
}

QString DataProvider::source() const
{
    return m_source;
}

bool DataProvider::result() const
{
    return m_result;
}

AbstractTrace *DataProvider::trace() const
{
    return m_trace;
}

bool DataProvider::obtainData()
{
    announceBatch(0, 0);
    return true;
}

void DataProvider::worker()
{
    // Stopped before it began (a waiting destructor may run it on its own thread).
    if (m_stopping)
        return;
    ScopedTimer timer(QStringLiteral("DataProvider: полный цикл чтения и фильтрации (worker)"));
    prepare();
    announce([this] { emit dataReadStarted(); });

    QElapsedTimer clock;
    clock.start();
    m_result = obtainData();
    qDebug().noquote().nospace() << "[TIMER] Чтение данных трассы (obtainData): " << clock.elapsed()
                                 << " ms";
    // Nobody is left to receive the trace of a provider being deleted.
    if (m_stopping)
        return;
    m_trace->applyPostProcessing();
    announce([this] { emit dataReadFinished(); });
}

template <typename Emit>
void DataProvider::announce(Emit emitSignal)
{
    if (QThread::currentThread() == thread())
        emitSignal();
    else
        QMetaObject::invokeMethod(this, emitSignal, Qt::QueuedConnection);
}

void DataProvider::announceBatch(int from, int count)
{
    announce([this, from, count] { emit dataBatchReady(from, count); });
}

void DataProvider::announceError(const QString &message)
{
    announce([this, message] { emit dataReadError(message); });
}

bool DataProvider::isStopping() const
{
    return m_stopping;
}

void DataProvider::stopWorker()
{
    m_stopping = true;
    m_worker.waitForFinished();
}

void DataProvider::setTrace(AbstractTrace *trace)
{
    m_trace = trace;
}
