/*
 * Keeps the tree widget and the traces map in step. Each item stores its trace id as column 0's
 * UserRole data, and traces maps that id to the trace object the list owns. Selecting an item sets
 * currentTrace, rebuilds the parameter panel for profile types and installs a Delete shortcut for
 * that id; check boxes emit setGraphVisible. Every removal takes the trace out of the map, clears
 * the pointers to it in forgetTrace and emits traceDeleted before it deletes the item and the
 * trace. Operations the user starts call isInUse first.
 */
#include "TraceList.h"
#include "ui_TraceList.h"

#include "AbstractTrace.h"
#include "ContourTrace.h"
#include "Constants.h"
#include "Logger.h"
#include "ParamsDialog.h"
#include "ParamsTable.h"
#include "ProfileTrace.h"
#include "ScopedTimer.h"
#include "Settings.h"
#include "TraceFileFormat.h"
#include "TraceSaver.h"
#include "FileRevealer.h"
#include "ProfileTransforms.h"
#include "TraceAverager.h"
#include "TestSensorWidget.h"
#include "TraceUniter.h"
#include "UniteTraceDialog.h"

#include <QDebug>
#include <QMenu>
#include <QFileInfo>
#include <QHeaderView>
#include <QQueue>
#include <QShortcut>
#include <QTreeWidgetItem>

// Q_INIT_RESOURCE cannot be used inside a namespace, so this wrapper registers the tracelist
// resource file before the constructor sets up the UI.
static void initTraceListResources()
{
    Q_INIT_RESOURCE(tracelist);
}

TraceList::TraceList(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::TraceList)
{
    initTraceListResources();
    ui->setupUi(this);
    ui->tracesListTreeWidget->setContextMenuPolicy(Qt::CustomContextMenu);
    ui->tracesListTreeWidget->setSelectionMode(QAbstractItemView::SingleSelection);
    ui->tracesListTreeWidget->setFont(monospaceFont);
    ui->paramsListTreeWidget->setHeaderLabels(
        {QStringLiteral("Параметр"), QStringLiteral("Значение"), QStringLiteral("Ед. измерения")});
    ui->paramsListTreeWidget->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    ui->paramsListTreeWidget->setContextMenuPolicy(Qt::CustomContextMenu);

    ui->approximateCalculationLabel->hide();
    // Starts with the parameter panel hidden, which also leaves panelTrace null.
    setParamsVisible(false);

    connect(ui->tracesListTreeWidget, &QTreeWidget::customContextMenuRequested, this,
            &TraceList::tracesListMenuRequested);
    connect(ui->paramsListTreeWidget, &QTreeWidget::customContextMenuRequested, this,
            &TraceList::paramsListMenuRequested);
    connect(ui->tracesListTreeWidget, &QTreeWidget::itemSelectionChanged, this,
            &TraceList::tracesListItemSelectionChanged);
    connect(ui->tracesListTreeWidget, &QTreeWidget::itemChanged, this,
            &TraceList::tracesListItemChanged);
    connect(ui->filterComboBox, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &TraceList::onFilterChanged);
    // Shows either the sensor test panel or the trace tree, according to the settings read at
    // construction.
    updateTestSensorMode();
}

TraceList::~TraceList()
{
    // No signal: the windows that listen go away with this one.
    QTreeWidget *tree = ui->tracesListTreeWidget;
    // Only top-level items are walked, and each main trace is taken out of the map before it is
    // deleted.
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        const int id = traceIdOfItem(tree->topLevelItem(i));
        if (id < 0 || !traces.contains(id))
            continue;
        AbstractTrace *trace = traces.take(id);
        forgetTrace(trace);
        delete trace; // a profilometer trace takes its additional traces with it
    }
    delete ui;
}

// Profile, additional and mini profile traces are the types whose parameters are shown and
// recalculated; any other type, such as CONTOUR, counts as a contour here.
bool TraceList::isProfileType(int type)
{
    return type == PROFILE || type == ADDITIONAL_TRACE || type == PROFILE_MINI;
}

// Returns -1 for a null item or for an item whose column 0 has no UserRole data.
int TraceList::traceIdOfItem(QTreeWidgetItem *item)
{
    if (!item)
        return -1;
    const QVariant value = item->data(0, Qt::UserRole);
    return value.isValid() ? value.toInt() : -1;
}

