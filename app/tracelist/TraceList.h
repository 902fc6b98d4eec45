#pragma once

#include "Console.h"
#include "TraceParamsCalculator.h"
#include "Types.h"

#include <QList>
#include <QMap>
#include <QPoint>
#include <QWidget>

class AbstractTrace;
class ProfileTrace;
class QShortcut;
class QTreeWidgetItem;

namespace Ui {
class TraceList;
}

// The profile window's list of traces: one top-level item per main trace, one child per
// additional trace of a profilometer trace. It owns the traces it lists; the check box of
// an item shows or hides its graphs, the selected item is the current trace, whose
// surface parameters, speed, length and cut-off are shown beside the tree. The context
// menu of an item runs the list operations (delete, reveal the file, console, join,
// average, invert).
//
// The trace being read or recorded (loadingTrace), and the main trace an additional trace
// is being recorded into, are left alone by every operation the user starts here: the
// reading still fills them.
class TraceList : public QWidget
{
    Q_OBJECT

public:
    explicit TraceList(QWidget *parent = nullptr);
    ~TraceList() override;

    // New checked top-level item named after the trace's file; the list owns the trace.
    void addMainTrace(AbstractTrace *trace);
    // The trace was given another file: a main trace's item takes that file's name.
    void filePathChanged(AbstractTrace *trace);
    // New child of the last top-level item, checked when just recorded (then attached to
    // its main trace), unchecked when read with its main trace from a file. With no
    // top-level item the trace is listed as a main trace of its own.
    void addAdditionalTrace(ProfileTrace *trace, bool loaded);
    // Unchecks every profile-type main trace and every additional trace.
    void hideProfileTraces();
    void removeAllTracesExceptLoading();
    // Removes the trace's item and deletes the trace (traceDeleted first). Removing an
    // additional trace with rewriteMainFile rewrites its main trace's file.
    void removeTrace(AbstractTrace *trace, bool rewriteMainFile);
    void removeTraceItem(QTreeWidgetItem *item, int id, bool rewriteMainFile);
    void selectTrace(int id);

    void recalculateAllParams();
    // Recomputes the parameters of the trace's family only (its main trace and that
    // trace's additional traces): no other trace's values depend on them.
    void recalculateTraceParams(AbstractTrace *trace);
    // Shows the trace's parameters again if it is the current trace: its values were
    // computed elsewhere.
    void paramsChanged(AbstractTrace *trace);
    void recalculateVisibleParams();
    void medianStateChanged(bool enabled, int value);
    void onSettingsChanged();
    // Applies the settings' current console to every checked main trace and rewrites
    // their files.
    void setCurrentConsoleForAllTraces();
    void setTraceConsole(int id, const Console &console);

    // Shows the trace's file selected in the file manager; nothing when it does not exist.
    void openTraceFileLocation(int id);
    // A new trace averaged from the checked contour traces, saved and handed over with
    // createTraceTrace.
    void averageVisibleTraces();
    // Mirrors the trace left to right, rewrites its file, asks for re-filtering.
    void invertTrace(int id);
    // Join dialog; on acceptance both traces leave the list and createTrace carries the
    // joined table.
    void uniteTraces(int id);

    // Whether a reading still fills this trace, or one of its family (a recording
    // additional trace belongs to its main trace, whose file holds it).
    bool isInUse(const AbstractTrace *trace) const;

    // Sensor-test mode: the sensor test panel in place of the tree of traces.
    void updateTestSensorMode();
    void addTestSensorMeasurement(ProfileTrace *trace);
    QMap<QString, QString> testSensorReportData() const;
    // The sensor number in sensor-test mode, else -1.
    int sensorNumber() const;
    void nextSensorNumber();
    void openParamsDialog();

    static bool isProfileType(int type);
    static int traceIdOfItem(QTreeWidgetItem *item);

    TraceParamsCalculator paramsCalculator;
    QMap<int, AbstractTrace *> traces;
    QList<QShortcut *> deleteShortcuts;
    AbstractTrace *currentTrace = nullptr;
    AbstractTrace *loadingTrace = nullptr;
    // Traces whose parameters recalculateAllParams or recalculateTraceParams computed.
    int paramsRecalculations = 0;

signals:
    void traceDeleted(int trace_id);
    void setGraphSelected(int trace_id, bool is_selected);
    void setGraphVisible(int trace_id, bool is_selected);
    void recalculateTrace();
    void createTrace(TData data);
    void createTraceTrace(AbstractTrace *trace);

public slots:
    void tracesListMenuRequested(QPoint pos);
    void paramsListMenuRequested(QPoint pos);
    void tracesListItemSelectionChanged();
    void tracesListItemChanged(QTreeWidgetItem *item, int column);

private:
    static QString listedName(const AbstractTrace *trace);
    QTreeWidgetItem *createTraceItem(AbstractTrace *trace, const QString &name, bool checked);
    QTreeWidgetItem *findItem(int id) const;
    void setParamsVisible(bool visible);
    void forgetTrace(AbstractTrace *trace);
    void showTraceParams(int id);
    void onFilterChanged(int index);
    void removeMainTrace(QTreeWidgetItem *item, int id);
    void removeAdditionalTrace(QTreeWidgetItem *item, int id, bool rewriteMainFile);
    // The Delete key and the menu's delete entry: nothing for a trace still being read.
    void removeByUser(int id);
    // The trace whose file holds this one: its main trace, or itself.
    AbstractTrace *fileOwner(AbstractTrace *trace) const;
    void saveTraceFile(AbstractTrace *trace);
    void recalculateParams(ProfileTrace *trace);
    // The listed traces that no reading fills.
    QMap<int, AbstractTrace *> tracesNotInUse() const;

    Ui::TraceList *ui;
    // The trace whose values the parameter panel shows; null while it is hidden. It can
    // differ from currentTrace: a contour trace selected after it leaves the panel be.
    AbstractTrace *panelTrace = nullptr;
};
