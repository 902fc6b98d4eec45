/*
 * Runs the profile window: traces on a main plot with a histogram and a material-ratio plot beside
 * it, live readings, filters, cut-offs, saving and reports. A reading passes through
 * dataReadStarted, then dataBatchReady per batch, drawn incrementally, then dataReadFinished,
 * which sends a ReadingEndJob holding cloned traces to endReadingOnWorker on a private pool.
 * onReadingEndDone applies the result on the GUI thread via applyReadingEnd and finishReading.
 * graphHolders maps trace ids to their curve holders, liveDrawn counts drawn live points, and the
 * reading flag with the list's loadingTrace keeps tools and filters locked until the end is
 * applied.
 */
#include "ProfileAnalysisWidget.h"
#include "ui_ProfileAnalysisWidget.h"

#include "AbstractTrace.h"
#include "AdaptiveCurve.h"
#include "AxisTicker.h"
#include "Constants.h"
#include "ContourTrace.h"
#include "CutoffChoice.h"
#include "DataProvider.h"
#include "Device.h"
#include "DeviceControlWidget.h"
#include "DeviceDataProvider.h"
#include "DeviceSignalMediator.h"
#include "DotToCommaFilter.h"
#include "FastSettingsWidget.h"
#include "AutoUnfocusSpinBox.h"
#include "Logger.h"
#include "MinZ.h"
#include "ParamsTable.h"
#include "Plot.h"
#include "ProfileMiniTrace.h"
#include "ProfileTrace.h"
#include "ScopedTimer.h"
#include "Settings.h"
#include "TraceGraphsHolder.h"
#include "TraceList.h"
#include "TraceParamsCalculator.h"
#include "TraceSaver.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDesktopServices>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QThreadPool>
#include <QUrl>
#include <QtConcurrent>

#include <algorithm>
#include <cfloat>
#include <cmath>

// Registers the analysis resource bundle; Q_INIT_RESOURCE has to be used outside any namespace,
// which is why this helper sits above the anonymous one.
static void initAnalysisResources()
{
    Q_INIT_RESOURCE(analysis);
}

namespace {

// The trace types the code below treats as ProfileTrace and casts to it; both contour types are
// excluded.
bool isProfileType(int type)
{
    return type == PROFILE || type == ADDITIONAL_TRACE || type == PROFILE_MINI;
}

// The default trace name from the settings followed by a stamp of year, month, day, hour, minute
// and second, separated by underscores.
QString timeStampedName()
{
    return Settings::instance().default_trace_file_name
         + QDateTime::currentDateTime().toString(QStringLiteral("_yyyy_MM_dd_HH_mm_ss"));
}

// Keeps everything up to and including the last slash, so "dir/a.txt" gives "dir/"; with no slash,
// left(-1) returns the whole string and a slash is appended.
QString folderOf(const QString &path)
{
    return path.left(path.lastIndexOf(QLatin1Char('/'))) + QLatin1Char('/');
}

// Compares whole numbers after truncating both sides, so a cut-off that differs only in fractions
// still matches; returns -1 when none does.
int cutoffIndex(double cutoff)
{
    for (int i = 0; i < filterCutoffs.size(); ++i) {
        if (int(filterCutoffs[i]) == int(cutoff))
            return i;
    }
    return -1;
}

// An out-of-range stored index falls back to index 1; if the list is shorter than that, value()
// returns 0.
int currentCutoff()
{
    const int index = Settings::instance().spinbox_filter_length_index;
    return int(filterCutoffs.value(index >= 0 && index < filterCutoffs.size() ? index : 1));
}

// Room made on a live curve when a reading starts: ten minutes at the full line rate.
constexpr int liveCurvePoints = 1 << 21;

// Whether a copy's profiles were built from what the trace holds now.
bool sameProfileInputs(ProfileTrace *trace, ProfileTrace *copy)
{
    // Columns match only when both sides point to the same buffer, so equal contents held in
    // separate buffers count as different inputs.
    const TData a = trace->rawDataSnapshot();
    const TData b = copy->rawDataSnapshot();
    if (a.size() != b.size())
        return false;
    for (int c = 0; c < a.size(); ++c) {
        if (a[c].size() != b[c].size() || a[c].constData() != b[c].constData())
            return false;
    }
    // The settings that shape the profiles must match as well: cut-off, median filter on/off and
    // width, and tool head radius.
    return trace->filter == copy->filter && trace->medianFilterEnabled == copy->medianFilterEnabled
        && trace->medianFilterValue == copy->medianFilterValue && trace->tool_head_radius == copy->tool_head_radius;
}

// Micrometres to a millimetre text with up to six significant digits, e.g. 2500 gives 2.5 followed
// by the unit.
QString millimetres(double micrometres)
{
    return QString::number(micrometres / 1000, 'g', 6) + QStringLiteral(" мм");
}

} // namespace

// Order matters here: setupPanels makes the fast-settings and device panels before
// setupToolBarWidgets, whose applyDeviceType calls into fastSettings, and the plot pointers are
// taken from the form before setupPlots replaces their layouts.
ProfileAnalysisWidget::ProfileAnalysisWidget(DeviceSignalMediator *mediator, MainWindow *,
                                             DevicePort::PortLister portLister, DevicePort::PortOpener portOpener)
    : AnalysisWidget(QStringLiteral("ПРОФИЛЬ"))
    , ui(new Ui::ProfileAnalysisWidget)
    , mediator(mediator)
{
    initAnalysisResources();
    ui->setupUi(this);
    setupPanels(std::move(portLister), std::move(portOpener));
    plotMain = ui->plotMain;
    plotHist = ui->plotHist;
    plotRMR = ui->plotRMR;

    // Without a mediator no device status reaches the status bar, and applyDeviceType runs only
    // once, from setupToolBarWidgets.
    if (mediator) {
        connect(mediator, &DeviceSignalMediator::setStatusBarText, this,
                [this](QString text) { ui->statusBar->showMessage(text); });
        connect(mediator, &DeviceSignalMediator::deviceOpened, this, [this](QString address) {
            ui->statusBar->showMessage(QStringLiteral("Устройство ") + address + QStringLiteral(" соединено"));
        });
        connect(mediator, &DeviceSignalMediator::deviceLost, this,
                [this] { ui->statusBar->showMessage(QStringLiteral("Устройство не найдено")); });
        connect(mediator, &DeviceSignalMediator::newDeviceType, this, &ProfileAnalysisWidget::applyDeviceType);
    }

    setupPlots();
    setupToolBarWidgets();
    connectActions();
    connectFilterWidgets();

    TraceList *list = ui->traceList;
    connect(list, &TraceList::traceDeleted, this, &ProfileAnalysisWidget::onTraceDeleted);
    connect(list, &TraceList::setGraphSelected, this, &ProfileAnalysisWidget::onGraphSelected);
    connect(list, &TraceList::setGraphVisible, this, &ProfileAnalysisWidget::onGraphVisible);
    connect(list, &TraceList::recalculateTrace, this, &ProfileAnalysisWidget::acceptFilters);
    connect(list, &TraceList::createTrace, this, &ProfileAnalysisWidget::addTraceFromData);
    connect(list, &TraceList::createTraceTrace, this, &ProfileAnalysisWidget::addTrace);
    // The histogram and material-ratio plots follow the main plot's vertical range, so a height
    // reads the same across all three.
    connect(plotMain->yAxis, QOverload<const QCPRange &>::of(&QCPAxis::rangeChanged), plotHist->yAxis,
            QOverload<const QCPRange &>::of(&QCPAxis::setRange));
    connect(plotMain->yAxis, QOverload<const QCPRange &>::of(&QCPAxis::rangeChanged), plotRMR->yAxis,
            QOverload<const QCPRange &>::of(&QCPAxis::setRange));
    // Every main replot refreshes the side plots; recalcParamPlots returns at once while a reading
    // runs.
    connect(plotMain, &QCustomPlot::afterReplot, this, &ProfileAnalysisWidget::recalcParamPlots);
    connect(plotRMR, &QCustomPlot::mousePress, this, &ProfileAnalysisWidget::onMaterialRatioClick);
    // Made here and made again in dataReadStarted after it waits for a pending end; the destructor
    // disconnects it before waiting, so no result reaches a window being destroyed.
    connect(&readingEndWatcher, &QFutureWatcherBase::finished, this, &ProfileAnalysisWidget::onReadingEndDone);

    updateAxisLabels();
}

ProfileAnalysisWidget::~ProfileAnalysisWidget()
{
    // The worker of a running reading fills a trace the trace list owns: stop it first.
    releaseDataProvider();
    // The end of a reading works on copies: its file is written before the window goes,
    // the rest stops at its next step and is not applied.
    if (readingEndCancelled)
        *readingEndCancelled = true;
    disconnect(&readingEndWatcher, nullptr, this, nullptr);
    // Blocks until the worker returns; with the flag set it returns at its next check of it.
    readingEndWatcher.waitForFinished();
    // The holders belong to this window and are deleted here; the traces they draw belong to the
    // list.
    qDeleteAll(graphHolders);
    graphHolders.clear();
    delete ui;
}

void ProfileAnalysisWidget::setupPanels(DevicePort::PortLister portLister, DevicePort::PortOpener portOpener)
{
    // Both panels are created by code and added to the form's layouts inside their group boxes.
    fastSettings = new FastSettingsWidget(ui->groupBox_3);
    fastSettings->setObjectName(QStringLiteral("fastSettingsWidget"));
    ui->horizontalLayout_2->addWidget(fastSettings);
    deviceControl = new DeviceControlWidget(ui->groupBox_2, std::move(portLister), std::move(portOpener));
    deviceControl->setObjectName(QStringLiteral("deviceControlWidget"));
    ui->horizontalLayout->addWidget(deviceControl);

    // The key map comes from the device panel; settingsChanged takes it again, and
    // setKeyReceiverBlocked silences it while a message box is open.
    keyReceiver = deviceControl->setupKeyMap();
    if (mediator) {
        deviceControl->connectMediator(mediator);
        fastSettings->connectMediator(mediator);
    }

    // The device panel starts readings through onNewTrace and locks or unlocks this window's tools
    // around its own actions.
    connect(deviceControl, &DeviceControlWidget::newTrace, this, &ProfileAnalysisWidget::onNewTrace);
    connect(deviceControl, &DeviceControlWidget::lockButtons, this, &ProfileAnalysisWidget::lockTools);
    connect(deviceControl, &DeviceControlWidget::unlockButtons, this, &ProfileAnalysisWidget::unlockTools);
    // Changes made in the fast settings go straight to the device panel, not through this window.
    connect(fastSettings, &FastSettingsWidget::newDeviceType, deviceControl, &DeviceControlWidget::onNewDeviceType);
    connect(fastSettings, &FastSettingsWidget::pressingPowerChanged, deviceControl,
            &DeviceControlWidget::onPressingPowerChanged);
    connect(fastSettings, &FastSettingsWidget::mmPerRotationChanged, deviceControl,
            &DeviceControlWidget::onMMPerRotationChanged);
    connect(fastSettings, &FastSettingsWidget::measuremenModeChanged, deviceControl,
            &DeviceControlWidget::onMeasuremenModeChanged);
}