// An additional trace's mainTrace is the profile trace whose file holds it; a main trace, or any
// trace that is not a ProfileTrace, maps to itself.
AbstractTrace *TraceList::fileOwner(AbstractTrace *trace) const
{
    auto *profile = dynamic_cast<ProfileTrace *>(trace);
    if (profile && profile->mainTrace)
        return profile->mainTrace;
    return trace;
}

// Two traces are compared by their file owners. For example, if loadingTrace is additional trace A
// of main trace M, then isInUse(M) compares M with M and is true. With no loadingTrace, no trace
// is in use.
bool TraceList::isInUse(const AbstractTrace *trace) const
{
    if (!trace || !loadingTrace)
        return false;
    auto *self = const_cast<TraceList *>(this);
    return self->fileOwner(const_cast<AbstractTrace *>(trace)) == self->fileOwner(loadingTrace);
}

// Writes the trace in the local format over its own file path; a null trace is ignored.
void TraceList::saveTraceFile(AbstractTrace *trace)
{
    if (trace)
        TraceSaver().save(LOCAL_FORMAT, trace->filePath(), trace);
}

// Column 0 holds the name, the check box and the id. Column 1 holds the creation time in local
// time, as day-month-year and 24-hour time to the second.
QTreeWidgetItem *TraceList::createTraceItem(AbstractTrace *trace, const QString &name, bool checked)
{
    auto *item = new QTreeWidgetItem;
    item->setText(0, name);
    item->setData(0, Qt::UserRole, trace->id);
    item->setText(1, trace->creationDate.toLocalTime().toString(QStringLiteral("dd-MM-yyyy HH:mm:ss")));
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
    item->setTextAlignment(0, Qt::AlignLeft);
    item->setTextAlignment(1, Qt::AlignRight);
    return item;
}

// completeBaseName drops only the last suffix, so a file named a.b.trc is listed as a.b.
QString TraceList::listedName(const AbstractTrace *trace)
{
    return QFileInfo(trace->filePath()).completeBaseName();
}

void TraceList::addMainTrace(AbstractTrace *trace)
{
    // A null trace is ignored; otherwise the list owns the trace from here on.
    if (!trace)
        return;
    ui->tracesListTreeWidget->addTopLevelItem(createTraceItem(trace, listedName(trace), true));
    traces.insert(trace->id, trace);
    logger.log(INFO, "End of adding new trace");
}

void TraceList::filePathChanged(AbstractTrace *trace)
{
    QTreeWidgetItem *item = trace ? findItem(trace->id) : nullptr;
    // An additional trace is named by its place under its main trace, not by the file.
    if (item && !item->parent())
        item->setText(0, listedName(trace));
}

void TraceList::addAdditionalTrace(ProfileTrace *trace, bool loaded)
{
    if (!trace)
        return;
    QTreeWidget *tree = ui->tracesListTreeWidget;
    const int count = tree->topLevelItemCount();
    if (count == 0) {
        // Nothing to attach it to (the sensor test clears the list before each reading):
        // it stays a trace of its own and is saved as such.
        addMainTrace(trace);
        return;
    }
    // The child always goes under the last top-level item. Its number follows the children already
    // there, so a parent with two children gets "Доп. трасса 3".
    QTreeWidgetItem *parent = tree->topLevelItem(count - 1);
    const QString name = QStringLiteral("Доп. трасса ") + QString::number(parent->childCount() + 1);
    parent->addChild(createTraceItem(trace, name, !loaded));
    // Only a trace that was just recorded is attached to the main trace here; a loaded one is only
    // listed.
    if (!loaded) {
        auto *main = dynamic_cast<ProfileTrace *>(traces.value(traceIdOfItem(parent)));
        if (main)
            main->addAdditionalTrace(trace);
    }
    traces.insert(trace->id, trace);
}

// setCheckState calls made elsewhere, as in hideProfileTraces, also arrive here, so unchecking an
// item in code hides its graph too.
void TraceList::tracesListItemChanged(QTreeWidgetItem *item, int column)
{
    if (column != 0)
        return;
    const int id = traceIdOfItem(item);
    if (id >= 0)
        emit setGraphVisible(id, item->checkState(0) == Qt::Checked);
}

