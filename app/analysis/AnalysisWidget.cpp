/*
 * The base analysis window owns one DataProvider at a time and tracks whether its reading is
 * running. startReading sets the flag before handing the provider a new trace. The provider's
 * dataReadFinished clears it, and replacing or releasing the provider clears it too. The
 * provider's signals are forwarded to virtual slots that do nothing here. When a provider is
 * replaced mid-reading, readingAbandoned hands its unfinished trace to the window to dispose of.
 */
#include "AnalysisWidget.h"

#include "AbstractTrace.h"
#include "DataProvider.h"

AnalysisWidget::AnalysisWidget(const QString &name)
    : QMainWindow(nullptr)
    , m_name(name)
{
}

AnalysisWidget::~AnalysisWidget()
{
    releaseDataProvider();
}

void AnalysisWidget::releaseDataProvider()
{
    delete m_dataProvider;
    m_dataProvider = nullptr;
    // Unlike setDataProvider, this does not call readingAbandoned for an unfinished reading.
    m_readingRunning = false;
}

void AnalysisWidget::setDataProvider(DataProvider *provider)
{
    if (m_dataProvider) {
        // Cut first, so nothing the old provider emits while it is being deleted reaches this
        // window's slots.
        disconnect(m_dataProvider, nullptr, this, nullptr);
        DataProvider *old = m_dataProvider;
        const bool unfinished = m_readingRunning;
        // Read before deletion; after delete old the trace is reachable only through this pointer.
        AbstractTrace *trace = old->trace();
        // Deleting the provider stops its worker and waits for it; only then may the
        // trace it was filling go.
        m_dataProvider = nullptr;
        m_readingRunning = false;
        delete old;
        if (unfinished && trace)
            readingAbandoned(trace);
    }
    m_dataProvider = provider;
    if (!provider)
        return;
    connect(provider, &DataProvider::dataReadStarted, this, &AnalysisWidget::dataReadStarted);
    // Connected before the subclass slot: slots run in connection order, so dataReadFinished
    // already sees isReadingRunning() false.
    connect(provider, &DataProvider::dataReadFinished, this, [this] { m_readingRunning = false; });
    connect(provider, &DataProvider::dataReadFinished, this, &AnalysisWidget::dataReadFinished);
    connect(provider, &DataProvider::dataBatchReady, this, &AnalysisWidget::dataBatchReady);
    connect(provider, &DataProvider::dataReset, this, &AnalysisWidget::dataReset);
    // An unreadable file is told to the user; the reading still ends with dataReadFinished.
    connect(provider, &DataProvider::dataReadError, this, &AnalysisWidget::dataReadError);
}

void AnalysisWidget::startReading(E_ANALYSIS_TYPE type)
{
    if (!m_dataProvider)
        return;
    AbstractTrace *trace = createTrace(type);
    if (!trace)
        return;
    // Set before readData so a dataReadFinished emitted during readData itself clears it again.
    m_readingRunning = true;
    m_dataProvider->readData(trace);
}

AbstractTrace *AnalysisWidget::createTrace(E_ANALYSIS_TYPE)
{
    // With no trace, startReading does nothing.
    return nullptr;
}

void AnalysisWidget::dataReadStarted() {}
void AnalysisWidget::dataBatchReady(int, int) {}
void AnalysisWidget::dataReadFinished() {}
void AnalysisWidget::dataReadError(QString) {}
void AnalysisWidget::dataReset() {}

void AnalysisWidget::readingAbandoned(AbstractTrace *trace)
{
    // The base window deletes the trace; a subclass that kept it elsewhere overrides this.
    delete trace;
}