// Only its signals are blocked; every caller blocks it before a modal box and unblocks it after.
void ProfileAnalysisWidget::setKeyReceiverBlocked(bool blocked)
{
    if (keyReceiver)
        keyReceiver->blockSignals(blocked);
}

void ProfileAnalysisWidget::setupPlots()
{
    const Settings &settings = Settings::instance();
    // The multisampling level is read from a table by the index in the settings; value() gives 0
    // for an index outside it.
    const int samples = int(openGlSamples.value(settings.sampling_index_spin_box));
    static_cast<Plot *>(plotMain)->setOpenGl(settings.openGL, samples);
    for (QCustomPlot *plot : {plotMain, plotHist, plotRMR}) {
        plot->setFont(monospaceFont);
        // Each plot's default layout is cleared and given a fresh axis rect, so the plot's four
        // axis pointers are repointed at the new rect's axes below.
        plot->plotLayout()->clear();
        auto *rect = new QCPAxisRect(plot, true);
        plot->plotLayout()->addElement(0, 0, rect);
        plot->xAxis = rect->axis(QCPAxis::atBottom);
        plot->yAxis = rect->axis(QCPAxis::atLeft);
        plot->xAxis2 = rect->axis(QCPAxis::atTop);
        plot->yAxis2 = rect->axis(QCPAxis::atRight);
        for (QCPAxis *axis : rect->axes()) {
            axis->setLayer(QStringLiteral("axes"));
            axis->grid()->setLayer(QStringLiteral("grid"));
            AxisTicker::of(axis);
        }
        // true connects the top and right axes to the bottom and left ones, so they follow their
        // ranges.
        rect->setupFullAxesBox(true);
        // The unlabelled top and right axes tick where the labelled ones do.
        plot->xAxis2->setTicker(plot->xAxis->ticker());
        plot->yAxis2->setTicker(plot->yAxis->ticker());
        // Heights are labelled in fixed notation with three decimals, e.g. 0.125.
        for (QCPAxis *axis : {plot->yAxis, plot->yAxis2}) {
            axis->setNumberFormat(QStringLiteral("f"));
            axis->setNumberPrecision(3);
        }
    }
    // The main plot labels heights on the left only; the two side plots label them on the right
    // only.
    plotMain->yAxis2->setVisible(false);
    plotHist->yAxis->setVisible(false);
    plotRMR->yAxis->setVisible(false);
    plotMain->xAxis->setNumberFormat(QStringLiteral("f"));
    plotMain->xAxis->setNumberPrecision(3);
    // The cross cursor marks the material-ratio plot as clickable; onMaterialRatioClick takes the
    // level from a click.
    plotRMR->setCursor(Qt::CrossCursor);
}

void ProfileAnalysisWidget::setupToolBarWidgets()
{
    const Settings &settings = Settings::instance();
    // An expanding spacer pushes the filter controls to the right end of the tool bar.
    auto *spacer = new QWidget(ui->toolBar);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    ui->toolBar->addWidget(spacer);

    auto *box = new QWidget(ui->toolBar);
    auto *layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 6, 0);

    filterModeComboBox = new QComboBox(box);
    filterModeComboBox->setObjectName(QStringLiteral("filterModeComboBox"));
    filterModeComboBox->addItems({QStringLiteral("Первичный профиль"), QStringLiteral("Профиль шероховатости"),
                                  QStringLiteral("Профиль волнистости")});
    // Every control starts from its saved preference; the connections that save changes are made
    // later in connectFilterWidgets, so these initial values trigger nothing.
    filterModeComboBox->setCurrentIndex(settings.preferences.profile_filter_mode);

    threadCompensationCheckBox = new QCheckBox(QStringLiteral("Компенсация угла резьбы"), box);
    threadCompensationCheckBox->setObjectName(QStringLiteral("threadCompensationCheckBox"));
    threadCompensationCheckBox->setChecked(settings.preferences.thread_angle_compensation);
    threadCompensationSpinBox = new QDoubleSpinBox(box);
    threadCompensationSpinBox->setObjectName(QStringLiteral("threadCompensationSpinBox"));
    // Thread angle compensation from 0 to 70 degrees, in steps of 0.01.
    threadCompensationSpinBox->setRange(0, 70);
    threadCompensationSpinBox->setSuffix(QStringLiteral(" °"));
    threadCompensationSpinBox->setDecimals(2);
    threadCompensationSpinBox->setSingleStep(0.01);
    threadCompensationSpinBox->setValue(settings.preferences.thread_angle_compensation_value);
    // Each spin box is enabled only while its check box is checked; the check-box handlers keep
    // that rule afterwards.
    threadCompensationSpinBox->setEnabled(threadCompensationCheckBox->isChecked());
    // The period key types the decimal separator of the user's locale.
    threadCompensationSpinBox->installEventFilter(new DotToCommaFilter(threadCompensationSpinBox));

    medianFilterCheckBox = new QCheckBox(QStringLiteral("Медианный фильтр"), box);
    medianFilterCheckBox->setObjectName(QStringLiteral("medianFilterCheckBox"));
    medianFilterCheckBox->setChecked(settings.preferences.meadian_filter);
    medianFilterSpinBox = new AutoUnfocusSpinBox(box);
    medianFilterSpinBox->setObjectName(QStringLiteral("medianFilterSpinBox"));
    // A median window of 3 to 50 points.
    medianFilterSpinBox->setRange(3, 50);
    medianFilterSpinBox->setSuffix(QStringLiteral(" точек"));
    medianFilterSpinBox->setValue(settings.preferences.median_filter_value);
    medianFilterSpinBox->setEnabled(medianFilterCheckBox->isChecked());

    auto *densityLabel = new QLabel(QStringLiteral("Плотность гистограммы:"), box);
    histogramDensitySpinBox = new AutoUnfocusSpinBox(box);
    histogramDensitySpinBox->setObjectName(QStringLiteral("histogramDensitySpinBox"));
    // Histogram density from 1 to 50 percent; its handler passes the value to every holder as
    // histogramDensity.
    histogramDensitySpinBox->setRange(1, 50);
    histogramDensitySpinBox->setSuffix(QStringLiteral("%"));
    histogramDensitySpinBox->setValue(settings.preferences.histogramm_density_value);

    for (QWidget *w : std::initializer_list<QWidget *>{filterModeComboBox, threadCompensationCheckBox,
                                                       threadCompensationSpinBox, medianFilterCheckBox,
                                                       medianFilterSpinBox, densityLabel, histogramDensitySpinBox})
        layout->addWidget(w);
    ui->toolBar->addWidget(box);
    // Shows the controls that fit the device type saved in the settings.
    applyDeviceType(settings.device_type);
}

void ProfileAnalysisWidget::applyDeviceType(int type)
{
    fastSettings->setInterface(type);
    // Both contour types show thread angle compensation and hide the profile filter mode; every
    // other type shows the reverse.
    const bool contour = type == CONTOUR || type == CONTOURPROF;
    threadCompensationCheckBox->setVisible(contour);
    threadCompensationSpinBox->setVisible(contour);
    filterModeComboBox->setVisible(!contour);
}

void ProfileAnalysisWidget::connectActions()
{
    connect(ui->actionToMeasurement, &QAction::triggered, this, &ProfileAnalysisWidget::toMeasurement);

    // Pan, selection zoom and markers exclude each other: turning one on unchecks the other two,
    // whose handlers then run with false.
    connect(ui->actionPAN, &QAction::toggled, this, [this](bool on) {
        if (on) {
            logger.log(INFO, "actionPAN in profilewidget enabled");
            ui->actionMarkers->setChecked(false);
            ui->actionSelectionZoom->setChecked(false);
            // Pan lets the mouse drag and wheel the ranges and turns rectangle selection off.
            static_cast<Plot *>(plotMain)->setInteractions(QCP::iRangeDrag | QCP::iRangeZoom);
            static_cast<Plot *>(plotMain)->setSelectionRectMode(QCP::srmNone);
            plotMain->setCursor(Qt::OpenHandCursor);
        } else {
            logger.log(INFO, "actionPAN in profilewidget disabled");
            plotMain->unsetCursor();
        }
    });
    connect(ui->actionSelectionZoom, &QAction::toggled, this, [this](bool on) {
        if (on) {
            logger.log(INFO, "actionSelectionZoom in profileAyaliswidget enabled");
            ui->actionPAN->setChecked(false);
            ui->actionMarkers->setChecked(false);
            static_cast<Plot *>(plotMain)->setSelectionRectMode(QCP::srmZoom);
        } else {
            logger.log(INFO, "actionSelectionZoom in profileAyaliswidget disabled");
            static_cast<Plot *>(plotMain)->setSelectionRectMode(QCP::srmNone);
        }
    });
    connect(ui->actionMarkers, &QAction::toggled, this, [this](bool on) {
        auto *plot = static_cast<Plot *>(plotMain);
        if (on) {
            logger.log(INFO, "actionMarkers in profileAyaliswidget enabled");
            ui->actionCut->setEnabled(true);
            ui->actionPAN->setChecked(false);
            ui->actionSelectionZoom->setChecked(false);
            // Markers select data ranges on curves and keep selections for actionCut to crop to;
            // only visible curves are made selectable.
            plot->setInteractions(QCP::iSelectPlottables | Plot::iKeepSelections | Plot::iRangeSelection);
            plot->setSelectionRectMode(Plot::srmSelectRealtime);
            for (TraceGraphsHolder *holder : qAsConst(graphHolders))
                holder->mainCurve->setSelectable(holder->mainCurve->visible() ? QCP::stDataRange : QCP::stNone);
        } else {
            logger.log(INFO, "actionMarkers in profileAyaliswidget disabled");
            // Off again, plottables remain selectable as a whole but range selection ends and Cut
            // is disabled.
            plot->setInteractions(QCP::iSelectPlottables);
            plot->setSelectionRectMode(QCP::srmNone);
            ui->actionCut->setEnabled(false);
        }
    });
    connect(ui->actionPTS, &QAction::toggled, this, [this](bool on) {
        logger.log(INFO, on ? "actionPTS in profileAyaliswidget enabled" : "actionPTS in profileAyaliswidget disabled");
        // Applied to every holder, including the one a reading fills.
        for (TraceGraphsHolder *holder : qAsConst(graphHolders))
            holder->setPointsMode(on);
        requestReplot();
    });
    connect(ui->actionRLine, &QAction::toggled, this, [this](bool on) {
        logger.log(INFO, on ? "actionRLine in profileAyaliswidget enabled" : "actionRLine in profileAyaliswidget disabled");
        // Unchecking RFit runs its handler first, which rebuilds with the line still on; the loop
        // below then rebuilds every curve without it.
        if (!on)
            ui->actionRFit->setChecked(false);
        AbstractTrace *busy = traceBeingRead();
        for (TraceGraphsHolder *holder : qAsConst(graphHolders)) {
            // Hidden curves and the live one are skipped; recalcParamPlots later rebuilds any
            // holder whose line and fit flags differ from the tool bar's.
            if (!holder->mainCurve->visible() || holder->trace == busy)
                continue;
            holder->rebuildData(on, false);
            ui->actionRFit->setEnabled(on);
        }
        requestReplot();
    });
    connect(ui->actionRFit, &QAction::toggled, this, [this](bool on) {
        logger.log(INFO, on ? "actionRFit in profileAyaliswidget enabled" : "actionRFit in profileAyaliswidget disabled");
        AbstractTrace *busy = traceBeingRead();
        for (TraceGraphsHolder *holder : qAsConst(graphHolders)) {
            if (holder->mainCurve->visible() && holder->trace != busy)
                holder->rebuildData(true, on);
        }
        // The fit changes the curves' extent, so the axes are refitted to the visible curves only.
        plotMain->rescaleAxes(true);
        requestReplot();
    });
    connect(ui->actionCut, &QAction::triggered, this, [this] {
        logger.log(INFO, "actionCut in profileAyaliswidget");
        AbstractTrace *busy = traceBeingRead();
        for (TraceGraphsHolder *holder : qAsConst(graphHolders)) {
            // Every holder but the live one is cropped to its selected range; the parameters of
            // all traces are then recomputed, since their data changed.
            if (holder->trace != busy)
                holder->cropToSelection();
        }
        ui->traceList->recalculateAllParams();
        plotMain->deselectAll();
        plotMain->rescaleAxes(true);
        requestReplot();
    });
    connect(ui->actionReset, &QAction::triggered, this, [this] {
        logger.log(INFO, "Reset action in profileanaliswidget");
        resetScale();
    });
}