// Main traces are unchecked only when they are profile-type, so contour traces stay visible;
// children are unchecked whatever their type.
void TraceList::hideProfileTraces()
{
    QTreeWidget *tree = ui->tracesListTreeWidget;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = tree->topLevelItem(i);
        const int id = traceIdOfItem(item);
        if (traces.contains(id) && isProfileType(traces.value(id)->type))
            item->setCheckState(0, Qt::Unchecked);
        for (int c = 0; c < item->childCount(); ++c) {
            if (traces.contains(traceIdOfItem(item->child(c))))
                item->child(c)->setCheckState(0, Qt::Unchecked);
        }
    }
}

// Hiding also clears panelTrace, which keeps panelTrace null while the panel is hidden.
void TraceList::setParamsVisible(bool visible)
{
    ui->filterComboBox->setVisible(visible);
    ui->filterLabel->setVisible(visible);
    ui->speedLabel->setVisible(visible);
    ui->speedValueLabel->setVisible(visible);
    ui->traceLengthLabel->setVisible(visible);
    ui->traceLengthValueLabel->setVisible(visible);
    ui->paramsListTreeWidget->setVisible(visible);
    if (!visible) {
        ui->approximateCalculationLabel->setVisible(false);
        panelTrace = nullptr;
    }
}

// Runs before a trace is deleted, so that no member pointer is left pointing at it.
void TraceList::forgetTrace(AbstractTrace *trace)
{
    if (currentTrace == trace)
        currentTrace = nullptr;
    if (loadingTrace == trace)
        loadingTrace = nullptr;
    // Its values must not stay on screen as if they were another trace's. Taking its item
    // out of the tree moves the selection on, which shows the new current trace's own.
    if (panelTrace == trace)
        setParamsVisible(false);
}

void TraceList::tracesListItemSelectionChanged()
{
    const QList<QTreeWidgetItem *> selected = ui->tracesListTreeWidget->selectedItems();
    if (selected.isEmpty()) {
        currentTrace = nullptr;
        setParamsVisible(false);
    }
    // Every graph is deselected first; only the newly selected trace is then marked.
    for (auto it = traces.cbegin(); it != traces.cend(); ++it)
        emit setGraphSelected(it.key(), false);
    // Off at once, so the next one is not ambiguous with it; deleted later, since this may
    // run inside its own activation.
    for (QShortcut *shortcut : qAsConst(deleteShortcuts)) {
        shortcut->setEnabled(false);
        shortcut->deleteLater();
    }
    deleteShortcuts.clear();

    if (selected.isEmpty())
        return;
    QTreeWidgetItem *item = selected.first();
    const int id = traceIdOfItem(item);
    if (!traces.contains(id))
        return;
    currentTrace = traces.value(id);
    // Deselecting the trace being read calls this slot again with an empty selection, which clears
    // currentTrace and hides the panel. No graph highlight and no Delete shortcut are set up for
    // that trace.
    if (currentTrace == loadingTrace) {
        item->setSelected(false);
        return;
    }
    // A contour trace leaves the panel unchanged, so panelTrace can still be an earlier profile
    // trace.
    if (isProfileType(currentTrace->type))
        showTraceParams(id);
    emit setGraphSelected(id, true);

    // The shortcut works for the whole window and is bound to this id. The next selection change
    // replaces it, so the Delete key only ever removes the trace that is currently selected.
    auto *shortcut = new QShortcut(QKeySequence(Qt::Key_Delete), this, nullptr, nullptr,
                                   Qt::WindowShortcut);
    deleteShortcuts.append(shortcut);
    connect(shortcut, &QShortcut::activated, this, [this, id] { removeByUser(id); });
}

// Searches the whole tree breadth-first, so it finds main traces and additional traces alike; a
// negative id never matches.
QTreeWidgetItem *TraceList::findItem(int id) const
{
    QQueue<QTreeWidgetItem *> queue;
    QTreeWidget *tree = ui->tracesListTreeWidget;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        queue.enqueue(tree->topLevelItem(i));
    while (!queue.isEmpty()) {
        QTreeWidgetItem *item = queue.dequeue();
        const int itemId = traceIdOfItem(item);
        if (itemId >= 0 && itemId == id)
            return item;
        for (int c = 0; c < item->childCount(); ++c)
            queue.enqueue(item->child(c));
    }
    return nullptr;
}

