#pragma once

#include "AnalysisWidget.h"
#include "DevicePort.h"
#include "TraceGraphsHolder.h"

#include <QFutureWatcher>
#include <QHash>
#include <QList>
#include <QMap>
#include <QPixmap>
#include <QVector>

#include <atomic>
#include <memory>

class AbstractTrace;
class DataProvider;
class DeviceControlWidget;
class DeviceSignalMediator;
class FastSettingsWidget;
class KeyReceiver;
class MainWindow;
class ProfileTrace;
class QAction;
class QCheckBox;
class QComboBox;
class QCPAbstractPlottable;
class QCPRange;
class QCustomPlot;
class QDoubleSpinBox;
class QMouseEvent;
class QSpinBox;
class QThreadPool;
class TraceList;

namespace Ui {
class ProfileAnalysisWidget;
}

// The profile window: every trace read from a file or recorded on the instrument, drawn
// on the profile plot with its histogram and material-ratio graphs, listed with its
// parameters; the tool bar's navigation, trace actions and filter settings; saving and
// reports of its traces.
// Below the plots sit the instrument panel, which owns the program's Device, and the
// quick settings panel.
class ProfileAnalysisWidget : public AnalysisWidget
{
    Q_OBJECT
public:
    // The instrument panel's Device finds its port among those portLister lists and opens
    // it with portOpener.
    ProfileAnalysisWidget(DeviceSignalMediator *mediator, MainWindow *mainWindow = nullptr,
                          DevicePort::PortLister portLister = &DevicePort::systemPorts,
                          DevicePort::PortOpener portOpener = &DevicePort::openSystemPort);
    ~ProfileAnalysisWidget() override;

    AbstractTrace *createTrace(E_ANALYSIS_TYPE type) override;
    void prepareForReport() override {}
    void restoreAfterReport() override {}
    void printReport(QWidget *parent, FileType fileType) override;
    // No minimum asked of the tab widget around it, which gives every tab the largest
    // minimum of its tabs: with a contour instrument's panel the main window then needed
    // about 1060x800 and ran past a small screen's edge, contour tabs' plot axes with it.
    // On such a screen this window's panels are squeezed instead. Its size hint still asks
    // for all its room, and shown alone it keeps its layout's minimum.
    QSize minimumSizeHint() const override { return QSize(0, 0); }

    // Every trace of the trace list, in id order.
    QList<AbstractTrace *> traces() const;
    // The traces whose curve is visible, in id order.
    QList<AbstractTrace *> visibleTraces() const;
    DeviceControlWidget *deviceControlWidget() const { return deviceControl; }
    FastSettingsWidget *fastSettingsWidget() const { return fastSettings; }
    TraceList *traceList() const;
    bool checkVisibleTraces();
    QString axisUnitName() const;
    void resetScale();
    void updateAxisLabels();
    QList<QAction *> toolActions() const;
    void enableToolActions();

    void acceptFilters();
    void calculateAllGraphs(TraceGraphsHolder *holder, bool showPoints, bool rLine, bool rFit);
    // Offers the trace the cut-off its Ra calls for and, when it changes, rebuilds the
    // chain, parameters and file at once.
    void selectCutOffByStandard(ProfileTrace *trace);
    bool askFilterChange(int cutOff);
    // Ends a reading that gave no point: the trace leaves the list, the window unlocks.
    void discardEmptyTrace(AbstractTrace *trace);

    QMap<QString, QString> reportData(ProfileTrace *trace);
    QVector<QPixmap> reportImages(AbstractTrace *trace);
    QString formatCreationDate(const AbstractTrace *trace) const;

    // The trace a running reading fills; null when none runs.
    AbstractTrace *traceBeingRead() const;
    // Whether the work at the end of a reading (saving, parameters, curves) still runs
    // on a worker; the window stays locked until it is applied.
    bool readingEndPending() const { return readingEndWatcher.isRunning(); }
    // The threads that work does on; apart from the global pool, whose threads the
    // readings themselves hold.
    static QThreadPool *readingEndPool();

    // The window's holders by trace id; owned.
    QMap<int, TraceGraphsHolder *> graphHolders;
    bool reading = false;
    // The instrument panel's key filter, installed on the application by the main window.
    KeyReceiver *keyReceiver = nullptr;

signals:
    void readyForMeasurement(QVector<AbstractTrace *> traces);
    void lockButtons();
    void unlockButtons();

public slots:
    void dataBatchReady(int from, int count) override;
    void dataReadStarted() override;
    void dataReadFinished() override;
    void dataReadError(QString error) override;
    void dataReset() override;
    void saveData(DataSaveFormat format) override;
    void recalcParamPlots();
    void settingsChanged();
    void onNewMacrosName();
    void setCurrentConsoleForAllTraces();