void ProfileAnalysisWidget::connectFilterWidgets()
{
    // A reference to the singleton, so the lambdas below may capture it by reference beyond this
    // call.
    Settings &settings = Settings::instance();
    // Each filter handler stores the preference, saves it and calls acceptFilters, which rebuilds
    // every trace but the one being read.
    connect(threadCompensationCheckBox, &QCheckBox::stateChanged, this, [this, &settings](int state) {
        const bool on = state == Qt::Checked;
        logger.log(INFO, on ? "Thread compensation turn on" : "Thread compensation turn off");
        settings.preferences.thread_angle_compensation = on;
        threadCompensationSpinBox->setEnabled(on);
        acceptFilters();
        settings.save();
    });
    connect(threadCompensationSpinBox, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this,
            [this, &settings](double v) {
                logger.log(INFO, "Thread compensation change value to " + std::to_string(v));
                settings.preferences.thread_angle_compensation_value = v;
                settings.save();
                acceptFilters();
            });
    connect(medianFilterCheckBox, &QCheckBox::stateChanged, this, [this, &settings](int state) {
        const bool on = state == Qt::Checked;
        logger.log(INFO, on ? "Median filter turn on" : "Median filter turn off");
        settings.preferences.meadian_filter = on;
        medianFilterSpinBox->setEnabled(on);
        // The trace list gets the new median state and width before the traces are rebuilt.
        ui->traceList->medianStateChanged(on, medianFilterSpinBox->value());
        settings.save();
        acceptFilters();
    });
    connect(medianFilterSpinBox, QOverload<int>::of(&QSpinBox::valueChanged), this, [this, &settings](int v) {
        logger.log(INFO, "Median filter change value to " + std::to_string(v));
        settings.preferences.median_filter_value = v;
        settings.save();
        ui->traceList->medianStateChanged(medianFilterCheckBox->isChecked(), v);
        acceptFilters();
    });
    // After the rebuild the visible traces' parameters are recomputed as well.
    connect(filterModeComboBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this, [this, &settings](int i) {
        logger.log(INFO, "Profile filter mode change value");
        settings.preferences.profile_filter_mode = i;
        settings.save();
        acceptFilters();
        ui->traceList->recalculateVisibleParams();
    });
    // Density changes no trace data: only the holders' histogram setting, a replot and the visible
    // traces' parameters.
    connect(histogramDensitySpinBox, QOverload<int>::of(&QSpinBox::valueChanged), this, [this, &settings](int v) {
        logger.log(INFO, "Histogram densyty spinner change value to " + std::to_string(v));
        settings.preferences.histogramm_density_value = v;
        settings.save();
        for (TraceGraphsHolder *holder : qAsConst(graphHolders))
            holder->histogramDensity = v;
        requestReplot();
        ui->traceList->recalculateVisibleParams();
    });
}

void ProfileAnalysisWidget::setFilterWidgetsEnabled(bool enabled)
{
    // The density spin box is left out: only the controls that rebuild trace data are locked
    // during a reading.
    for (QWidget *w : std::initializer_list<QWidget *>{medianFilterCheckBox, medianFilterSpinBox, filterModeComboBox,
                                                       threadCompensationCheckBox, threadCompensationSpinBox})
        w->setEnabled(enabled);
}

void ProfileAnalysisWidget::requestReplot()
{
    // One event may change many traces (the list deselects each before selecting one):
    // they are all drawn by a single replot once the event is handled.
    plotMain->replot(QCustomPlot::rpQueuedReplot);
}

TraceList *ProfileAnalysisWidget::traceList() const
{
    return ui->traceList;
}

QList<AbstractTrace *> ProfileAnalysisWidget::traces() const
{
    // Every listed trace, visible or not, including one a reading still fills.
    return ui->traceList->traces.values();
}

QList<AbstractTrace *> ProfileAnalysisWidget::visibleTraces() const
{
    QList<AbstractTrace *> visible;
    // Only traces with a holder can count as visible; a listed trace without one never does.
    for (TraceGraphsHolder *holder : graphHolders) {
        if (holder->mainCurve->visible())
            visible << holder->trace;
    }
    return visible;
}

AbstractTrace *ProfileAnalysisWidget::traceBeingRead() const
{
    // The trace a running reading fills, or null; tools skip it so they do not rebuild a table
    // that is still growing.
    return isReadingRunning() && dataProvider() ? dataProvider()->trace() : nullptr;
}

QString ProfileAnalysisWidget::axisUnitName() const
{
    // The axis unit index: 0 for millimetres, 1 for micrometres, 2 for nanometres; any other value
    // gives an error text in place of a unit.
    switch (Settings::instance().axis_unit) {
    case 0:
        return QStringLiteral("мм");
    case 1:
        return QStringLiteral("мкм");
    case 2:
        return QStringLiteral("нм");
    default:
        return QStringLiteral("Незивестные единицы измерения");
    }
}

QList<QAction *> ProfileAnalysisWidget::toolActions() const
{
    // The set of tool actions that lockTools and dataReadStarted uncheck and disable together.
    return {ui->actionReset,         ui->actionPAN,     ui->actionPTS, ui->actionRLine,         ui->actionRFit,
            ui->actionSelectionZoom, ui->actionMarkers, ui->actionCut, ui->actionToMeasurement};
}

void ProfileAnalysisWidget::enableToolActions()
{
    for (QAction *action : toolActions()) {
        // Cut and RFit stay as they are: Cut is enabled by markers mode and RFit by RLine.
        if (action != ui->actionCut && action != ui->actionRFit)
            action->setEnabled(true);
    }
}

void ProfileAnalysisWidget::resetScale()
{
    resetScale(false);
}

// Fits both axes of the main plot to the visible curves with a 5 % margin on each side. With
// appendedOnly, a curve whose cached extents cover a prefix of its data scans only the points
// added since: a curve cached at 10 000 points that has grown to 10 500 scans 500.
void ProfileAnalysisWidget::resetScale(bool appendedOnly)
{
    ScopedTimer timer(QStringLiteral("ProfileAnalysisWidget::resetScale (масштаб + replot главного графика)"));
    auto *plot = static_cast<Plot *>(plotMain);
    if (!appendedOnly)
        plot->rescaleAxes(true);
    double xMin = DBL_MAX, xMax = -DBL_MAX, yMin = DBL_MAX, yMax = -DBL_MAX;
    QHash<const void *, Extents> seen;
    for (int i = 0; i < plot->curveCount(); ++i) {
        QCPCurve *curve = plot->curve(i);
        if (!curve || !curve->visible())
            continue;
        const QSharedPointer<QCPCurveDataContainer> data = curve->data();
        // Starts empty: count 0, minima at DBL_MAX and maxima at -DBL_MAX, so the first point
        // scanned sets all four.
        Extents e{0, DBL_MAX, -DBL_MAX, DBL_MAX, -DBL_MAX};
        auto from = data->constBegin();
        // While a reading appends to a curve, its earlier points were measured already.
        const auto cached = curveExtents.constFind(curve);
        // A cached count larger than the data means the curve was cleared or refilled; it is then
        // scanned from its first point.
        if (appendedOnly && cached != curveExtents.constEnd() && cached->count <= data->size()) {
            e = *cached;
            from += cached->count;
        }
        for (auto it = from; it != data->constEnd(); ++it) {
            e.xMin = std::min(e.xMin, it->key);
            e.xMax = std::max(e.xMax, it->key);
            e.yMin = std::min(e.yMin, it->value);
            e.yMax = std::max(e.yMax, it->value);
        }
        e.count = data->size();
        seen.insert(curve, e);
        xMin = std::min(xMin, e.xMin);
        xMax = std::max(xMax, e.xMax);
        yMin = std::min(yMin, e.yMin);
        yMax = std::max(yMax, e.yMax);
    }
    // Curves hidden or gone fall out of the cache, since seen holds only the curves scanned now.
    curveExtents = seen;
    const double dx = xMax - xMin;
    const double dy = yMax - yMin;
    // For example, x from 0 to 100 gives a range of -5 to 105.
    const QCPRange xRange(xMin - 0.05 * dx, xMax + 0.05 * dx);
    const QCPRange yRange(yMin - 0.05 * dy, yMax + 0.05 * dy);
    // The axes refuse ranges that are not finite or have no width.
    if (QCPRange::validRange(xRange) && dx > 0)
        plot->xAxis->setRange(xRange);
    else if (appendedOnly)
        plot->xAxis->rescale(true);
    // The same rule for heights: a flat curve gives dy = 0, so a live plot falls back to the
    // axis's own rescale and a full reset keeps what rescaleAxes set.
    if (QCPRange::validRange(yRange) && dy > 0)
        plot->yAxis->setRange(yRange);
    else if (appendedOnly)
        plot->yAxis->rescale(true);
    // Batches come faster than a long curve is drawn: theirs are drawn together once
    // the events queued so far are handled.
    if (appendedOnly)
        plot->replot(QCustomPlot::rpQueuedReplot);
    else
        requestReplot();
}