void TraceList::selectTrace(int id)
{
    QTreeWidgetItem *item = findItem(id);
    if (!item)
        return;
    QTreeWidget *tree = ui->tracesListTreeWidget;
    // Clearing first keeps a single selection; the selection handler then makes the found item's
    // trace the current trace.
    tree->clearSelection();
    tree->setCurrentItem(item);
    item->setSelected(true);
    tree->scrollToItem(item);
}

void TraceList::showTraceParams(int id)
{
    // Ids that are not ProfileTraces return without touching the panel.
    auto *trace = dynamic_cast<ProfileTrace *>(traces.value(id));
    if (!trace)
        return;
    ui->paramsListTreeWidget->clear();
    setParamsVisible(true);
    panelTrace = trace;
    ui->speedValueLabel->setText(QString::number(trace->speed, 'g', 6) + QStringLiteral(" мм/с"));

    const double length = trace->traceLength();
    const double cutoff = trace->filter;
    qDebug() << "trace length:" << length << "filter:" << 2 * cutoff;
    // The label shows when the cut-off lies strictly between half the trace length and two and a
    // half times it. With length 4 and cut-off 2.5, 5 > 4 and 20 > 5, so it shows; with cut-off
    // 1.5, 3 is not above 4, so it does not.
    ui->approximateCalculationLabel->setVisible(2 * cutoff > length && 5 * length > 2 * cutoff);

    {
        // The blocker keeps onFilterChanged from running, since that would save and recalculate
        // the trace. A cut-off missing from filterCutoffs gives index -1, which leaves the box
        // empty.
        const QSignalBlocker blocker(ui->filterComboBox);
        ui->filterComboBox->setCurrentIndex(filterCutoffs.indexOf(cutoff));
    }

    const Settings &settings = Settings::instance();
    QString unit = QStringLiteral(" мм");
    // The factors treat the length as micrometres: 0.001 for mm, 1 for мкм, 1000 for нм. For
    // example, 4000 shows as 4 мм for any axis_unit other than 1 or 2.
    double factor = 0.001;
    if (settings.axis_unit == 1) {
        unit = QStringLiteral(" мкм");
        factor = 1;
    } else if (settings.axis_unit == 2) {
        unit = QStringLiteral(" нм");
        factor = 1000;
    }
    ui->traceLengthValueLabel->setText(QString::number(length * factor, 'g', 6) + unit);

    const Settings::Preferences &prefs = settings.preferences;
    // Rows follow the enabled parameter list in order; a missing name, value or unit leaves that
    // cell empty.
    for (int i = 0; i < prefs.enabled_params_count; ++i) {
        const QString name = prefs.enabled_params.value(i);
        auto *row = new QTreeWidgetItem(ui->paramsListTreeWidget);
        row->setText(0, name);
        row->setTextAlignment(0, Qt::AlignCenter);
        row->setText(1, trace->paramValues.value(name));
        row->setText(2, paramsTable.contains(name) ? paramsTable.value(name).unit : QString());
    }
}

void TraceList::onFilterChanged(int index)
{
    // Also covers the -1 index of a cleared combo box.
    if (!currentTrace || !isProfileType(currentTrace->type) || index < 0
        || index >= filterCutoffs.size())
        return;
    auto *trace = dynamic_cast<ProfileTrace *>(currentTrace);
    if (!trace || isInUse(trace))
        return;
    const ScopedTimer timer(QStringLiteral("Смена фильтра трассы (filterComboBox)"));
    trace->filter = filterCutoffs[index];
    // An additional trace lives in its main trace's file: rewriting it alone would drop
    // the main trace and the other additional traces.
    saveTraceFile(fileOwner(trace));
    // Only this trace is recomputed, after its file has been written; recalculateTrace is emitted
    // once the new values are on screen.
    paramsCalculator.calculateAllParams(trace);
    showTraceParams(trace->id);
    emit recalculateTrace();
}

