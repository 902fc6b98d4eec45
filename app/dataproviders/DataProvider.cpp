#include "DataProvider.h"

#include "AbstractTrace.h"
#include "Logger.h"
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
    // Whatever goes wrong (memory running out for a huge file above all), the read ends
    // with an error and its end signal: the future would swallow the exception, and the
    // window would wait for ever.
    bool failed = false;
    try {
        m_result = obtainData();
    } catch (...) {
        m_result = false;
        failed = true;
    }
    qDebug().noquote().nospace() << "[TIMER] Чтение данных трассы (obtainData): " << clock.elapsed()
                                 << " ms";
    // Nobody is left to receive the trace of a provider being deleted.
    if (m_stopping)
        return;
    try {
        // A read cut short by an exception may have left a point half added: none is kept.
        if (failed)
            m_trace->clearData();
        m_trace->applyPostProcessing();
    } catch (...) {
        failed = true;
    }
    if (failed) {
        logger.log(ERROR, (QStringLiteral("Error in ") + m_source).toUtf8().toStdString());
        announceError(QStringLiteral("Error in ") + m_source);
    }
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