    // A recording started on the instrument panel: the window takes the provider.
    void onNewTrace(DataProvider *provider, E_ANALYSIS_TYPE type);
    void lockTools();
    void unlockTools();
    void addTrace(AbstractTrace *trace);
    void addTraceFromData(TData data);
    void onTraceDeleted(int trace_id);

protected:
    void readingAbandoned(AbstractTrace *trace) override;

private slots:
    void onGraphSelected(int trace_id, bool is_selected);
    void onGraphVisible(int trace_id, bool is_selected);
    void onMaterialRatioClick(QMouseEvent *event);
    void toMeasurement();
    void applyDeviceType(int type);

private:
    void setupPlots();
    void setupToolBarWidgets();
    void connectActions();
    void connectFilterWidgets();
    void setFilterWidgetsEnabled(bool enabled);
    // Schedules one replot of the profile plot (and so of the parameter plots) for when
    // the event being handled is done; asked many times, it draws once.
    void requestReplot();
    // Draws the raw points [from, to) of a trace being read onto its curve.
    void drawLivePoints(AbstractTrace *trace, int to);
    // Fits the main plot to the visible curves; while a reading appends points, only the
    // new points are measured.
    void resetScale(bool appendedOnly);
    void updateDownerPoint();
    void rebuildHolders();
    TraceGraphsHolder *newHolder(AbstractTrace *trace);
    // A worker's histogram and material ratio are on their graphs.
    void paramPlotsDrawn();
    // Saves a trace file; on failure tells the user with the path and returns false.
    bool saveTraceFile(DataSaveFormat format, const QString &path, AbstractTrace *trace);
    // The chain, parameters and file of a recorded trace after its cut-off changed.
    void applyNewCutOff(ProfileTrace *trace);
    void setKeyReceiverBlocked(bool blocked);
    void setupPanels(DevicePort::PortLister portLister, DevicePort::PortOpener portOpener);

    // What a worker does when a reading ends, on copies: the trace's family cloned (the
    // tables shared until written, so the clone is cheap and nobody's later change reaches
    // it), saved for a recording, the additional traces read with it post-processed, the
    // parameters of the family computed and the curves made.
    struct ReadingEndJob
    {
        int traceId = -1;
        bool recording = false;
        // The file owner's clone: the trace, or the main trace of an additional trace.
        std::shared_ptr<AbstractTrace> family;
        QString savePath;
        QVector<int> processIds; // additional traces to post-process
        QVector<int> recalculateIds; // traces recalculated from their raw table (new chain)
        bool cutOffChange = false;
        QStringList paramNames; // empty: no parameters (not a profile)
        // Curve inputs by trace id; a table left empty is taken from the processed clone.
        QHash<int, TraceGraphsHolder::CurveInput> curves;
        std::shared_ptr<std::atomic<bool>> cancelled;
    };
    struct ReadingEndResult
    {
        int traceId = -1;
        bool recording = false;
        QString savePath;
        bool saved = false;
        std::shared_ptr<AbstractTrace> family;
        QHash<int, TData> processed;
        QHash<int, TData> converted;
        QHash<int, TraceGraphsHolder::CurveData> curves;
        // The work after a change of the recording's cut-off.
        bool cutOffChange = false;
        double downer = 0; // the baseline the curves were made with
        bool paramsDone = false;
    };
    // Shared, so that applying it can let go of the copies the future would keep.
    static std::shared_ptr<ReadingEndResult> endReadingOnWorker(ReadingEndJob job);
    // Applies the worker's result on this thread and ends the reading as the window did.
    void applyReadingEnd(ReadingEndResult &result);
    void onReadingEndDone();
    // The rest of the end of a reading, after the worker's part; the cut-off question of
    // a recording unless it was answered already.
    void finishReading(AbstractTrace *trace, bool recording, bool cutOffChosen = false);
    // The cut-off question; true when the trace's cut-off changed.
    bool chooseCutOffByStandard(ProfileTrace *trace);
    // applyNewCutOff's work on a worker, the window locked until it is applied.
    void startCutOffChange(ProfileTrace *trace);
    void startReadingEndJob(const ReadingEndJob &job);

    struct Extents
    {
        int count = 0;
        double xMin, xMax, yMin, yMax;
    };

    Ui::ProfileAnalysisWidget *ui;
    QCustomPlot *plotMain;
    QCustomPlot *plotHist;
    QCustomPlot *plotRMR;
    QCheckBox *medianFilterCheckBox;
    QSpinBox *medianFilterSpinBox;
    QSpinBox *histogramDensitySpinBox;
    QCheckBox *threadCompensationCheckBox;
    QDoubleSpinBox *threadCompensationSpinBox;
    QComboBox *filterModeComboBox;

    DeviceSignalMediator *mediator;
    DeviceControlWidget *deviceControl = nullptr;
    FastSettingsWidget *fastSettings = nullptr;
    // Points of each trace being read already on its curve.
    QHash<int, int> liveDrawn;
    // Data extents of the curves as last measured, for the live rescale.
    QHash<const void *, Extents> curveExtents;
    QFutureWatcher<std::shared_ptr<ReadingEndResult>> readingEndWatcher;
    std::shared_ptr<std::atomic<bool>> readingEndCancelled;
};