void TraceList::recalculateAllParams()
{
    // An empty list returns before the timer starts or the sensor panel is checked.
    if (traces.isEmpty())
        return;
    const ScopedTimer timer(QStringLiteral("TraceList::recalculateAllParams (пересчёт всех трасс)"));
    if (Settings::instance().test_sensor_mode)
        ui->testSensorWidget->checkTrace(dynamic_cast<ProfileTrace *>(currentTrace));
    // Contour traces are skipped; each profile trace is recomputed from a cleared profile cache.
    for (auto it = traces.cbegin(); it != traces.cend(); ++it) {
        auto *trace = dynamic_cast<ProfileTrace *>(it.value());
        if (!trace || !isProfileType(trace->type))
            continue;
        recalculateParams(trace);
    }
}

// Clears the cache, recomputes, counts the trace in paramsRecalculations and refreshes the panel
// if this is the current trace.
void TraceList::recalculateParams(ProfileTrace *trace)
{
    trace->clearProfileCache();
    paramsCalculator.calculateAllParams(trace);
    ++paramsRecalculations;
    paramsChanged(trace);
}

void TraceList::recalculateTraceParams(AbstractTrace *trace)
{
    // Works from the file owner, so passing an additional trace recomputes its main trace and
    // every sibling of it.
    auto *owner = dynamic_cast<ProfileTrace *>(fileOwner(trace));
    if (!owner || !isProfileType(owner->type))
        return;
    const ScopedTimer timer(QStringLiteral("TraceList::recalculateTraceParams (пересчёт семейства трассы)"));
    if (Settings::instance().test_sensor_mode)
        ui->testSensorWidget->checkTrace(dynamic_cast<ProfileTrace *>(currentTrace));
    // In id order, as recalculateAllParams goes.
    QMap<int, ProfileTrace *> family;
    family.insert(owner->id, owner);
    for (ProfileTrace *additional : qAsConst(owner->additionalTraces))
        family.insert(additional->id, additional);
    for (ProfileTrace *member : qAsConst(family)) {
        // A member that is no longer in the map, or whose id now maps to another object, is
        // skipped.
        if (traces.value(member->id) == member)
            recalculateParams(member);
    }
}

void TraceList::paramsChanged(AbstractTrace *trace)
{
    if (trace && currentTrace == trace)
        showTraceParams(trace->id);
}

// Unlike recalculateAllParams, this keeps each profile cache and computes only the visible
// parameters.
void TraceList::recalculateVisibleParams()
{
    const ScopedTimer timer(QStringLiteral("TraceList::recalculateVisibleParams (пересчёт видимых трасс)"));
    for (auto it = traces.cbegin(); it != traces.cend(); ++it) {
        auto *trace = dynamic_cast<ProfileTrace *>(it.value());
        if (!trace || !isProfileType(trace->type))
            continue;
        paramsCalculator.calculateAllVisibleParams(trace);
        if (currentTrace && currentTrace->id == it.key())
            showTraceParams(it.key());
    }
}

void TraceList::medianStateChanged(bool enabled, int value)
{
    const ScopedTimer timer(QStringLiteral("TraceList::medianStateChanged (медианный фильтр)"));
    // Every profile trace takes the new median settings and drops its cached profile, but only the
    // current trace is recomputed and shown right away.
    for (auto it = traces.cbegin(); it != traces.cend(); ++it) {
        auto *trace = dynamic_cast<ProfileTrace *>(it.value());
        if (!trace || !isProfileType(trace->type))
            continue;
        trace->medianFilterEnabled = enabled;
        trace->medianFilterValue = value;
        trace->clearProfileCache();
        if (currentTrace && currentTrace->id == it.key()) {
            paramsCalculator.calculateAllParams(trace);
            showTraceParams(it.key());
        }
    }
}

void TraceList::onSettingsChanged()
{
    recalculateAllParams();
    updateTestSensorMode();
}

void TraceList::updateTestSensorMode()
{
    // The two views exclude each other: sensor test mode shows the sensor panel in place of the
    // tree.
    const bool sensorTest = Settings::instance().test_sensor_mode;
    ui->testSensorWidget->setVisible(sensorTest);
    ui->tracesListTreeWidget->setVisible(!sensorTest);
}

void TraceList::addTestSensorMeasurement(ProfileTrace *trace)
{
    ui->testSensorWidget->checkTrace(trace);
}

QMap<QString, QString> TraceList::testSensorReportData() const
{
    return ui->testSensorWidget->reportData();
}

int TraceList::sensorNumber() const
{
    return Settings::instance().test_sensor_mode ? ui->testSensorWidget->sensorNumber() : -1;
}