void ProfileAnalysisWidget::updateAxisLabels()
{
    // The main plot's ticks get the length unit, the side plots' horizontal axes a percent sign,
    // and every holder is moved to the new unit.
    const QString unit = axisUnitName();
    for (QCPAxis *axis : {plotMain->xAxis, plotMain->yAxis}) {
        if (auto ticker = AxisTicker::of(axis))
            ticker->setLabelSuffix(QStringLiteral(" ") + unit);
    }
    for (QCPAxis *axis : {plotHist->xAxis, plotRMR->xAxis}) {
        if (auto ticker = AxisTicker::of(axis))
            ticker->setLabelSuffix(QStringLiteral("%"));
    }
    AbstractTrace *busy = traceBeingRead();
    for (TraceGraphsHolder *holder : qAsConst(graphHolders))
        holder->setUnit(unit, holder->trace != busy);
    // The new unit changes every coordinate, so the axes are fitted again.
    resetScale();
}

bool ProfileAnalysisWidget::checkVisibleTraces()
{
    // Warns and returns false when there is no trace at all, or when none is visible.
    if (graphHolders.isEmpty()) {
        QMessageBox::warning(this, QStringLiteral("Ошибка"), QStringLiteral("Нет трассы для измерения."));
        return false;
    }
    if (visibleTraces().isEmpty()) {
        QMessageBox::warning(this, QStringLiteral("Ошибка"),
                             QStringLiteral("Нет видимых трасс, сделайте хотя бы одну трассу видимой для "
                                            "дальнейших измерений"));
        return false;
    }
    return true;
}

void ProfileAnalysisWidget::toMeasurement()
{
    logger.log(INFO, "actionToMeasurement was pressed");
    // Each message box below is shown with the key receiver blocked, and it is unblocked on every
    // way out.
    setKeyReceiverBlocked(true);
    if (!checkVisibleTraces()) {
        setKeyReceiverBlocked(false);
        return;
    }
    setKeyReceiverBlocked(false);
    const QVector<AbstractTrace *> t = visibleTraces().toVector();
    // The first visible trace's type is the one all others must share; checkVisibleTraces has
    // ensured there is at least one.
    const int type = t.first()->type;
    setKeyReceiverBlocked(true);
    for (AbstractTrace *trace : t) {
        if (trace->type != type) {
            QMessageBox::critical(this, QStringLiteral("Ошибка"),
                                  QStringLiteral("Нельзя проводить измерения разных типов трасс"));
            setKeyReceiverBlocked(false);
            return;
        }
    }
    setKeyReceiverBlocked(false);
    // Only a set of visible traces of a single type is handed on.
    emit readyForMeasurement(t);
}

void ProfileAnalysisWidget::lockTools()
{
    // Each tool is unchecked before being disabled, so its mode ends through its toggled handler.
    for (QAction *action : toolActions()) {
        action->setChecked(false);
        action->setEnabled(false);
    }
    fastSettings->setControlsEnabled(false);
    setFilterWidgetsEnabled(false);
    emit lockButtons();
}

void ProfileAnalysisWidget::unlockTools()
{
    // The reverse of lockTools, except that the tools stay unchecked and Cut and RFit stay
    // disabled.
    enableToolActions();
    emit unlockButtons();
    fastSettings->setControlsEnabled(true);
    setFilterWidgetsEnabled(true);
}

void ProfileAnalysisWidget::onNewMacrosName()
{
    fastSettings->setupMacros();
}

void ProfileAnalysisWidget::setCurrentConsoleForAllTraces()
{
    ui->traceList->setCurrentConsoleForAllTraces();
}

void ProfileAnalysisWidget::onNewTrace(DataProvider *provider, E_ANALYSIS_TYPE type)
{
    // The provider is set first, then the reading starts for the given analysis type.
    setDataProvider(provider);
    startReading(type);
}

void ProfileAnalysisWidget::onGraphSelected(int trace_id, bool is_selected)
{
    // An unknown id changes nothing but still queues a replot.
    if (TraceGraphsHolder *holder = graphHolders.value(trace_id))
        holder->setSelected(is_selected);
    requestReplot();
}

void ProfileAnalysisWidget::onGraphVisible(int trace_id, bool is_selected)
{
    // Showing or hiding a trace changes the extent of the visible data, so the axes are refitted;
    // an unknown id does nothing.
    if (TraceGraphsHolder *holder = graphHolders.value(trace_id)) {
        holder->setVisible(is_selected);
        resetScale();
    }
}

// ---- Reading ----

AbstractTrace *ProfileAnalysisWidget::createTrace(E_ANALYSIS_TYPE type)
{
    // Main and additional profiles share ProfileTrace, the mini profile has its own class, both
    // contour types make a ContourTrace, and any other type gives null.
    AbstractTrace *trace = nullptr;
    switch (type) {
    case PROFILE:
    case ADDITIONAL_TRACE:
        trace = new ProfileTrace;
        break;
    case PROFILE_MINI:
        trace = new ProfileMiniTrace;
        break;
    case CONTOUR:
    case CONTOURPROF:
        trace = new ContourTrace(type);
        break;
    }
    // The type is set even on a ContourTrace, which is also given it when constructed.
    if (trace)
        trace->setType(type);
    return trace;
}

void ProfileAnalysisWidget::updateDownerPoint()
{
    // The lowest height over all listed traces, stored in the settings as the baseline the curves
    // are drawn from.
    Settings::instance().downer_point_y = Algos::minZ(traces().toVector());
}

TraceGraphsHolder *ProfileAnalysisWidget::newHolder(AbstractTrace *trace)
{
    // Each holder draws its trace on all three plots; its paramPlotsReady signal leads to one
    // queued redraw of the side plots.
    auto *holder = new TraceGraphsHolder(trace, plotMain, plotHist, plotRMR);
    connect(holder, &TraceGraphsHolder::paramPlotsReady, this, &ProfileAnalysisWidget::paramPlotsDrawn);
    return holder;
}

void ProfileAnalysisWidget::rebuildHolders()
{
    // The trace a reading still fills is drawn as its points come.
    AbstractTrace *busy = traceBeingRead();
    // Each holder is rebuilt with its own line and fit flags, not with the tool bar's.
    for (TraceGraphsHolder *holder : qAsConst(graphHolders)) {
        if (holder->trace != busy)
            holder->rebuildData(holder->rLineEnabled, holder->rFitEnabled);
    }
}

void ProfileAnalysisWidget::drawLivePoints(AbstractTrace *trace, int to)
{
    // Appends a live trace's points from the last drawn index up to to, so each point is drawn
    // once; liveDrawn keeps that index per trace id, and a to at or below it draws nothing.
    TraceGraphsHolder *holder = graphHolders.value(trace->id);
    if (!holder)
        return;
    const int from = liveDrawn.value(trace->id);
    if (to <= from)
        return;
    QVector<double> x, z;
    {
        // Copied out at once: the worker's next append must not find the table shared.
        const TData raw = trace->rawDataSnapshot();
        // Drawing needs at least the x and z columns.
        if (raw.size() < 2)
            return;
        // to is clamped to what the table holds: asked for 1200 with 1000 held, it draws up to
        // 1000.
        to = std::min(to, raw[0].size());
        if (to <= from)
            return;
        x = raw[0].mid(from, to - from);
        z = raw[1].mid(from, to - from);
        // Contour heights add the third column divided by 1000; where that column or an entry is
        // missing, value() adds 0.
        if (trace->type == CONTOUR || trace->type == CONTOURPROF) {
            for (int i = 0; i < z.size(); ++i)
                z[i] += raw.value(2).value(from + i) / 1000;
        }
    }
    // Scaled to the holder's display unit.
    const double f = holder->unitFactor;
    for (int i = 0; i < x.size(); ++i) {
        x[i] *= f;
        z[i] *= f;
    }
    // A curve that fills its storage is copied whole: the room grows ahead, rarely. An
    // empty curve takes the storage of the first points it is given, so the room is
    // made after them.
    const int room = std::max(2 * to, liveCurvePoints);
    if (to > holder->reservedCurvePoints())
        holder->reserveCurvePoints(room);
    holder->mainCurve->addData(x, z);
    if (holder->reservedCurvePoints() < to)
        holder->reserveCurvePoints(room);
    // The next batch resumes from here.
    liveDrawn.insert(trace->id, to);
}

