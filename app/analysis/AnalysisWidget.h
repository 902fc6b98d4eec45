#pragma once

#include "Reports.h"
#include "Types.h"

#include <QMainWindow>
#include <QString>

class AbstractTrace;
class DataProvider;

// Base of the analysis windows: their kind's name, the current source of points with its
// reading signals wired to the window, and the report and save operations the main
// window calls on whichever window is the current tab.
class AnalysisWidget : public QMainWindow
{
    Q_OBJECT
public:
    explicit AnalysisWidget(const QString &name);
    ~AnalysisWidget() override;

    QString name() const { return m_name; }
    DataProvider *dataProvider() const { return m_dataProvider; }

    // Takes ownership of a new provider and deletes the previous one. A reading the
    // previous one had not finished is ended first (readingAbandoned), so no half-read
    // trace stays behind.
    void setDataProvider(DataProvider *provider);
    // Reads into a new trace of the type from the current provider.
    void startReading(E_ANALYSIS_TYPE type);

    // A new empty trace for a reading; none in this base.
    virtual AbstractTrace *createTrace(E_ANALYSIS_TYPE type);
    virtual void prepareForReport() = 0;
    virtual void restoreAfterReport() = 0;
    virtual void printReport(QWidget *parent, FileType fileType) = 0;

    // Whether the current provider's reading has started and not yet finished.
    bool isReadingRunning() const { return m_readingRunning; }

public slots:
    virtual void saveData(DataSaveFormat format) = 0;
    virtual void dataReadStarted();
    virtual void dataBatchReady(int from, int count);
    virtual void dataReadFinished();
    virtual void dataReadError(QString error);
    virtual void dataReset();

protected:
    // The provider's worker has stopped before finishing its trace (the provider was
    // replaced). The trace is not owned by the provider; the window disposes of it.
    virtual void readingAbandoned(AbstractTrace *trace);
    // Deletes the current provider (waiting for its worker) without ending its reading;
    // for a subclass destructor whose traces go before the base's destructor runs.
    void releaseDataProvider();

private:
    QString m_name;
    DataProvider *m_dataProvider = nullptr;
    bool m_readingRunning = false;
};