void TraceList::nextSensorNumber()
{
    if (Settings::instance().test_sensor_mode)
        ui->testSensorWidget->incrementSensorNumber();
}

// The only entry opens the parameter dialog. Lines after menu.exec run once the menu, and any
// dialog started from it, has closed, whether or not the entry was chosen.
void TraceList::paramsListMenuRequested(QPoint pos)
{
    if (!ui->paramsListTreeWidget->itemAt(pos))
        return;
    QMenu menu(this);
    menu.addAction(QStringLiteral("Отображённые параметры"), this, &TraceList::openParamsDialog);
    menu.exec(ui->paramsListTreeWidget->viewport()->mapToGlobal(pos));
    recalculateAllParams();
    updateTestSensorMode();
}

void TraceList::openParamsDialog()
{
    // Modal, without the help button, and deleted right after exec.
    auto *dialog = new ParamsDialog(this);
    dialog->setWindowFlags(dialog->windowFlags() & ~Qt::WindowContextHelpButtonHint);
    dialog->exec();
    delete dialog;
}

// Unknown ids and traces without an item are ignored; unlike removeByUser, this path does not
// check isInUse.
void TraceList::removeTrace(AbstractTrace *trace, bool rewriteMainFile)
{
    if (!trace || !traces.contains(trace->id))
        return;
    QTreeWidgetItem *item = findItem(trace->id);
    if (item)
        removeTraceItem(item, trace->id, rewriteMainFile);
}

void TraceList::removeByUser(int id)
{
    AbstractTrace *trace = traces.value(id);
    if (!trace || isInUse(trace))
        return;
    if (QTreeWidgetItem *item = findItem(id))
        removeTraceItem(item, id, true);
}

void TraceList::removeTraceItem(QTreeWidgetItem *item, int id, bool rewriteMainFile)
{
    if (!item)
        return;
    // An item with a parent is an additional trace; a top-level item is a main trace.
    if (QTreeWidgetItem *parent = item->parent()) {
        removeAdditionalTrace(item, id, rewriteMainFile);
        // Only the main trace's values took the removed trace into account.
        recalculateTraceParams(traces.value(traceIdOfItem(parent)));
    } else {
        removeMainTrace(item, id);
        // In sensor test mode the panel is checked again against whichever trace is current after
        // the removal.
        if (Settings::instance().test_sensor_mode)
            ui->testSensorWidget->checkTrace(dynamic_cast<ProfileTrace *>(currentTrace));
    }
}

// The main trace drops the id, and its file is rewritten without it, before the trace is deleted.
// traceDeleted goes out while the object still exists; the item and the trace are deleted
// afterwards.
void TraceList::removeAdditionalTrace(QTreeWidgetItem *item, int id, bool rewriteMainFile)
{
    // The logged number is id + 1, so id 0 is logged as 1.
    logger.log(INFO, "Remove additional trace with ID " + std::to_string(id + 1));
    QTreeWidgetItem *parent = item->parent();
    if (!parent || !traces.contains(id))
        return;
    auto *main = dynamic_cast<ProfileTrace *>(traces.value(traceIdOfItem(parent)));
    if (main)
        main->removeAdditionalTrace(id);
    if (rewriteMainFile && main)
        saveTraceFile(main);

    AbstractTrace *trace = traces.take(id);
    forgetTrace(trace);
    emit traceDeleted(id);
    delete parent->takeChild(parent->indexOfChild(item));
    delete trace;
}

void TraceList::removeMainTrace(QTreeWidgetItem *item, int id)
{
    logger.log(INFO, "Remove main trace with ID " + std::to_string(id + 1));
    auto *main = dynamic_cast<ProfileTrace *>(traces.value(id));
    // Each child is taken from the map, detached from the main trace, forgotten and announced
    // before it is deleted.
    for (int c = 0; c < item->childCount(); ++c) {
        const int childId = traceIdOfItem(item->child(c));
        if (!traces.contains(childId))
            continue;
        AbstractTrace *child = traces.take(childId);
        if (main)
            main->removeAdditionalTrace(childId);
        forgetTrace(child);
        emit traceDeleted(childId);
        delete child;
    }
    // The child items are taken out only after the loop, so childCount stays fixed while the loop
    // runs.
    qDeleteAll(item->takeChildren());

    AbstractTrace *trace = nullptr;
    if (traces.contains(id)) {
        trace = traces.take(id);
        forgetTrace(trace);
        emit traceDeleted(id);
    }
    QTreeWidget *tree = ui->tracesListTreeWidget;
    // The item leaves the tree before the trace is deleted. Any selection change this causes runs
    // while the trace is already out of the map.
    delete tree->takeTopLevelItem(tree->indexOfTopLevelItem(item));
    delete trace;
}