void ProfileAnalysisWidget::dataReadStarted()
{
    ScopedTimer timer(QStringLiteral("ProfileAnalysisWidget::dataReadStarted (создание графика + добавление в список)"));
    // The slot expects its sender to be the provider; any other caller, or a provider without a
    // trace, returns at once.
    auto *provider = qobject_cast<DataProvider *>(sender());
    if (!provider || !provider->trace())
        return;
    AbstractTrace *trace = provider->trace();
    // A reading that starts while the last one's end is still on its worker: that end
    // is applied first, so that the trace it belongs to is not taken for this one.
    if (readingEndWatcher.isRunning()) {
        // Disconnected while waiting so the pending end is applied once, here, and not again from
        // the watcher's signal; the connection is then restored for later readings.
        disconnect(&readingEndWatcher, nullptr, this, nullptr);
        readingEndWatcher.waitForFinished();
        connect(&readingEndWatcher, &QFutureWatcherBase::finished, this, &ProfileAnalysisWidget::onReadingEndDone);
        onReadingEndDone();
    }
    // Unchecked before disabled, so each mode ends through its handler.
    for (QAction *action : toolActions()) {
        action->setChecked(false);
        action->setEnabled(false);
    }
    TraceList *list = ui->traceList;
    // The list is told which trace is loading; finishReading and discardEmptyTrace clear it again.
    list->loadingTrace = trace;
    // In sensor-test mode every other trace is removed from the list; otherwise the listed profile
    // traces are only hidden.
    if (Settings::instance().test_sensor_mode)
        list->removeAllTracesExceptLoading();
    else
        list->hideProfileTraces();
    emit lockButtons();
    // Filters must not be rebuilt under a reading.
    setFilterWidgetsEnabled(false);

    // The new trace gets its holder before its list row, so its curve exists when the row is
    // added.
    auto *holder = newHolder(trace);
    graphHolders.insert(trace->id, holder);
    holder->setUnit(axisUnitName(), false);
    // reading lets dataBatchReady draw and makes recalcParamPlots return early.
    reading = true;
    // Starting at zero makes the first drawLivePoints take the table from its first point.
    liveDrawn.insert(trace->id, 0);
    // An additional trace is listed as such, every other type as a main trace.
    if (trace->type == ADDITIONAL_TRACE)
        list->addAdditionalTrace(static_cast<ProfileTrace *>(trace), false);
    else
        list->addMainTrace(trace);

    // The instrument's batches come on this thread and may have arrived before this
    // queued start: what the trace holds already is drawn now.
    const TData raw = trace->rawDataSnapshot();
    // held is the length of the x column, or zero for an empty table; for device recordings the
    // room reserved is what liveCurvePoints leaves after it.
    const int held = raw.isEmpty() ? 0 : raw[0].size();
    // A recording's points are appended on this thread: tables that fill up would be
    // copied whole, each time longer, so room is made ahead.
    if (qobject_cast<DeviceDataProvider *>(provider))
        trace->reserve(liveCurvePoints - held);
    // Points that came before the start are drawn now, and the live path of resetScale fits the
    // axes to them.
    if (held > 0) {
        drawLivePoints(trace, held);
        resetScale(true);
    }
}

void ProfileAnalysisWidget::dataBatchReady(int from, int count)
{
    ScopedTimer timer(QStringLiteral("Отрисовка батча данных (dataBatchReady, from=%1, count=%2)").arg(from).arg(count));
    auto *provider = qobject_cast<DataProvider *>(sender());
    if (!provider || !provider->trace())
        return;
    AbstractTrace *trace = provider->trace();
    // Before the start is handled there is no curve: those points are drawn with it.
    if (!graphHolders.contains(trace->id) || !reading)
        return;
    // The batch's from is not used: drawing resumes from what was drawn last, so a batch that
    // arrived before the start, or was missed, is drawn with this one.
    const int drawnBefore = liveDrawn.value(trace->id);
    drawLivePoints(trace, from + count);
    // The axes are refitted only when something was drawn; a batch already drawn at the start
    // changes nothing.
    if (liveDrawn.value(trace->id) != drawnBefore)
        resetScale(true);
}

void ProfileAnalysisWidget::dataReadFinished()
{
    ScopedTimer timer(QStringLiteral("ProfileAnalysisWidget::dataReadFinished (графики + параметры + отрисовка)"));
    // Ends a reading: an empty trace is discarded, otherwise everything that grows with the trace
    // is put into a ReadingEndJob for the worker.
    auto *provider = qobject_cast<DataProvider *>(sender());
    AbstractTrace *trace = provider ? provider->trace() : nullptr;
    // Live drawing ends before the table is checked, so no later batch appends to the curve.
    if (trace)
        liveDrawn.remove(trace->id);
    const TData raw = trace ? trace->rawDataSnapshot() : TData();
    if (!trace || raw.isEmpty() || raw[0].isEmpty()) {
        discardEmptyTrace(trace);
        return;
    }
    // The baseline includes the new trace before its curve input is taken.
    updateDownerPoint();

    // Everything that grows with the trace goes to a worker; the window stays locked
    // (and the trace, still the list's loading trace, untouched) until it is applied.
    ReadingEndJob job;
    job.traceId = trace->id;
    // Recordings are saved at once; a trace file read is already on disk.
    job.recording = qobject_cast<DeviceDataProvider *>(provider) != nullptr;
    // profile is set only for profile types, which makes the casts below hold.
    auto *profile = isProfileType(trace->type) ? static_cast<ProfileTrace *>(trace) : nullptr;
    AbstractTrace *owner = trace;
    // An additional trace is saved as part of its main trace's file, so the main trace is the
    // owner cloned and saved.
    if (profile && trace->type == ADDITIONAL_TRACE && profile->mainTrace)
        owner = profile->mainTrace;
    // Its stamp has whole seconds: a new recording must not take over the file of an
    // earlier one (an additional trace does rewrite its main trace's own file).
    if (job.recording && owner == trace) {
        const QString free = AbstractTrace::unusedFilePath(owner->filePath());
        if (free != owner->filePath()) {
            owner->setFilePath(free);
            ui->traceList->filePathChanged(owner);
        }
    }
    // The worker gets a clone of the whole owner and never touches the list's objects;
    // applyReadingEnd matches results back by id.
    job.family.reset(owner->clone());
    // Only recordings get a save path; an empty path makes the worker skip saving.
    if (job.recording)
        job.savePath = owner->filePath();

    // The tool bar's line and fit flags are read now, on the GUI thread, and travel with the job.
    const bool rLine = ui->actionRLine->isChecked();
    const bool rFit = ui->actionRFit->isChecked();
    const double downer = Settings::instance().downer_point_y;
    // Only a main or mini profile brings its additional traces: each is post-processed on the copy
    // and gets a curve input with an empty table, which the worker fills from the processed data.
    if (profile && (trace->type == PROFILE || trace->type == PROFILE_MINI)) {
        // The additional traces read with it: post-processed and drawn from the copies.
        const double factor = TraceGraphsHolder::unitFactorOf(axisUnitName(), 1.0);
        for (ProfileTrace *additional : qAsConst(profile->additionalTraces)) {
            job.processIds << additional->id;
            job.curves.insert(additional->id, {TData(), downer, factor, rLine, rFit});
        }
    }
    // Parameters are computed for any profile family, with the names enabled at this moment.
    if (profile)
        job.paramNames = TraceParamsCalculator::enabledParamNames();
    // The read trace's own curve input comes from its holder with the current flags.
    if (TraceGraphsHolder *holder = graphHolders.value(trace->id))
        job.curves.insert(trace->id, holder->curveInput(rLine, rFit));
    startReadingEndJob(job);
}

void ProfileAnalysisWidget::startReadingEndJob(const ReadingEndJob &job)
{
    // Each job gets a new cancel flag; the previous job's flag is replaced, not set.
    readingEndCancelled = std::make_shared<std::atomic<bool>>(false);
    ReadingEndJob started = job;
    started.cancelled = readingEndCancelled;
    // Runs on the window's own pool, and the watcher follows only this newest future.
    readingEndWatcher.setFuture(
        QtConcurrent::run(readingEndPool(), &ProfileAnalysisWidget::endReadingOnWorker, started));
}

void ProfileAnalysisWidget::startCutOffChange(ProfileTrace *trace)
{
    // The chain of the new cut-off is built here, where the settings live; the copy
    // takes it over and the worker runs it.
    trace->clearPostProcessors();
    // Built on the GUI thread from the current settings; the clone below carries the new chain to
    // the worker.
    trace->initPostProcessors();
    AbstractTrace *owner = trace->type == ADDITIONAL_TRACE && trace->mainTrace ? trace->mainTrace : trace;
    ReadingEndJob job;
    job.traceId = trace->id;
    // Marked as a recording so the worker rewrites the owner's file with the new cut-off.
    job.recording = true;
    job.cutOffChange = true;
    job.family.reset(owner->clone());
    job.savePath = owner->filePath();
    // Only the changed trace is recalculated, which gives both its processed and its converted
    // data.
    job.recalculateIds << trace->id;
    job.paramNames = TraceParamsCalculator::enabledParamNames();
    // Drawn at the present baseline; applyReadingEnd redraws every curve if the new
    // working table moves it.
    if (TraceGraphsHolder *holder = graphHolders.value(trace->id)) {
        TraceGraphsHolder::CurveInput input = holder->curveInput(holder->rLineEnabled, holder->rFitEnabled);
        // Emptied so the worker fills it from the recalculated copy rather than from the old data.
        input.table.clear();
        job.curves.insert(trace->id, input);
    }
    startReadingEndJob(job);
}

QThreadPool *ProfileAnalysisWidget::readingEndPool()
{
    // A function-local static pool, created on first use and shared by every window.
    static QThreadPool pool;
    return &pool;
}

void ProfileAnalysisWidget::onReadingEndDone()
{
    // Runs on the GUI thread once the watcher's future finishes; a null result does nothing.
    const std::shared_ptr<ReadingEndResult> result = readingEndWatcher.result();
    if (!result)
        return;
    // Taken out of the future's store: the copies go once it is applied.
    ReadingEndResult taken = std::move(*result);
    *result = ReadingEndResult();
    applyReadingEnd(taken);
}

std::shared_ptr<ProfileAnalysisWidget::ReadingEndResult> ProfileAnalysisWidget::endReadingOnWorker(ReadingEndJob job)
{
    // Runs on the worker with only the job's copies: it saves, recalculates, post-processes,
    // computes parameters and curves, checks the cancel flag before each trace and curve step, and
    // returns whatever is done so far.
    ScopedTimer timer(QStringLiteral("Конец чтения трассы на рабочем потоке (сохранение, параметры, кривые)"));
    auto result = std::make_shared<ReadingEndResult>();
    ReadingEndResult &r = *result;
    r.traceId = job.traceId;
    r.recording = job.recording;
    r.savePath = job.savePath;
    // The copies travel back in the result so applyReadingEnd can move their caches into the
    // originals.
    r.family = job.family;
    r.cutOffChange = job.cutOffChange;
    AbstractTrace *family = job.family.get();
    // First, so that a window closed meanwhile still leaves the recording on disk.
    if (!job.savePath.isEmpty())
        r.saved = TraceSaver().save(LOCAL_FORMAT, job.savePath, family);

    // The family by id, in the order the list recalculates it.
    QMap<int, AbstractTrace *> members;
    members.insert(family->id, family);
    // profile is non-null only for profile types, so the casts to ProfileTrace below hold for the
    // copy and its additional traces.
    auto *profile = isProfileType(family->type) ? static_cast<ProfileTrace *>(family) : nullptr;
    if (profile) {
        for (ProfileTrace *additional : qAsConst(profile->additionalTraces))
            members.insert(additional->id, additional);
    }
    // Recalculated members give both processed and converted data; post-processed members give
    // only processed data.
    for (int id : qAsConst(job.recalculateIds)) {
        if (*job.cancelled)
            return result;
        if (AbstractTrace *member = members.value(id)) {
            member->recalculate();
            r.processed.insert(id, member->dataSnapshot());
            r.converted.insert(id, member->convertedDataSnapshot());
        }
    }
    for (int id : qAsConst(job.processIds)) {
        if (*job.cancelled)
            return result;
        if (AbstractTrace *member = members.value(id)) {
            member->applyPostProcessing();
            r.processed.insert(id, member->dataSnapshot());
        }
    }
    if (profile && !job.paramNames.isEmpty()) {
        // As fresh as the list's recalculation: every profile built anew.
        for (AbstractTrace *member : qAsConst(members))
            static_cast<ProfileTrace *>(member)->clearProfileCache();
        // One calculator for all members; a cancel between members leaves paramsDone false.
        TraceParamsCalculator calculator;
        for (AbstractTrace *member : qAsConst(members)) {
            if (*job.cancelled)
                return result;
            calculator.calculateAllParams(static_cast<ProfileTrace *>(member), job.paramNames);
        }
        // Set only when every member got through, so a cancelled run applies no parameters.
        r.paramsDone = true;
    }
    for (auto it = job.curves.begin(); it != job.curves.end(); ++it) {
        if (*job.cancelled)
            return result;
        TraceGraphsHolder::CurveInput input = it.value();
        // An empty table is filled from the member's processed data, as with the additional traces
        // queued without one.
        if (input.table.isEmpty() && members.contains(it.key()))
            input.table = members.value(it.key())->dataSnapshot();
        input.makePoints = true;
        // r.downer keeps the baseline of the last curve computed; applyReadingEnd compares it with
        // the settings after a cut-off change.
        r.downer = input.downer;
        r.curves.insert(it.key(), TraceGraphsHolder::computeCurve(input));
    }
    return result;
}