void TraceList::removeAllTracesExceptLoading()
{
    // Iterates over a copy of the keys because removeTrace takes entries out of the map. Children
    // removed with their main trace give null from traces.value later and are skipped.
    const QList<int> ids = traces.keys();
    for (int id : ids) {
        AbstractTrace *trace = traces.value(id);
        if (trace && !isInUse(trace))
            removeTrace(trace, true);
    }
}

// Does nothing for an unknown id or a trace in use; the new console is not saved to the file here.
void TraceList::setTraceConsole(int id, const Console &console)
{
    AbstractTrace *trace = traces.value(id);
    if (!trace || isInUse(trace))
        return;
    trace->setConsole(console);
    emit recalculateTrace();
}

void TraceList::setCurrentConsoleForAllTraces()
{
    QTreeWidget *tree = ui->tracesListTreeWidget;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = tree->topLevelItem(i);
        const int id = traceIdOfItem(item);
        AbstractTrace *trace = traces.value(id);
        // Only checked top-level traces that are not in use are changed; each change emits
        // recalculateTrace once.
        if (item->checkState(0) != Qt::Checked || !trace || isInUse(trace))
            continue;
        const Console console = Settings::instance().current_console;
        setTraceConsole(id, console);
        saveTraceFile(trace);
    }
}

QMap<int, AbstractTrace *> TraceList::tracesNotInUse() const
{
    // The keys stay the trace ids, so the result is in id order.
    QMap<int, AbstractTrace *> free;
    for (auto it = traces.cbegin(); it != traces.cend(); ++it) {
        if (!isInUse(it.value()))
            free.insert(it.key(), it.value());
    }
    return free;
}

void TraceList::tracesListMenuRequested(QPoint pos)
{
    // No menu appears for empty space, for an item without a listed trace, or for the trace being
    // read. The main trace of a recording additional trace still gets a menu, and its operations
    // check isInUse.
    QTreeWidgetItem *item = ui->tracesListTreeWidget->itemAt(pos);
    if (!item)
        return;
    const int id = traceIdOfItem(item);
    if (id < 0 || !traces.contains(id))
        return;
    if (loadingTrace && loadingTrace->id == id)
        return;

    QMenu menu(this);
    // Each entry looks its trace up again when chosen: a reading may have changed the list
    // while the menu was open.
    auto addEntry = [&](QMenu *target, const QString &icon, const QString &text, auto operation) {
        auto *action = new QAction(icon.isEmpty() ? QIcon() : QIcon(icon), text, &menu);
        connect(action, &QAction::triggered, this, operation);
        target->addAction(action);
    };
    addEntry(&menu, QStringLiteral(":/icons/icons/delete_trace.svg"), QStringLiteral("Удалить трассу"),
             [this, id] { removeByUser(id); });
    addEntry(&menu, QStringLiteral(":/icons/icons/open_trace_file.svg"),
             QStringLiteral("Перейти к файлу трассы"), [this, id] { openTraceFileLocation(id); });

    // contourOnly holds when no listed trace is profile-type; it controls the console, join and
    // invert entries.
    bool contourOnly = true;
    for (const AbstractTrace *trace : qAsConst(traces))
        contourOnly = contourOnly && !isProfileType(trace->type);

    const QList<Console> consoles = Settings::instance().consoles;
    if (contourOnly && consoles.size() > 1) {
        QMenu *submenu = menu.addMenu(QIcon(QStringLiteral(":/icons/icons/change_console.svg")),
                                      QStringLiteral("Изменить консоль для трассы"));
        for (const Console &console : consoles)
            addEntry(submenu, QString(), console.name, [this, id, console] { setTraceConsole(id, console); });
    }

    QTreeWidget *tree = ui->tracesListTreeWidget;
    // scanComplete turns false at the first main trace that is not a CONTOUR, so averaging is
    // offered only when every top-level trace is a contour. The count covers checked traces not in
    // use: three checked contours with one being read count 2.
    int checkedContours = 0;
    bool scanComplete = true;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem *top = tree->topLevelItem(i);
        const AbstractTrace *trace = traces.value(traceIdOfItem(top));
        if (!trace || trace->type != CONTOUR) {
            scanComplete = false;
            break;
        }
        if (top->checkState(0) == Qt::Checked && !isInUse(trace))
            ++checkedContours;
    }

    // Joining needs at least two listed traces, all of them contours.
    if (contourOnly && traces.size() > 1)
        addEntry(&menu, QStringLiteral(":/icons/icons/unite_traces.svg"), QStringLiteral("Соединить трассы"),
                 [this, id] { uniteTraces(id); });
    if (scanComplete && checkedContours >= 2)
        addEntry(&menu, QStringLiteral(":/icons/icons/average_traces.svg"),
                 QStringLiteral("Усреднить видимые трассы"), [this] { averageVisibleTraces(); });
    if (contourOnly)
        addEntry(&menu, QStringLiteral(":/icons/icons/invert_trace.svg"), QStringLiteral("Инвертировать трассу"),
                 [this, id] { invertTrace(id); });

    menu.exec(tree->viewport()->mapToGlobal(pos));
}