void ProfileAnalysisWidget::applyReadingEnd(ReadingEndResult &r)
{
    ScopedTimer timer(QStringLiteral("ProfileAnalysisWidget::applyReadingEnd (результаты конца чтения)"));
    TraceList *list = ui->traceList;
    // Looked up by id, since the trace may have been deleted while the worker ran.
    AbstractTrace *trace = list->traces.value(r.traceId);
    // A failed save is reported even when the trace has gone meanwhile.
    if (r.recording && !r.saved) {
        setKeyReceiverBlocked(true);
        QMessageBox::warning(this, QStringLiteral("Ошибка сохранения трассы"),
                             QStringLiteral("Не удалось записать файл трассы:\n%1")
                                 .arg(QDir::toNativeSeparators(r.savePath)));
        setKeyReceiverBlocked(false);
    }
    if (!trace || !r.family) {
        // Gone meanwhile: only the window's state ends.
        discardEmptyTrace(nullptr);
        return;
    }

    const bool points = ui->actionPTS->isChecked();
    auto *profile = isProfileType(trace->type) ? static_cast<ProfileTrace *>(trace) : nullptr;
    // A cut-off change copies the recalculated data into the live trace, drops its profile cache
    // and recomputes the baseline.
    if (r.cutOffChange) {
        if (r.processed.contains(trace->id)) {
            *trace->data = r.processed.value(trace->id);
            *trace->convertedData = r.converted.value(trace->id);
        }
        if (profile)
            profile->clearProfileCache();
        updateDownerPoint();
    }
    // Additional traces without a holder yet get one, their processed data, their curve and a list
    // row.
    if (profile && !r.cutOffChange && (trace->type == PROFILE || trace->type == PROFILE_MINI)) {
        for (ProfileTrace *additional : qAsConst(profile->additionalTraces)) {
            // Traces already holding a holder are left alone, so an end applied twice adds no
            // second row.
            if (graphHolders.contains(additional->id))
                continue;
            if (r.processed.contains(additional->id))
                *additional->data = r.processed.value(additional->id);
            else
                additional->applyPostProcessing();
            auto *holder = newHolder(additional);
            graphHolders.insert(additional->id, holder);
            holder->setUnit(axisUnitName(), false);
            if (r.curves.contains(additional->id))
                holder->applyCurve(r.curves.value(additional->id));
            else
                holder->rebuildData(ui->actionRLine->isChecked(), ui->actionRFit->isChecked());
            holder->setPointsMode(points);
            list->addAdditionalTrace(additional, true);
            // New additional rows start hidden.
            holder->setVisible(false);
        }
    }
    if (profile && r.paramsDone) {
        // The copies' values and the profiles they were computed on, where the trace
        // still holds what was copied.
        auto *copy = static_cast<ProfileTrace *>(r.family.get());
        QHash<int, ProfileTrace *> copies;
        copies.insert(copy->id, copy);
        for (ProfileTrace *additional : qAsConst(copy->additionalTraces))
            copies.insert(additional->id, additional);
        // Each copy's parameters and profile caches move to the original only where
        // sameProfileInputs shows it still holds the data and filters the copy was built from; a
        // trace changed meanwhile keeps its own.
        for (auto it = copies.cbegin(); it != copies.cend(); ++it) {
            auto *original = dynamic_cast<ProfileTrace *>(list->traces.value(it.key()));
            ProfileTrace *computed = it.value();
            if (!original || !sameProfileInputs(original, computed))
                continue;
            original->paramValues = computed->paramValues;
            original->roughnessCache = std::move(computed->roughnessCache);
            original->wavinessCache = std::move(computed->wavinessCache);
            original->primaryCache = std::move(computed->primaryCache);
            list->paramsChanged(original);
        }
    }
    // If the new data moved the baseline every holder is rebuilt; otherwise only this trace's
    // curve is replaced.
    if (r.cutOffChange && Settings::instance().downer_point_y != r.downer) {
        // The new working table moved the baseline: every curve follows it.
        rebuildHolders();
    } else if (TraceGraphsHolder *holder = graphHolders.value(trace->id)) {
        if (r.curves.contains(trace->id))
            holder->applyCurve(r.curves.value(trace->id));
        else
            holder->rebuildData(ui->actionRLine->isChecked(), ui->actionRFit->isChecked());
        if (!r.cutOffChange)
            holder->setPointsMode(points);
    }
    finishReading(trace, r.recording, r.cutOffChange);
}

void ProfileAnalysisWidget::finishReading(AbstractTrace *trace, bool recording, bool cutOffChosen)
{
    TraceList *list = ui->traceList;
    auto *profile = isProfileType(trace->type) ? static_cast<ProfileTrace *>(trace) : nullptr;
    // The reading state ends here and is set again if a cut-off change keeps the window locked.
    reading = false;
    list->loadingTrace = nullptr;
    // cutOffChosen ends the chain: a cut-off job's end comes back here with true and is not
    // checked again, and only recordings are checked at all.
    if (recording && profile && !cutOffChosen && chooseCutOffByStandard(profile)) {
        // Rebuilt on a worker; the window stays locked, the trace left alone, until then.
        reading = true;
        list->loadingTrace = trace;
        startCutOffChange(profile);
        return;
    }
    // After a cut-off change the trace is selected before the tools unlock, and again below.
    if (cutOffChosen)
        list->selectTrace(trace->id);
    // The full reset fits the axes to every visible curve, now that no live path is running.
    resetScale();
    enableToolActions();
    setFilterWidgetsEnabled(true);
    deviceControl->onTraceFinished();
    emit unlockButtons();
    list->selectTrace(trace->id);
    // In sensor-test mode a finished profile is also entered as a test measurement.
    if (Settings::instance().test_sensor_mode && profile)
        list->addTestSensorMeasurement(profile);
    // Once a reading has ended, an additional trace may be recorded.
    deviceControl->setEnableAdditionalTraceButton(true);
}

void ProfileAnalysisWidget::discardEmptyTrace(AbstractTrace *trace)
{
    TraceList *list = ui->traceList;
    // Drops a trace that produced no data; with null it only ends the reading state. A listed
    // trace goes through the list, one never listed is deleted here with its holder.
    if (trace) {
        liveDrawn.remove(trace->id);
        list->loadingTrace = nullptr;
        if (list->traces.contains(trace->id)) {
            list->removeTrace(trace, false);
        } else {
            // Never listed: nobody else owns it.
            delete graphHolders.take(trace->id);
            delete trace;
        }
    }
    reading = false;
    list->loadingTrace = nullptr;
    deviceControl->onTraceFinished();
    // The additional-trace button is enabled only while the list still holds a trace.
    deviceControl->setEnableAdditionalTraceButton(!list->traces.isEmpty());
    enableToolActions();
    setFilterWidgetsEnabled(true);
    emit unlockButtons();
}

void ProfileAnalysisWidget::readingAbandoned(AbstractTrace *trace)
{
    discardEmptyTrace(trace);
}

void ProfileAnalysisWidget::dataReset()
{
    // The provider starts its trace over: the curve and data are cleared and drawing restarts from
    // zero.
    auto *provider = qobject_cast<DataProvider *>(sender());
    if (!provider || !provider->trace())
        return;
    AbstractTrace *trace = provider->trace();
    if (TraceGraphsHolder *holder = graphHolders.value(trace->id))
        holder->clearCurve();
    trace->clearData();
    liveDrawn.insert(trace->id, 0);
}

void ProfileAnalysisWidget::dataReadError(QString error)
{
    // Only the reading flag ends here; the tools and the list's loading trace are left as they
    // are.
    reading = false;
    setKeyReceiverBlocked(true);
    // The box runs with the key receiver blocked, like every other box in this window.
    QMessageBox::warning(this, QStringLiteral("Error"), error, QMessageBox::Ok);
    setKeyReceiverBlocked(false);
}

void ProfileAnalysisWidget::onTraceDeleted(int trace_id)
{
    delete graphHolders.take(trace_id);
    liveDrawn.remove(trace_id);
    // The baseline may rise when the lowest trace goes, so it is recomputed and every holder
    // rebuilt.
    updateDownerPoint();
    rebuildHolders();
    // The replot recomputes the parameter plots.
    resetScale();
    if (ui->traceList->traces.isEmpty())
        deviceControl->setEnableAdditionalTraceButton(false);
}

void ProfileAnalysisWidget::addTrace(AbstractTrace *trace)
{
    // Adds a finished trace: a holder, a main row, a baseline that includes it, its curves with
    // the tool bar's flags and, for a profile, its parameters.
    if (!trace)
        return;
    auto *holder = newHolder(trace);
    graphHolders.insert(trace->id, holder);
    holder->setUnit(axisUnitName(), false);
    ui->traceList->addMainTrace(trace);
    // The baseline is updated before the curves are built, so they are drawn from a baseline that
    // includes this trace.
    updateDownerPoint();
    calculateAllGraphs(holder, ui->actionPTS->isChecked(), ui->actionRLine->isChecked(), ui->actionRFit->isChecked());
    if (isProfileType(trace->type))
        ui->traceList->paramsCalculator.calculateAllParams(static_cast<ProfileTrace *>(trace));
    resetScale();
}