void TraceList::openTraceFileLocation(int id)
{
    // Unknown ids are ignored; FileRevealer does nothing for a path with no file behind it.
    if (AbstractTrace *trace = traces.value(id))
        FileRevealer().reveal(trace->filePath());
}

void TraceList::averageVisibleTraces()
{
    QVector<AbstractTrace *> sources;
    QTreeWidget *tree = ui->tracesListTreeWidget;
    // Only checked main traces of type CONTOUR or CONTOURPROF are averaged; additional traces are
    // never among the sources.
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = tree->topLevelItem(i);
        AbstractTrace *trace = traces.value(traceIdOfItem(item));
        // A trace still being recorded has only part of its points.
        if (item->checkState(0) != Qt::Checked || !trace || isInUse(trace)
            || (trace->type != CONTOUR && trace->type != CONTOURPROF))
            continue;
        sources << trace;
    }
    AbstractTrace *average = TraceAverager().average(sources);
    // A null result leaves the list and the files unchanged.
    if (!average)
        return;
    // Profile traces are unchecked before the average is handed on; the average is saved before
    // createTraceTrace carries it.
    hideProfileTraces();
    // Its name is stamped to the second, like a recording's: an earlier trace's file of
    // that second is kept.
    average->setFilePath(AbstractTrace::unusedFilePath(average->filePath()));
    TraceSaver().save(LOCAL_FORMAT, average->filePath(), average);
    emit createTraceTrace(average);
}

void TraceList::invertTrace(int id)
{
    AbstractTrace *trace = traces.value(id);
    if (!trace || isInUse(trace))
        return;
    // Mirrors a snapshot of the raw data and writes the result back, then rewrites the file before
    // recalculateTrace.
    trace->setRawData(Algos::mirrorProfile(trace->rawDataSnapshot()));
    saveTraceFile(trace);
    emit recalculateTrace();
}

void TraceList::uniteTraces(int id)
{
    AbstractTrace *chosen = traces.value(id);
    if (!chosen || isInUse(chosen))
        return;
    // A trace a reading still fills is no candidate.
    UniteTraceDialog dialog(tracesNotInUse(), id, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The list may have changed while the dialog was open.
    AbstractTrace *left = traces.value(id);
    AbstractTrace *right = traces.value(dialog.selectedTraceId);
    // Both ids are looked up again, so a trace that was removed or has started loading while the
    // dialog was open stops the join.
    if (!left || !right || left == right || isInUse(left) || isInUse(right))
        return;
    const TData joined = TraceUniter().unite(left, right, dialog.overlap);
    // Nothing to join (a trace without points): keep both rather than lose them.
    if (joined.size() < 2 || joined.at(0).isEmpty())
        return;
    // The right trace's id is checked again after the left trace is removed, so a trace that went
    // with it is not touched. createTrace carries the joined data only once both traces are gone.
    removeTrace(left, true);
    if (traces.contains(dialog.selectedTraceId))
        removeTrace(right, true);
    emit createTrace(joined);
}