void ProfileAnalysisWidget::addTraceFromData(TData data)
{
    // Needs x and z columns of equal length; anything else is ignored.
    if (data.size() < 2 || data[0].size() != data[1].size())
        return;
    const int n = data[0].size();
    AbstractTrace *trace = createTrace(CONTOUR);
    // A third column of n zeros, so the contour's heights are the z column as given.
    trace->setRawData({data[0], data[1], QVector<double>(n, 0)});
    {
        // The joined table is taken as it is: no conversion, no post-processing.
        trace->clearPostProcessors();
        trace->clearConversionProcessors();
        trace->recalculate();
        // The chain is set up again after the recalculation, so later filter changes rebuild this
        // trace like any other.
        trace->initPostProcessors();
    }
    auto *holder = newHolder(trace);
    graphHolders.insert(trace->id, holder);
    holder->setUnit(axisUnitName(), false);
    ui->traceList->addMainTrace(trace);
    updateDownerPoint();
    calculateAllGraphs(holder, ui->actionPTS->isChecked(), ui->actionRLine->isChecked(), ui->actionRFit->isChecked());
    resetScale();
}

// ---- Filters, cut-off, parameter plots ----

void ProfileAnalysisWidget::acceptFilters()
{
    ScopedTimer timer(QStringLiteral("ProfileAnalysisWidget::acceptFilters (применение фильтров + перерисовка)"));
    // Every trace but the live one gets a new post-processor chain from the current settings and
    // is recalculated; the baseline, curves and axes then follow.
    AbstractTrace *busy = traceBeingRead();
    for (TraceGraphsHolder *holder : qAsConst(graphHolders)) {
        AbstractTrace *trace = holder->trace;
        if (trace == busy)
            continue;
        trace->clearPostProcessors();
        trace->initPostProcessors();
        trace->recalculate();
    }
    updateDownerPoint();
    rebuildHolders();
    resetScale();
}

void ProfileAnalysisWidget::calculateAllGraphs(TraceGraphsHolder *holder, bool showPoints, bool rLine, bool rFit)
{
    ScopedTimer timer(QStringLiteral("ProfileAnalysisWidget::calculateAllGraphs"));
    // The curves are rebuilt before points mode is applied to them.
    holder->rebuildData(rLine, rFit);
    holder->setPointsMode(showPoints);
}

void ProfileAnalysisWidget::recalcParamPlots()
{
    // Skipped while reading, since every batch's replot would otherwise recompute the side plots.
    if (reading)
        return;
    ScopedTimer timer(QStringLiteral("ProfileAnalysisWidget::recalcParamPlots (гистограмма/RMR + replot)"));
    const bool points = ui->actionPTS->isChecked();
    const bool rLine = ui->actionRLine->isChecked();
    const bool rFit = ui->actionRFit->isChecked();
    AbstractTrace *busy = traceBeingRead();
    for (TraceGraphsHolder *holder : qAsConst(graphHolders)) {
        if (holder->trace == busy)
            continue;
        // A replot that only restyles (a selection) keeps the plots' data; a long curve
        // is counted on a worker and drawn by paramPlotsDrawn.
        if (holder->mainCurve->visible())
            holder->requestParamPlots();
        // Every change of a trace's data rebuilds its curve where it happens; here only
        // the flags of the tool bar can still differ from what a curve shows.
        if (holder->rLineEnabled != rLine || holder->rFitEnabled != rFit)
            holder->rebuildData(rLine, rFit);
        holder->setPointsMode(points);
    }
    // The percent axes are refitted before the side plots are redrawn.
    plotHist->xAxis->rescale(true);
    plotHist->replot();
    plotRMR->xAxis->rescale(true);
    plotRMR->replot();
}

// Several holders' workers may finish in one go, so their redraws are queued and merged.
void ProfileAnalysisWidget::paramPlotsDrawn()
{
    // Several holders' workers may end in one go: the plots are drawn once after them.
    plotHist->xAxis->rescale(true);
    plotHist->replot(QCustomPlot::rpQueuedReplot);
    plotRMR->xAxis->rescale(true);
    plotRMR->replot(QCustomPlot::rpQueuedReplot);
}

void ProfileAnalysisWidget::onMaterialRatioClick(QMouseEvent *event)
{
    // A left click on the material-ratio plot marks the level on the curve under the cursor and
    // sets it on every profile trace before recomputing the visible parameters.
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint pos = event->pos();
    const double x = plotRMR->xAxis->pixelToCoord(pos.x());
    const double y = plotRMR->yAxis->pixelToCoord(pos.y());
    if (QCPAbstractPlottable *plottable = plotRMR->plottableAt(pos, true)) {
        // The holder is read from the plottable's gholder property; a plottable without it is
        // skipped.
        if (auto *holder = plottable->property("gholder").value<TraceGraphsHolder *>()) {
            holder->showLevelAt(x, y);
            requestReplot();
        }
    }
    double level = y;
    // Converted to micrometres: 0.002 mm gives 2 and 500 nm gives 0.5.
    switch (Settings::instance().axis_unit) {
    case 0:
        level = y * 1000;
        break;
    case 2:
        level = y * 0.001;
        break;
    default:
        break;
    }
    // The level is set on every profile trace even when the click hit no curve.
    for (AbstractTrace *trace : traces()) {
        if (isProfileType(trace->type))
            static_cast<ProfileTrace *>(trace)->level = level;
    }
    ui->traceList->recalculateVisibleParams();
}

void ProfileAnalysisWidget::settingsChanged()
{
    // Pushes the new settings to the panels, list and plots, redraws pens and labels, and takes
    // the key map again.
    const Settings &settings = Settings::instance();
    deviceControl->applyPressingPower(settings.needle_pressing, settings.power_pressing);
    fastSettings->reloadFromSettings();
    ui->traceList->onSettingsChanged();
    static_cast<Plot *>(plotMain)->setOpenGl(settings.openGL,
                                               int(openGlSamples.value(settings.sampling_index_spin_box)));
    for (TraceGraphsHolder *holder : qAsConst(graphHolders))
        holder->updatePens();
    updateAxisLabels();
    keyReceiver = deviceControl->setupKeyMap();
    Settings &writable = Settings::instance();
    // A one-shot request: it is cleared and saved before the upload, so it does not repeat.
    if (writable.upload_device_settings) {
        writable.upload_device_settings = false;
        writable.save();
        deviceControl->device.uploadDeviceSettings();
    }
}

bool ProfileAnalysisWidget::askFilterChange(int cutOff)
{
    // Asks whether to switch to the given cut-off, shown in millimetres with three decimals (2500
    // as 2.500); with the remember box checked the answer is stored and later checks stop asking.
    setKeyReceiverBlocked(true);
    QMessageBox box(this);
    box.setWindowTitle(QStringLiteral("Изменение фильтра"));
    box.setText(QStringLiteral("Согласно текущему стандарту выбранный фильтр не соответствует измерению. "
                               "Сменить фильтр на %1 мм?")
                    .arg(QString::number(cutOff / 1000.0, 'f', 3)));
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    box.setDefaultButton(QMessageBox::Yes);
    box.button(QMessageBox::Yes)->setText(QStringLiteral("Да"));
    box.button(QMessageBox::No)->setText(QStringLiteral("Нет"));
    box.setIcon(QMessageBox::NoIcon);
    auto *remember = new QCheckBox(QStringLiteral("Запомнить выбор"), &box);
    box.setCheckBox(remember);
    const int answer = box.exec();
    setKeyReceiverBlocked(false);
    const bool yes = answer == QMessageBox::Yes;
    if (remember->isChecked()) {
        Settings &settings = Settings::instance();
        settings.preferences.is_ask_before_change_filter = false;
        settings.preferences.is_accept_filter = yes;
        settings.save();
    }
    return yes;
}

void ProfileAnalysisWidget::selectCutOffByStandard(ProfileTrace *trace)
{
    // Chooses and, on a change, applies at once on this thread, whereas finishReading applies on
    // the worker.
    if (chooseCutOffByStandard(trace))
        applyNewCutOff(trace);
}

bool ProfileAnalysisWidget::chooseCutOffByStandard(ProfileTrace *trace)
{
    // Repeats: computes Ra, asks the standard for a cut-off and switches if permitted; it stops
    // when Ra is unreadable or zero, permission is refused, or the recommendation was tried
    // already. Returns whether anything changed.
    if (!trace || !isProfileType(trace->type))
        return false;
    Settings &settings = Settings::instance();
    const double length = trace->traceLength();
    // Starts from the panel's cut-off, not from the trace's own filter.
    int current = currentCutoff();
    QList<int> tried;
    bool changed = false;
    for (;;) {
        tried << current;
        QString text = TraceParamsCalculator().calculateParam(trace, QStringLiteral("Ra"));
        // The parameter text carries a unit suffix, removed before parsing.
        text.remove(QStringLiteral(" мкм"));
        bool ok = false;
        const double ra = text.toDouble(&ok);
        if (!ok || ra == 0)
            break;
        int rec = Algos::cutoffByRa(ra, settings.preferences.standartisation_value);
        QList<int> admissible;
        // Admissible cut-offs are at most 2.5 times the trace length: a length of 1000 admits
        // cut-offs up to 2500.
        for (double c : filterCutoffs) {
            if (5 * length >= 2 * int(c))
                admissible << int(c);
        }
        // A recommendation that is not admissible becomes the admissible one nearest to it, the
        // first on a tie; with none admissible the current one stays, is found tried and ends the
        // loop.
        if (!admissible.contains(rec)) {
            if (admissible.isEmpty()) {
                rec = current;
            } else {
                int best = admissible.first();
                for (int c : qAsConst(admissible)) {
                    if (std::abs(c - rec) < std::abs(best - rec))
                        best = c;
                }
                rec = best;
            }
        }
        if (tried.contains(rec))
            break;
        // Asks only when the settings say so; otherwise the remembered answer decides.
        const bool permitted = settings.preferences.is_ask_before_change_filter ? askFilterChange(rec)
                                                                                 : settings.preferences.is_accept_filter;
        if (!permitted)
            break;
        setKeyReceiverBlocked(false);
        const int index = cutoffIndex(rec);
        if (index < 0)
            break;
        deviceControl->setFilterIndex(index);
        // The trace and the panel take the new cut-off, and the next turn starts from it.
        trace->filter = filterCutoffs[index];
        current = rec;
        changed = true;
    }
    return changed;
}

void ProfileAnalysisWidget::applyNewCutOff(ProfileTrace *trace)
{
    // The chain filters with the cut-off it was built with, the parameters were computed
    // with it and the file says it: all three follow the new one.
    trace->clearPostProcessors();
    trace->initPostProcessors();
    trace->recalculate();
    trace->clearProfileCache();
    updateDownerPoint();
    rebuildHolders();
    TraceList *list = ui->traceList;
    // Only the trace's family used the old cut-off.
    list->recalculateTraceParams(trace);
    list->selectTrace(trace->id);
    // An additional trace is written inside its main trace's file.
    AbstractTrace *owner = trace->type == ADDITIONAL_TRACE && trace->mainTrace ? trace->mainTrace : trace;
    saveTraceFile(LOCAL_FORMAT, owner->filePath(), owner);
}

// ---- Saving and reports ----

bool ProfileAnalysisWidget::saveTraceFile(DataSaveFormat format, const QString &path, AbstractTrace *trace)
{
    // Returns whether writing succeeded; on failure it warns with the path in native form.
    if (TraceSaver().save(format, path, trace))
        return true;
    setKeyReceiverBlocked(true);
    QMessageBox::warning(this, QStringLiteral("Ошибка сохранения трассы"),
                         QStringLiteral("Не удалось записать файл трассы:\n%1").arg(QDir::toNativeSeparators(path)));
    setKeyReceiverBlocked(false);
    return false;
}

void ProfileAnalysisWidget::saveData(DataSaveFormat format)
{
    // Asks a file name for each listed trace and saves it; in the local format additional traces
    // are skipped, being written with their main trace.
    if (graphHolders.isEmpty()) {
        QMessageBox::warning(this, QStringLiteral("Ошибка сохранения трассы"),
                             QStringLiteral("Нет трассы для сохранения, для начала откройте или измерьте трассу"),
                             QMessageBox::Ok);
        return;
    }
    Settings &settings = Settings::instance();
    TraceList *list = ui->traceList;
    for (AbstractTrace *trace : traces()) {
        if (format == LOCAL_FORMAT && trace->type == ADDITIONAL_TRACE)
            continue;
        // A reading still fills it (or, recording an additional trace, its file).
        if (list->isInUse(trace))
            continue;
        const QString path = QFileDialog::getSaveFileName(this, trace->name(),
                                                          settings.preferences.save_trace_folder + timeStampedName(),
                                                          QStringLiteral("Text files (*.txt);"));
        // A cancelled dialog skips only this trace; the others are still asked.
        if (path.isEmpty())
            continue;
        // The chosen folder becomes the default for the next dialog.
        settings.preferences.save_trace_folder = folderOf(path);
        settings.save();
        // A file that could not be written is no new home of the trace.
        if (saveTraceFile(format, path, trace))
            trace->setFilePath(path);
    }
}

QString ProfileAnalysisWidget::formatCreationDate(const AbstractTrace *trace) const
{
    // Local time, day first.
    return trace->creationDate.toLocalTime().toString(QStringLiteral("dd-MM-yyyy HH:mm:ss"));
}

QMap<QString, QString> ProfileAnalysisWidget::reportData(ProfileTrace *trace)
{
    QMap<QString, QString> data;
    // Builds a profile report's key-value pairs: factory and detail names, one trace[k] group per
    // family member (0 for the main trace), the count, and the enabled parameters with units. An
    // additional trace reports its main trace; anything else but a main profile gives an empty
    // map.
    if (trace && trace->type == ADDITIONAL_TRACE && trace->mainTrace)
        trace = trace->mainTrace;
    if (!trace || trace->type != PROFILE)
        return data;
    const Settings &settings = Settings::instance();
    data.insert(QStringLiteral("factory_name"), settings.factory_name);
    data.insert(QStringLiteral("detail_name"), settings.default_trace_file_name);

    const auto describe = [&](int k, ProfileTrace *t) {
        const QString prefix = QStringLiteral("trace[%1].").arg(k);
        const TData raw = t->rawDataSnapshot();
        // Length is the last x minus the first, or zero for an empty table.
        const double length = raw.isEmpty() || raw[0].isEmpty() ? 0 : raw[0].last() - raw[0].first();
        data.insert(prefix + QStringLiteral("controller_name"), t->controllerName);
        // The cut-off the listed values were computed with, not the panel's current one.
        data.insert(prefix + QStringLiteral("filter"), millimetres(t->filter));
        data.insert(prefix + QStringLiteral("trace_length"), millimetres(length));
        data.insert(prefix + QStringLiteral("speed"), QString::number(t->speed, 'g', 6) + QStringLiteral(" мм/с"));
        data.insert(prefix + QStringLiteral("creation_date"), formatCreationDate(t));
    };
    describe(0, trace);
    for (int k = 0; k < trace->additionalTraces.size(); ++k)
        describe(k + 1, trace->additionalTraces[k]);
    data.insert(QStringLiteral("trace_count"), QString::number(1 + trace->additionalTraces.size()));

    // Parameters are computed only when the trace has none yet.
    if (trace->paramValues.isEmpty())
        ui->traceList->paramsCalculator.calculateAllParams(trace);
    const int count = settings.preferences.enabled_params_count;
    data.insert(QStringLiteral("param_count"), QString::number(count));
    for (int i = 0; i < count; ++i) {
        // A missing parameter name defaults to Ra.
        const QString name = settings.preferences.enabled_params.value(i, QStringLiteral("Ra"));
        data.insert(QStringLiteral("param[%1].name").arg(i), name);
        data.insert(QStringLiteral("param[%1].value").arg(i),
                    trace->paramValues.value(name) + QLatin1Char(' ') + paramsTable.value(name).unit);
    }
    return data;
}

QVector<QPixmap> ProfileAnalysisWidget::reportImages(AbstractTrace *trace)
{
    QHash<AbstractTrace *, bool> wasVisible;
    // Renders the main plot showing only the trace and those of its additional traces that were
    // visible, then restores every holder's visibility; a null trace gives an empty list.
    for (TraceGraphsHolder *holder : qAsConst(graphHolders)) {
        wasVisible.insert(holder->trace, holder->mainCurve->visible());
        holder->setVisible(false);
    }
    QVector<QPixmap> images;
    if (trace) {
        if (TraceGraphsHolder *holder = graphHolders.value(trace->id))
            holder->setVisible(true);
        if (trace->type == PROFILE || trace->type == PROFILE_MINI) {
            for (ProfileTrace *additional : qAsConst(static_cast<ProfileTrace *>(trace)->additionalTraces)) {
                TraceGraphsHolder *holder = graphHolders.value(additional->id);
                if (holder && wasVisible.value(additional))
                    holder->setVisible(true);
            }
        }
        // Width and height of 0 render at the plot's current size, at scale 1.
        images << plotMain->toPixmap(0, 0, 1.0);
    }
    for (TraceGraphsHolder *holder : qAsConst(graphHolders))
        holder->setVisible(wasVisible.value(holder->trace, true));
    return images;
}

void ProfileAnalysisWidget::printReport(QWidget *parent, FileType fileType)
{
    TraceList *list = ui->traceList;
    // Writes one report per visible trace, asking a path each time; an additional trace whose main
    // trace is visible is left to that main trace's report. A cancelled dialog or a failed report
    // ends the whole command.
    if (list->traces.isEmpty()) {
        QMessageBox::warning(parent, QStringLiteral("Ошибка печати отчёта"),
                             QStringLiteral("Нет трасс для сохранения отчёта"));
        return;
    }
    Settings &settings = Settings::instance();
    bool skippedUnread = false;
    for (AbstractTrace *t : traces()) {
        TraceGraphsHolder *holder = graphHolders.value(t->id);
        if (t->type == ADDITIONAL_TRACE) {
            ProfileTrace *main = static_cast<ProfileTrace *>(t)->mainTrace;
            TraceGraphsHolder *mainHolder = main ? graphHolders.value(main->id) : nullptr;
            if (mainHolder && mainHolder->mainCurve->visible())
                continue;
        }
        if (!holder || !holder->mainCurve->visible())
            continue;
        // Half a trace is no report.
        if (list->isInUse(t)) {
            skippedUnread = true;
            continue;
        }
        QString filter;
        QString extension;
        switch (fileType) {
        case HTML:
            filter = QStringLiteral("HTML (*.html)");
            extension = QStringLiteral(".html");
            break;
        case DOCX:
            filter = QStringLiteral("Word (*.docx)");
            extension = QStringLiteral(".docx");
            break;
        default:
            filter = QStringLiteral("PDF (*.pdf)");
            extension = QStringLiteral(".pdf");
            break;
        }
        const bool sensorTest = settings.test_sensor_mode;
        // In sensor-test mode the file is named by the sensor number, which advances after each
        // report written.
        const QString name = sensorTest ? QStringLiteral("№") + QString::number(list->sensorNumber()) : timeStampedName();
        QString path = QFileDialog::getSaveFileName(parent, QStringLiteral("Сохранить отчет"),
                                                    settings.preferences.save_report_folder + name, filter);
        if (path.isEmpty())
            return;
        settings.preferences.save_report_folder = folderOf(path);
        settings.save();
        // The extension is added when the dialog returns a name without it.
        if (!path.endsWith(extension))
            path += extension;

        // Sensor-test reports carry no images, so the plot is not re-rendered for them.
        const QVector<QPixmap> images = sensorTest ? QVector<QPixmap>() : reportImages(t);
        bool written = false;
        if (sensorTest)
            written = generateReport(list->testSensorReportData(), {}, path, SENSOR_TEST, fileType);
        else if (isProfileType(t->type))
            written = generateReport(reportData(static_cast<ProfileTrace *>(t)), images, path, PROFILE_TRACE, fileType);
        else
            written = generateReport({}, images, path, CONTOUR_TRACE, fileType);
        if (!written) {
            QMessageBox::warning(parent, QStringLiteral("Ошибка печати отчёта"),
                                 fileType == DOCX ? QStringLiteral("Не удалось создать Word-отчёт. Проверьте наличие "
                                                                   "папки doctemplates с шаблонами рядом с приложением.")
                                                  : QStringLiteral("Не удалось создать отчёт в выбранном формате."));
            return;
        }
        // The written report is opened with the system's default handler.
        QDesktopServices::openUrl(QUrl::fromLocalFile(path));
        if (sensorTest)
            list->nextSensorNumber();
    }
    // Said once the other reports are written, so that the command never ends without a word.
    if (skippedUnread)
        QMessageBox::warning(parent, QStringLiteral("Ошибка печати отчёта"),
                             QStringLiteral("Трасса ещё читается: отчёт по ней можно сохранить, когда чтение закончится."));
}
