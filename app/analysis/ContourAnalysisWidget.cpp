/*
 * Shows contour traces and the measurement tools used on them. The window clones the traces it is
 * given and draws each clone as an AdaptiveCurve. Heights are shifted so the lowest point is 0,
 * scaled to the display unit and turned by the held levelling angle about its centre. Tool groups
 * are actions that open one frame of buttons each. A button that becomes non-checkable marks the
 * active tool, and resetToolButtons clicks such buttons to end them. MeasurementsManager owns the
 * measurements, and itemsById links their ids to tree rows for updates, deletion and reports.
 * Calibration mode forces angles in degrees until the window is destroyed.
 */
#include "ContourAnalysisWidget.h"
#include "ui_ContourAnalysisWidget.h"

#include "AbstractTrace.h"
#include "AdaptiveCurve.h"
#include "AxisTicker.h"
#include "ComparePlaneDXF.h"
#include "Constants.h"
#include "Logger.h"
#include "Measurement.h"
#include "MeasurementTreeWidget.h"
#include "MeasurementsManager.h"
#include "MinZ.h"
#include "Plot.h"
#include "Reports.h"
#include "Settings.h"

#include <QDateTime>
#include <QDebug>
#include <QDesktopServices>
#include <QFileDialog>
#include <QGridLayout>
#include <QHash>
#include <QMessageBox>
#include <QMouseEvent>
#include <QScrollArea>
#include <QShortcut>
#include <QTabWidget>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <cmath>
#include <limits>

// Outside any namespace: the resource's initialiser is a global function.
static void initContourResources()
{
    Q_INIT_RESOURCE(contour);
}

namespace {

void logInfo(const QString &text)
{
    // Log text goes through the logger's std::string interface at INFO level.
    logger.log(INFO, text.toStdString());
}

// The order of the list is the order of the buttons on the R tab, four to a row.
const QStringList roughnessParameters{
    QStringLiteral("Ra"), QStringLiteral("Rz"), QStringLiteral("Rmax"), QStringLiteral("Rp"),
    QStringLiteral("Rv"), QStringLiteral("R3z"), QStringLiteral("Rz10"), QStringLiteral("Rc"),
    QStringLiteral("Rt"), QStringLiteral("Rq"), QStringLiteral("Rsk"), QStringLiteral("Rku"),
    QStringLiteral("RSm"), QStringLiteral("Rm"), QStringLiteral("RΔq(Δq)"),
    QStringLiteral("RΔa(Δa)"), QStringLiteral("S"), QStringLiteral("D"), QStringLiteral("L0"),
    QStringLiteral("l0"), QStringLiteral("λq"), QStringLiteral("λa"), QStringLiteral("Rk"),
    QStringLiteral("Rpk"), QStringLiteral("Rvk"), QStringLiteral("Mr1(tp1)"),
    QStringLiteral("Mr2(tp2)")};

// Names are the letter plus each suffix in order, e.g. 'W' gives "Wa", "Wmax", …, "WΔq", "WΔa";
// the Δ suffixes are UTF-8 in the source, hence fromUtf8.
QStringList familyParameters(QChar letter)
{
    QStringList names;
    for (const char *suffix : {"a", "max", "p", "v", "z", "c", "t", "q", "sk", "ku", "Sm", "Δq", "Δa"})
        names << QString(letter) + QString::fromUtf8(suffix);
    return names;
}

// Icon file stem for a parameter button; the table covers names with Greek letters or parentheses
// and the L0/l0 pair.
QString iconStem(const QString &name)
{
    static const QHash<QString, QString> stems{
        {QStringLiteral("RΔq(Δq)"), QStringLiteral("r_delta_q")},
        {QStringLiteral("RΔa(Δa)"), QStringLiteral("r_delta_a")},
        {QStringLiteral("WΔq"), QStringLiteral("w_delta_q")},
        {QStringLiteral("WΔa"), QStringLiteral("w_delta_a")},
        {QStringLiteral("PΔq"), QStringLiteral("p_delta_q")},
        {QStringLiteral("PΔa"), QStringLiteral("p_delta_a")},
        {QStringLiteral("λq"), QStringLiteral("lambda_q")},
        {QStringLiteral("λa"), QStringLiteral("lambda_a")},
        {QStringLiteral("ηp"), QStringLiteral("eta_p")},
        {QStringLiteral("Mr1(tp1)"), QStringLiteral("mr1")},
        {QStringLiteral("Mr2(tp2)"), QStringLiteral("mr2")},
        {QStringLiteral("L0"), QStringLiteral("l0_big")},
        {QStringLiteral("l0"), QStringLiteral("l0_small")}};
    // Other names are lower-cased, e.g. "Rz10" → "rz10", "RSm" → "rsm"; L0 and l0 would both give
    // "l0", which is why both are in the table.
    return stems.value(name, name.toLower());
}

// Marks parameter buttons so resetToolButtons can find them among frameR's children.
const QString parameterPrefix = QStringLiteral("pushButtonParameter_");

// A turn by angle (radians, counter-clockwise with y up) about c, in double precision:
// in nanometres a trace spans 10^8 units, beyond what single precision keeps. The sine
// and cosine are taken once for all the points of a trace.
class Turn
{
public:
    // A zero angle skips the trigonometry, so an unlevelled trace comes back bit for bit
    // unchanged.
    Turn(const QPointF &c, double angle)
        : mC(c)
        , mCos(std::cos(angle))
        , mSin(std::sin(angle))
        , mNone(angle == 0)
    {
    }
    QPointF operator()(const QPointF &p) const
    {
        if (mNone)
            return p;
        const double dx = p.x() - mC.x();
        const double dy = p.y() - mC.y();
        // Example: c = (0, 0), angle π/2 and p = (1, 0) give (≈0, 1): a quarter turn
        // counter-clockwise.
        return QPointF(mC.x() + dx * mCos - dy * mSin, mC.y() + dx * mSin + dy * mCos);
    }

private:
    QPointF mC;
    double mCos;
    double mSin;
    bool mNone;
};

QPointF turned(const QPointF &p, const QPointF &c, double angle)
{
    return Turn(c, angle)(p);
}

// Starts inverted so the first point sets each bound; with no points the bounds stay inverted.
struct Bounds
{
    double minKey = std::numeric_limits<double>::max();
    double maxKey = std::numeric_limits<double>::lowest();
    double minValue = std::numeric_limits<double>::max();
    double maxValue = std::numeric_limits<double>::lowest();
};

// Bounds over every curve the plot holds, not only the trace curves of this window.
Bounds curveBounds(Plot *plot)
{
    Bounds b;
    for (int i = 0; i < plot->curveCount(); ++i) {
        for (const QCPCurveData &d : *plot->curve(i)->data()) {
            b.minKey = std::min(b.minKey, d.key);
            b.maxKey = std::max(b.maxKey, d.key);
            b.minValue = std::min(b.minValue, d.value);
            b.maxValue = std::max(b.maxValue, d.value);
        }
    }
    return b;
}

} // namespace

// The parent argument is unused: AnalysisWidget makes a top-level window. The resources are
// registered before setupUi loads icons, and the degree setting is forced before createPlot.
ContourAnalysisWidget::ContourAnalysisWidget(QWidget *, bool calibrationMode, MeasurementFactory factory)
    : AnalysisWidget(QStringLiteral("КОНТУР"))
    , ui(new Ui_ContourAnalysisWidget)
    , calibrationMode(calibrationMode)
{
    initContourResources();
    Settings &settings = Settings::instance();
    ui->setupUi(this);
    // The filter drives middle-button panning and the fit after the first resize.
    ui->plot->installEventFilter(this);
    hideToolFrames();

    // The R frame gets a fixed place and a layout made here, holding a tab for each of the R, W
    // and P parameter families.
    ui->frameR->setGeometry(0, 230, 321, 290);
    auto *frameLayout = new QVBoxLayout(ui->frameR);
    frameLayout->setContentsMargins(2, 2, 2, 2);
    auto *tabs = new QTabWidget(ui->frameR);
    tabs->setDocumentMode(true);
    frameLayout->addWidget(tabs);
    QList<ParameterButtonEntry> parameterEntries;
    addParameterTab(tabs, QStringLiteral("R"), QStringLiteral("Параметры шероховатости"),
                    roughnessParameters, &parameterEntries);
    addParameterTab(tabs, QStringLiteral("W"), QStringLiteral("Параметры волнистости"),
                    familyParameters(QLatin1Char('W')), &parameterEntries);
    addParameterTab(tabs, QStringLiteral("P"), QStringLiteral("Параметры первичного профиля"),
                    familyParameters(QLatin1Char('P')), &parameterEntries);

    // The previous setting is kept and written back by the destructor.
    if (calibrationMode) {
        savedAnglesInDeg = settings.angles_in_deg;
        settings.angles_in_deg = true;
    }
    createPlot();

    // Each tool button reports its group action and measurement code; the parameter name is empty
    // for these tools.
    for (const ToolButtonEntry &entry : toolTable()) {
        connect(entry.button, &QPushButton::clicked, this, [this, entry](bool checked) {
            onToolButton(entry.button, entry.action, entry.code, QString(), checked);
        });
    }
    // All parameter buttons belong to the R group and pass their name as the parameter.
    for (const ParameterButtonEntry &entry : qAsConst(parameterEntries)) {
        connect(entry.button, &QPushButton::clicked, this, [this, entry](bool checked) {
            onToolButton(entry.button, ui->actionR, entry.code, entry.name, checked);
        });
    }

    // Made after the plot is set up; it draws its tools on ui->plot.
    measurementsManager = new MeasurementsManager(ui->plot, this, std::move(factory));

    // Announced for every drawing tool made or deleted; a refused file leaves its tool
    // without a drawing, and another tool's drawing may still be there.
    connect(measurementsManager, &MeasurementsManager::enableButton, this,
            &ContourAnalysisWidget::updateDrawingButton);
    connect(measurementsManager, &MeasurementsManager::measurementChanged, this,
            &ContourAnalysisWidget::updateMeasurementItem);
    // qOverload picks the Measurement* form of the overloaded signal; the id reaches
    // deleteMeasurement, which removes the row too.
    connect(measurementsManager, qOverload<Measurement *>(&MeasurementsManager::deleteMeasurement),
            this, [this](Measurement *m) { deleteMeasurement(m->id()); });
    // Two slots share this signal: this one, then processMeasurementSelection (connected below),
    // run in that order.
    connect(ui->measurementTree, &QTreeWidget::itemSelectionChanged, this,
            [this] { delButtonPress(ui->measurementTree); });
    connect(measurementsManager, &MeasurementsManager::statusText, this,
            [this](const QString &status) { ui->statusbar->showMessage(status, 0); });
    connect(measurementsManager, &MeasurementsManager::setNewAngleAndCenterRot, this,
            &ContourAnalysisWidget::onNewLevelling);

    // Off until a drawing is loaded, as updateDrawingButton decides.
    ui->pushButtonErrorPlane->setEnabled(false);
    ui->detailNameEdit->setText(settings.default_trace_file_name);
    ui->toolBar->setContextMenuPolicy(Qt::PreventContextMenu);

    connect(ui->measurementTree, &MeasurementTreeWidget::deleteMeasurement, this,
            &ContourAnalysisWidget::deleteMeasurement);
    connect(ui->measurementTree, &MeasurementTreeWidget::equidistant, this,
            &ContourAnalysisWidget::addMeasurement);
    connect(ui->measurementTree, &QTreeWidget::itemSelectionChanged, this,
            &ContourAnalysisWidget::processMeasurementSelection);

    // Each group action shows its frame when checked; onToolGroupToggled hides every other frame.
    const QList<QPair<QAction *, QFrame *>> groups{
        {ui->actionScale, ui->frameScale},
        {ui->actionLayFlat, ui->frameLayFlat},
        {ui->actionDistance, ui->frameDistance},
        {ui->actionAngle, ui->frameAngle},
        {ui->actionRadius, ui->frameRadius},
        {ui->actionErrors, ui->frameErrors},
        {ui->actionR, ui->frameR},
        {ui->actionCircumferenceAdditionalGeometry, ui->frameAddGeomCircumference},
        {ui->actionLineAdditionalGeometry, ui->frameAddGeomLine},
        {ui->actionDXF, ui->frameDXF}};
    for (const auto &group : groups) {
        QAction *action = group.first;
        QFrame *frame = group.second;
        connect(action, &QAction::toggled, this,
                [this, action, frame](bool checked) { onToolGroupToggled(action, frame, checked); });
    }

    // Sets the unit and the axis suffixes; with no traces yet there is nothing else to redraw.
    updateAxisUnits();
    if (calibrationMode)
        setupCalibrationMode();
    else
        ui->calibrationTools->hide();
}

ContourAnalysisWidget::~ContourAnalysisWidget()
{
    logInfo(QStringLiteral("Delete measurement #"));
    // Cleared so eventFilter, which checks ui, ignores events arriving during the rest of the
    // teardown.
    delete ui;
    ui = nullptr;
    // The tools go before the traces they were given.
    delete measurementsManager;
    measurementsManager = nullptr;
    // The clones from setTraces belong to this window.
    qDeleteAll(traces);
    traces.clear();
    // Restores and saves the angle setting overridden by the constructor.
    if (calibrationMode) {
        Settings &settings = Settings::instance();
        settings.angles_in_deg = savedAnglesInDeg;
        settings.save();
    }
}

// Built anew from ui at each call: group action, button and measurement code per drawing tool.
QList<ContourAnalysisWidget::ToolButtonEntry> ContourAnalysisWidget::toolTable() const
{
    using E = E_MEASUREMENTS;
    const Ui_ContourAnalysisWidget &u = *ui;
    return {
        {u.actionLayFlat, u.pushButtonlayFlat, E::LAY_FLAT_BY_ONE},
        {u.actionLayFlat, u.pushButtonLayFlatByTwo, E::LAY_FLAT_BY_TWO},
        {u.actionDistance, u.pushButtonHorizontalDistance, E::HORIZONTAL_DISTANCE},
        {u.actionDistance, u.pushButtonVerticalDistance, E::VERTICAL_DISTANCE},
        {u.actionDistance, u.pushButtonMinMaxDistance, E::MAX_MIN_DISTANCE},
        {u.actionDistance, u.pushButtonDirectDistance, E::DIRECT_DISTANCE},
        {u.actionDistance, u.pushButtonMeanHeight, E::MEAN_HEIGHT},
        {u.actionAngle, u.pushButtonDirectAngle, E::REGULAR_ANGLE},
        {u.actionAngle, u.pushButtonHHorizonAngle, E::HORIZONTAL_ANGLE},
        {u.actionAngle, u.pushButtonVHorizonAngle, E::VERTICAL_ANGLE},
        {u.actionRadius, u.pushButtonRadius, E::REGULAR_RADIUS},
        {u.actionRadius, u.pushButtonMultiRadius, E::ARCS_RADIUS},
        {u.actionErrors, u.pushButtonRMSE, E::RMSE},
        {u.actionErrors, u.pushButtonRadiusError, E::RDE},
        {u.actionErrors, u.pushButtonRDESpecified, E::RDE_SPECIFIED},
        {u.actionErrors, u.pushButtonRadiusErrorFilter, E::RDE_FILTER},
        {u.actionErrors, u.pushButtonRadiusErrorByTwoSegment, E::RDE_BY_TWO_SEGMENT},
        {u.actionErrors, u.pushButtonRadiusErrorFilterMultipleSegments, E::RDE_FILTER_BY_TWO_SEGMENT},
        {u.actionErrors, u.pushButtonRadiusErrorWithRadianGraph, E::RDE_WITH_POLAR_GRAPH},
        {u.actionErrors, u.pushButtonDerivateFirst, E::DERIVATION_1},
        {u.actionErrors, u.pushButtonDerivateSecond, E::DERIVATION_2},
        {u.actionCircumferenceAdditionalGeometry, u.pushButtonCircumSelect, E::CIRCUMF_AG},
        {u.actionCircumferenceAdditionalGeometry, u.pushButtonAGCircumSpecified, E::CIRCUMF_AG_SPECIFIED},
        {u.actionLineAdditionalGeometry, u.pushButtonAddGeomHorizontalLine, E::CLICK_HORIZONTAL_LINE},
        {u.actionLineAdditionalGeometry, u.pushButtonAddGeomVerticalLine, E::CLICK_VERTICAL_LINE},
        {u.actionLineAdditionalGeometry, u.pushButtonAddGeomDoubleClickLine, E::CLICK_DOUBLE_LINE},
        {u.actionLineAdditionalGeometry, u.pushButtonAddGeomPerpendicular, E::CLICK_PERPENDICULAR_LINE},
        {u.actionLineAdditionalGeometry, u.pushButtonAddGeomPoint, E::CLICK_POINT},
        {u.actionLineAdditionalGeometry, u.pushButtonAddGeomMiddlePoint, E::MIDDLE_POINT},
        {u.actionLineAdditionalGeometry, u.pushButtonAddGeomAverageDiameter, E::AVERAGE_DIAMETER},
        {u.actionLineAdditionalGeometry, u.pushButtonFindMaxPoint, E::FIND_MAX_POINT},
        {u.actionLineAdditionalGeometry, u.pushButtonFindMinPoint, E::FIND_MIN_POINT},
        {u.actionLineAdditionalGeometry, u.pushButtonAddGeomText, E::TEXT_PLACEMENT},
        {u.actionDXF, u.pushButtonDXFPlane, E::COMPARE_PLANE_DXF},
        {u.actionDXF, u.pushButtonErrorPlane, E::ERROR_PLANE},
    };
}

// The grid is installed on content before the buttons are made, because createParameterButtons
// finds it through page->layout().
void ContourAnalysisWidget::addParameterTab(QTabWidget *tabs, const QString &title, const QString &tip,
                                            const QStringList &names,
                                            QList<ParameterButtonEntry> *entries)
{
    auto *page = new QScrollArea;
    page->setWidgetResizable(true);
    page->setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget;
    auto *grid = new QGridLayout(content);
    grid->setContentsMargins(4, 4, 4, 4);
    grid->setHorizontalSpacing(4);
    grid->setVerticalSpacing(4);
    *entries << createParameterButtons(content, names);
    // The scroll area takes content, and the tab widget takes the scroll area.
    page->setWidget(content);
    const int index = tabs->addTab(page, title);
    tabs->setTabToolTip(index, tip);
}

QList<ContourAnalysisWidget::ParameterButtonEntry>
ContourAnalysisWidget::createParameterButtons(QWidget *page, const QStringList &names)
{
    // Relies on the caller having set a QGridLayout as the page's layout.
    auto *grid = static_cast<QGridLayout *>(page->layout());
    QList<ParameterButtonEntry> entries;
    for (int i = 0; i < names.size(); ++i) {
        const QString &name = names[i];
        auto *button = new QPushButton(page);
        button->setObjectName(parameterPrefix + name);
        button->setCheckable(true);
        button->setFixedSize(68, 32);
        button->setToolTip(QStringLiteral("Расчёт %1 на выделенном участке").arg(name));
        button->setIcon(QIcon(QStringLiteral(":/icons/icons/%1.svg").arg(iconStem(name))));
        button->setIconSize(QSize(60, 20));
        // Four buttons to a row: index 5 goes to row 1, column 1.
        grid->addWidget(button, i / 4, i % 4);
        // Ra and Rz have tools of their own; every other name goes through PROFILE_PARAMETER with
        // its name.
        E_MEASUREMENTS code = E_MEASUREMENTS::PROFILE_PARAMETER;
        if (name == QLatin1String("Ra"))
            code = E_MEASUREMENTS::RA;
        else if (name == QLatin1String("Rz"))
            code = E_MEASUREMENTS::RZ;
        entries.append({button, name, code});
    }
    return entries;
}

// ---- Plot and traces -------------------------------------------------------------

void ContourAnalysisWidget::createPlot()
{
    Settings &settings = Settings::instance();
    // Wheel zoom only, until a navigation mode or a tool changes the interactions.
    ui->plot->setInteractions(QCP::iRangeZoom);
    ui->plot->setOpenGl(settings.openGL,
                        int(openGlSamples.value(settings.sampling_index_spin_box)));
    connect(ui->pushButtonPAN, &QPushButton::clicked, this, &ContourAnalysisWidget::onPanClicked);
    connect(ui->pushButtonResetScale, &QPushButton::clicked, this, [this] {
        logInfo(QStringLiteral("PushButtonResetScale was clicked"));
        // Fits only when there are traces; toggling actionScale closes the scale frame.
        if (!traces.isEmpty())
            autoScale();
        ui->actionScale->toggle();
    });
    connect(ui->pushButton1To1Scale, &QPushButton::clicked, this, [this] {
        logInfo(QStringLiteral("pushButton1To1Sacele was clicked"));
        scaleOneToOne();
        ui->actionScale->toggle();
    });
    connect(ui->pushButtonScaleX, &QPushButton::clicked, this, &ContourAnalysisWidget::onScaleXClicked);
    connect(ui->pushButtonScaleY, &QPushButton::clicked, this, &ContourAnalysisWidget::onScaleYClicked);
    connect(ui->pushButtonRST, &QPushButton::clicked, this, &ContourAnalysisWidget::onLayFlatReset);
}

QPen ContourAnalysisWidget::curvePen()
{
    const Settings &settings = Settings::instance();
    return QPen(QBrush(QColor(settings.preferences.graph_color)), settings.line_width_graphs_measurement,
                Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
}

void ContourAnalysisWidget::applyCurvePen(AdaptiveCurve *curve) const
{
    curve->setPen(curvePen());
}

// Each non-null trace is cloned; the manager, the calibration panel and the curves all work on the
// clones, never on the caller's traces.
void ContourAnalysisWidget::setTraces(const QVector<AbstractTrace *> &handed)
{
    const Settings &settings = Settings::instance();
    traces.reserve(handed.size());
    for (AbstractTrace *trace : handed) {
        if (trace)
            traces.append(trace->clone());
    }
    measurementsManager->setTraces(traces);
    if (calibrationMode)
        ui->calibrationTools->setTraces(traces);
    const double zMin = Algos::minZ(handed);
    // Curve i draws trace i: fillCurve and replotTraces depend on the two lists sharing indices.
    for (int i = 0; i < traces.size(); ++i) {
        auto *curve = new AdaptiveCurve(ui->plot->xAxis, ui->plot->yAxis);
        curves.append(curve);
        fillCurve(i, zMin);
        applyCurvePen(curve);
        auto *decorator = new QCPSelectionDecorator;
        decorator->setPen(QPen(QBrush(QColor(settings.preferences.selected_graph_color)),
                               settings.line_width_graphs_measurement, Qt::SolidLine,
                               Qt::SquareCap, Qt::BevelJoin));
        curve->setSelectionDecorator(decorator);
    }
    if (traces.isEmpty())
        return;
    const int type = traces.first()->type;
    // Contours are always shown one to one, so the reset button is hidden for them.
    if (type == CONTOUR || type == CONTOURPROF)
        ui->pushButtonResetScale->hide();
    autoScale();
    // A window not yet laid out has no pixel size to fit to: fit again at its first size.
    fitOnResize = !ui->plot->isVisible();
}

void ContourAnalysisWidget::fillCurve(int i, double zMin)
{
    const TData *table = traces[i]->data;
    // Row 0 holds the positions and row 1 the heights; a table with fewer than two rows gives an
    // empty curve, and rows of unequal length are cut to the shorter.
    const int n = table && table->size() >= 2 ? std::min(table->at(0).size(), table->at(1).size()) : 0;
    QVector<double> xs(n), ys(n);
    // The centre is held in µm: in mm (factor 0.001) a centre of (500, 20) becomes (0.5, 0.02).
    const Turn turn(layFlatCentre * unitFactor, layFlatAngle);
    for (int k = 0; k < n; ++k) {
        // Example, in mm: x = 1000, z = 15 with zMin = 5 gives (1.0, 0.01) before the turn.
        const QPointF p = turn(QPointF(table->at(0)[k] * unitFactor, (table->at(1)[k] - zMin) * unitFactor));
        xs[k] = p.x();
        ys[k] = p.y();
    }
    curves[i]->setData(xs, ys);
}

void ContourAnalysisWidget::replotTraces()
{
    const double zMin = Algos::minZ(traces);
    // Stops at the shorter of the two lists.
    for (int i = 0; i < curves.size() && i < traces.size(); ++i) {
        fillCurve(i, zMin);
        applyCurvePen(curves[i]);
    }
    // The measurements are recomputed on the new curve data.
    for (Measurement *m : measurementsManager->measurements()) {
        m->recalculate();
        // The tree shows what the plot now shows.
        updateMeasurementItem(m);
    }
    if (!traces.isEmpty())
        autoScale();
}

void ContourAnalysisWidget::updateAxisUnits()
{
    // Index 0 is mm, 1 µm and 2 nm; any other value leaves the previous unit in force.
    switch (Settings::instance().axis_unit) {
    case 0:
        unitText = QStringLiteral(" мм");
        unitFactor = 0.001;
        break;
    case 1:
        unitText = QStringLiteral(" мкм");
        unitFactor = 1.0;
        break;
    case 2:
        unitText = QStringLiteral(" нм");
        unitFactor = 1000.0;
        break;
    default:
        break;
    }
    for (QCPAxis *axis : {ui->plot->xAxis, ui->plot->yAxis}) {
        // Only axes whose ticker is an AxisTicker get the suffix.
        if (auto ticker = AxisTicker::of(axis))
            ticker->setLabelSuffix(unitText);
    }
    replotTraces();
}

void ContourAnalysisWidget::autoScale()
{
    // Profile traces get a loose fit; contours, and an empty window, get one-to-one scaling.
    const int type = traces.isEmpty() ? CONTOUR : traces.first()->type;
    if (type == ADDITIONAL_TRACE || type == PROFILE || type == PROFILE_MINI)
        resetScale();
    else
        scaleOneToOne();
}

void ContourAnalysisWidget::scaleOneToOne()
{
    Plot *plot = ui->plot;
    if (plot->curveCount() == 0)
        return;
    const Bounds b = curveBounds(plot);
    // Example: keys 0 to 10 give a margin of 0.5 and a range of −0.5 to 10.5.
    const double mx = 0.05 * (b.maxKey - b.minKey);
    const double my = 0.05 * (b.maxValue - b.minValue);
    plot->xAxis->setRange(b.minKey - mx, b.maxKey + mx);
    plot->yAxis->setRange(b.minValue - my, b.maxValue + my);
    // The axis rectangle's pixel size decides the ratio: lay it out for the current size.
    // The tick labels of the new ranges change the margins: a second pass settles them.
    QCPLayout *layout = plot->plotLayout();
    // The axis spanning more data units keeps its range; the other is rescaled about its centre so
    // one unit takes the same number of pixels on both.
    const bool xWider = plot->xAxis->range().size() > plot->yAxis->range().size();
    for (int pass = 0; pass < 2; ++pass) {
        layout->update(QCPLayoutElement::upPreparation);
        layout->update(QCPLayoutElement::upMargins);
        layout->update(QCPLayoutElement::upLayout);
        if (xWider)
            plot->yAxis->setScaleRatio(plot->xAxis, 1.0);
        else
            plot->xAxis->setScaleRatio(plot->yAxis, 1.0);
    }
    plot->replot();
}

void ContourAnalysisWidget::resetScale()
{
    Plot *plot = ui->plot;
    if (plot->curveCount() == 0)
        return;
    Bounds b = curveBounds(plot);
    // A flat extent would make an empty range; it is widened by one unit.
    if (qFuzzyCompare(b.minKey, b.maxKey))
        b.maxKey += 1;
    if (qFuzzyCompare(b.minValue, b.maxValue))
        b.maxValue += 1;
    const double s = b.maxKey - b.minKey;
    const double t = b.maxValue - b.minValue;
    plot->xAxis->setRange(b.minKey - 0.05 * s, b.maxKey + 0.05 * s);
    // Heights get 20 % margins and keys 5 %: values 0 to 2 give −0.4 to 2.4.
    plot->yAxis->setRange(b.minValue - 0.2 * t, b.maxValue + 0.2 * t);
    plot->replot();
}

// Only this window's trace curves, not the other plottables of the plot.
void ContourAnalysisWidget::forEachCurve(const std::function<void(QCPCurve *)> &f)
{
    for (AdaptiveCurve *curve : qAsConst(curves))
        f(curve);
}

void ContourAnalysisWidget::panPlot(QPoint pos)
{
    Plot *plot = ui->plot;
    // Pixels become data units: with a range of 10 over 800 px, dragging 80 px right moves the
    // range by −1, so the view follows the mouse; y is inverted because pixel y grows downward.
    plot->xAxis->moveRange((dragStart.x() - pos.x()) * plot->xAxis->range().size() / plot->width());
    plot->yAxis->moveRange(plot->yAxis->range().size() * (pos.y() - dragStart.y()) / plot->height());
    plot->replot();
    // Each move applies only its own step.
    dragStart = pos;
}

bool ContourAnalysisWidget::eventFilter(QObject *watched, QEvent *event)
{
    // ui is null once the destructor has started.
    if (ui && watched == ui->plot) {
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto *me = static_cast<QMouseEvent *>(event);
            if (me->button() == Qt::MiddleButton) {
                dragging = true;
                dragStart = me->pos();
                // Middle-button events are consumed so QCustomPlot does not also act on them.
                return true;
            }
            break;
        }
        case QEvent::MouseMove:
            if (dragging) {
                panPlot(static_cast<QMouseEvent *>(event)->pos());
                return true;
            }
            break;
        case QEvent::MouseButtonRelease:
            if (static_cast<QMouseEvent *>(event)->button() == Qt::MiddleButton) {
                dragging = false;
                return true;
            }
            break;
        case QEvent::Resize:
            // Fits once, at the first resize after setTraces found the plot hidden.
            if (fitOnResize) {
                fitOnResize = false;
                // After the plot has taken its new size.
                QTimer::singleShot(0, this, [this] {
                    if (!traces.isEmpty())
                        autoScale();
                });
            }
            break;
        default:
            break;
        }
    }
    // The base filter passes every other event on.
    return QObject::eventFilter(watched, event);
}

void ContourAnalysisWidget::updateDrawingButton()
{
    // The deviation tool measures against the drawings on the plot.
    QList<Measurement *> tools = measurementsManager->measurements();
    tools << measurementsManager->current();
    bool drawing = false;
    for (Measurement *m : qAsConst(tools)) {
        // qobject_cast gives null for other tools, and for a null current tool.
        if (auto *tool = qobject_cast<ComparePlaneDXF *>(m); tool && tool->drawing())
            drawing = true;
    }
    ui->pushButtonErrorPlane->setEnabled(drawing);
}

// ---- Navigation modes and the tool bar -------------------------------------------

void ContourAnalysisWidget::activateScaleButton(QPushButton *button)
{
    // The group action shows the chosen mode's icon. The button becomes non-checkable, which marks
    // it as active: resetToolButtons clicks such a button to end its mode.
    ui->actionScale->setIcon(button->icon());
    ui->actionScale->toggle();
    button->setCheckable(false);
}

void ContourAnalysisWidget::onPanClicked(bool checked)
{
    Plot *plot = ui->plot;
    // Leaving the mode: the wheel connection made on entry is cut.
    if (!checked) {
        plot->unsetCursor();
        disconnect(panWheel);
        return;
    }
    logInfo(QStringLiteral("PushButtonPAN was clicked"));
    plot->setInteractions(QCP::iRangeDrag | QCP::iRangeZoom);
    plot->setSelectionRectMode(QCP::srmNone);
    plot->setCursor(Qt::OpenHandCursor);
    // Any earlier connection is cut first, so only one wheel handler is ever connected.
    disconnect(panWheel);
    // In pan mode the wheel is only logged; iRangeZoom does the zooming.
    panWheel = connect(plot, &QCustomPlot::mouseWheel, this, [](QWheelEvent *event) {
        logInfo(event->angleDelta().y() > 0 ? QStringLiteral("Zoom in scale")
                                            : QStringLiteral("Zoom out scale"));
    });
    activateScaleButton(ui->pushButtonPAN);
}

void ContourAnalysisWidget::onScaleXClicked(bool checked)
{
    Plot *plot = ui->plot;
    if (!checked) {
        plot->unsetCursor();
        disconnect(scaleXWheel);
        return;
    }
    logInfo(QStringLiteral("PushButtonScaleX was clicked"));
    // Dragging alone; the wheel scales one axis through wheelScale.
    plot->setInteractions(QCP::iRangeDrag);
    plot->setCursor(Qt::SizeHorCursor);
    disconnect(scaleXWheel);
    scaleXWheel = connect(plot, &QCustomPlot::mouseWheel, this,
                          [this](QWheelEvent *event) { wheelScale(event, true); });
    activateScaleButton(ui->pushButtonScaleX);
}

void ContourAnalysisWidget::onScaleYClicked(bool checked)
{
    Plot *plot = ui->plot;
    if (!checked) {
        plot->unsetCursor();
        disconnect(scaleYWheel);
        return;
    }
    logInfo(QStringLiteral("PushButtonScaleY was clicked"));
    plot->setInteractions(QCP::iRangeDrag);
    plot->setCursor(Qt::SizeVerCursor);
    disconnect(scaleYWheel);
    scaleYWheel = connect(plot, &QCustomPlot::mouseWheel, this,
                          [this](QWheelEvent *event) { wheelScale(event, false); });
    activateScaleButton(ui->pushButtonScaleY);
}

void ContourAnalysisWidget::wheelScale(QWheelEvent *event, bool xAxis)
{
    const int delta = event->angleDelta().y();
    const QString axisName = xAxis ? QStringLiteral("x") : QStringLiteral("y");
    logInfo((delta > 0 ? QStringLiteral("Zoom in scale on %1-axis")
                       : QStringLiteral("Zoom out scale on %1-axis")).arg(axisName));
    // Once per trace curve: with n traces on the shared axes a step scales by factor^n.
    forEachCurve([delta, xAxis](QCPCurve *curve) {
        QCPAxis *axis = xAxis ? curve->keyAxis() : curve->valueAxis();
        // One notch (delta 120) applies the zoom factor once and two notches apply it squared; a
        // negative delta inverts it.
        const double factor = std::pow(axis->axisRect()->rangeZoomFactor(axis->orientation()),
                                       delta / 120.0);
        // Scales about the centre of the range, not about the cursor.
        axis->scaleRange(factor, axis->range().center());
    });
    ui->plot->replot();
}

void ContourAnalysisWidget::onLayFlatReset()
{
    logInfo(QStringLiteral("PushButtonRST was clicked"));
    // With angle and centre cleared, replotTraces draws the traces as read.
    layFlatAngle = 0;
    layFlatCentre = QPointF(0, 0);
    replotTraces();
    ui->pushButtonRST->setChecked(false);
    ui->pushButtonlayFlat->setCheckable(true);
    ui->actionLayFlat->toggle();
}

void ContourAnalysisWidget::onNewLevelling(double angle, QPointF centre)
{
    // The tool turned the curves as they are drawn, already levelled: the new turn
    // follows the held one. Centres are kept in µm so a unit change scales them.
    const QPointF c2 = unitFactor != 0 ? centre / unitFactor : centre;
    // With no levelling held, the new one is taken as it stands.
    if (layFlatAngle == 0) {
        layFlatAngle = angle;
        layFlatCentre = c2;
        return;
    }
    const double a = layFlatAngle + angle;
    // Where the composed turn takes the origin.
    const QPointF t = turned(turned(QPointF(0, 0), layFlatCentre, layFlatAngle), c2, angle);
    const double cs = std::cos(a);
    const double sn = std::sin(a);
    // det is the determinant of I − R(a). It is below 1e-18 only when cos a rounds to exactly 1,
    // that is for |a| under about 1e-8 rad.
    const double det = 2 - 2 * cs;
    if (det < 1e-18) {
        // Turned back to level: only a shift of well below a point's spacing remains.
        layFlatAngle = 0;
        layFlatCentre = QPointF(0, 0);
        return;
    }
    // The fixed point c of p -> R(a) p + t: (I - R(a)) c = t.
    layFlatAngle = a;
    // Applies the inverse of I − R(a), which is [[1−cos, −sin], [sin, 1−cos]] / det. Example: a =
    // π, t = (2, 0) gives det = 4 and c = (1, 0), since a half turn about (1, 0) takes the origin
    // to (2, 0).
    layFlatCentre = QPointF(((1 - cs) * t.x() - sn * t.y()) / det, (sn * t.x() + (1 - cs) * t.y()) / det);
}

void ContourAnalysisWidget::hideToolFrames()
{
    for (QFrame *frame : {ui->frameScale, ui->frameLayFlat, ui->frameDistance, ui->frameAngle,
                          ui->frameRadius, ui->frameErrors, ui->frameR,
                          ui->frameAddGeomCircumference, ui->frameAddGeomLine, ui->frameDXF})
        frame->hide();
}

void ContourAnalysisWidget::onToolGroupToggled(QAction *action, QFrame *frame, bool checked)
{
    // All frames are hidden first, so unchecking a group leaves none shown.
    hideToolFrames();
    if (checked) {
        // Turns off any active tool and unchecks the other groups before the frame opens.
        resetToolButtons(action);
        logInfo(action->objectName() + QStringLiteral(" open"));
        frame->show();
    } else {
        logInfo(action->objectName() + QStringLiteral(" close"));
    }
}

void ContourAnalysisWidget::resetToolButtons(QAction *keep)
{
    const Ui_ContourAnalysisWidget &u = *ui;
    QList<QPushButton *> buttons{
        u.pushButtonPAN, u.pushButtonScaleX, u.pushButtonScaleY, u.pushButtonlayFlat,
        u.pushButtonLayFlatByTwo, u.pushButtonRST, u.pushButtonHorizontalDistance,
        u.pushButtonVerticalDistance, u.pushButtonMinMaxDistance, u.pushButtonDirectDistance,
        u.pushButtonMeanHeight, u.pushButtonDirectAngle, u.pushButtonHHorizonAngle,
        u.pushButtonVHorizonAngle, u.pushButtonRadius, u.pushButtonMultiRadius, u.pushButtonRMSE,
        u.pushButtonRadiusError, u.pushButtonRDESpecified, u.pushButtonRadiusErrorFilter,
        u.pushButtonRadiusErrorByTwoSegment, u.pushButtonRadiusErrorFilterMultipleSegments,
        u.pushButtonRadiusErrorWithRadianGraph, u.pushButtonDerivateFirst,
        u.pushButtonDerivateSecond, u.pushButtonAddGeomHorizontalLine,
        u.pushButtonAddGeomVerticalLine, u.pushButtonAddGeomDoubleClickLine,
        u.pushButtonAddGeomPerpendicular, u.pushButtonAddGeomPoint,
        u.pushButtonAddGeomMiddlePoint, u.pushButtonFindMaxPoint, u.pushButtonFindMinPoint,
        u.pushButtonAddGeomAverageDiameter, u.pushButtonAddGeomText, u.pushButtonCircumSelect,
        u.pushButtonAGCircumSpecified, u.pushButtonDXFPlane, u.pushButtonErrorPlane};
    // The parameter buttons are made at run time, so they are found through the prefix.
    for (QPushButton *button : u.frameR->findChildren<QPushButton *>()) {
        if (button->objectName().startsWith(parameterPrefix))
            buttons << button;
    }
    for (QPushButton *button : qAsConst(buttons)) {
        // Clicking a non-checkable button emits clicked(false), which ends its mode or tool
        // through the handler's unchecked branch; every button is then checkable again.
        if (!button->isCheckable())
            button->click();
        button->setCheckable(true);
    }
    for (QAction *action : {u.actionDistance, u.actionErrors, u.actionRadius, u.actionAngle,
                            u.actionScale, u.actionLayFlat, u.actionR,
                            u.actionLineAdditionalGeometry,
                            u.actionCircumferenceAdditionalGeometry, u.actionDXF}) {
        // Unchecking another group emits toggled(false), and onToolGroupToggled hides the frames
        // and logs the close.
        if (action != keep)
            action->setChecked(false);
    }
}

// ---- Measurements ----------------------------------------------------------------

void ContourAnalysisWidget::onToolButton(QPushButton *button, QAction *action, E_MEASUREMENTS code,
                                         const QString &parameter, bool checked)
{
    // Reached through resetToolButtons' click: no tool is active afterwards.
    if (!checked) {
        measurementsManager->setMeasurementType(E_MEASUREMENTS::NONE, QString());
        return;
    }
    Plot *plot = ui->plot;
    // The selection of every curve on the plot is cleared, so the new tool starts without a
    // selected range.
    for (int i = 0; i < plot->curveCount(); ++i)
        plot->curve(i)->setSelection(QCPDataSelection());
    plot->replot();
    logInfo(button->objectName() + QStringLiteral("was clicked"));
    plot->setCursor(Qt::ArrowCursor);
    plot->setInteractions(QCP::iRangeZoom | Plot::iRangeSelection);
    measurementsManager->setMeasurementType(code, parameter);
    // The group action shows the tool's icon when the button has one.
    if (!button->icon().isNull())
        action->setIcon(button->icon());
    // With the group's frame open its action is checked, so the toggle closes the frame through
    // onToolGroupToggled.
    action->toggle();
    // Marks the button as the active tool for resetToolButtons.
    button->setCheckable(false);
}

void ContourAnalysisWidget::updateMeasurementItem(Measurement *m)
{
    MeasurementTreeWidget *tree = ui->measurementTree;
    // A known id has its row updated; an unknown one gets a new row, recorded under its id.
    if (QTreeWidgetItem *row = itemsById.value(m->id()))
        tree->updateMeasurement(row, m);
    else
        itemsById.insert(m->id(), tree->addMeasurement(m));
    tree->recalculateGroups();
}

void ContourAnalysisWidget::addMeasurement(int index, E_MEASUREMENTS type, double distance)
{
    measurementsManager->addEquidistant(index, type, distance);
}

void ContourAnalysisWidget::deleteMeasurement(int index)
{
    measurementsManager->deleteMeasurement(index);
    // Deleting a tree item removes it from the tree; an unknown id gives a null item and nothing
    // is deleted.
    delete itemsById.value(index);
    itemsById.remove(index);
    ui->plot->replot();
    ui->measurementTree->recalculateGroups();
}

void ContourAnalysisWidget::processMeasurementSelection()
{
    const QList<QTreeWidgetItem *> selected = ui->measurementTree->selectedItems();
    const QList<Measurement *> &listed = measurementsManager->measurements();
    if (selected.isEmpty()) {
        qDebug() << "Selection empty";
        for (Measurement *m : listed)
            m->setHighlighted(false);
    } else {
        // The user role holds the measurement's id; a row without one (a group row) highlights
        // none.
        const QVariant data = selected.first()->data(0, Qt::UserRole);
        for (Measurement *m : listed)
            m->setHighlighted(data.isValid() && m->id() == data.toInt());
    }
    ui->plot->replot();
}

void ContourAnalysisWidget::deselectOtherItems(QTreeWidgetItem *keep)
{
    for (QTreeWidgetItem *item : ui->measurementTree->selectedItems()) {
        if (item != keep)
            item->setSelected(false);
    }
}

void ContourAnalysisWidget::delButtonPress(MeasurementTreeWidget *tree)
{
    if (!deleteShortcuts.isEmpty()) {
        // Off at once, so it never competes with the new one for the key; deleted
        // later, as this may run while that very shortcut delivers its key.
        QShortcut *old = deleteShortcuts.takeFirst();
        old->setEnabled(false);
        old->deleteLater();
    }
    // The id comes from the row's user role, or from the exported tree's row that wraps the same
    // item.
    for (QTreeWidgetItem *row : tree->selectedItems()) {
        deselectOtherItems(row);
        int id = row->data(0, Qt::UserRole).toInt();
        for (const MeasurementGroupRows &group : exportMeasurementTree(tree)) {
            for (const MeasurementRow &r : group.rows) {
                if (r.item == row)
                    id = r.id;
            }
        }
        auto *shortcut = new QShortcut(QKeySequence(Qt::Key_Delete), this);
        deleteShortcuts.append(shortcut);
        // The id is fixed when the shortcut is made; Delete removes that measurement.
        connect(shortcut, &QShortcut::activated, this, [this, id] { deleteMeasurement(id); });
    }
}

void ContourAnalysisWidget::recalcAllMeasurements()
{
    const Settings &settings = Settings::instance();
    // Rendering settings are applied again, as they may have changed.
    ui->plot->setOpenGl(settings.openGL, int(openGlSamples.value(settings.sampling_index_spin_box)));
    for (AdaptiveCurve *curve : qAsConst(curves))
        curve->setAntialiased(settings.antialias);
    for (Measurement *m : measurementsManager->measurements())
        m->settingsChanged();
    // Redrawing the traces recomputes every measurement and its row in the new units and
    // replots once, with the view fitted; without curves nothing else replots.
    updateAxisUnits();
    if (traces.isEmpty() || ui->plot->curveCount() == 0)
        ui->plot->replot();
}

void ContourAnalysisWidget::saveData(DataSaveFormat)
{
    // A contour tab has nothing of its own to save: its traces are copies.
}

// ---- Report ------------------------------------------------------------------------

void ContourAnalysisWidget::applyReportNames(MeasurementTreeWidget *tree, MeasurementsManager *manager,
                                             bool reportNames)
{
    // Report names are a group prefix, "_" and the row's place in its group, e.g. the third length
    // becomes "L_3". Extra geometry keeps its names and changes only its font. Passing false puts
    // the measurements' own names back.
    const QString extraGeometry = QStringLiteral("ДОП. ГЕОМЕТРИИ");
    const QMap<QString, QString> prefixes{
        {QStringLiteral("УГЛЫ"), QStringLiteral("α")},
        {QStringLiteral("ДЛИНЫ"), QStringLiteral("L")},
        {QStringLiteral("ОТКЛОНЕНИЯ"), QStringLiteral("E")},
        {QStringLiteral("РАДИУСЫ"), QStringLiteral("R")},
        {tree->profileParametersGroup->text(0), QStringLiteral("r")},
        {extraGeometry, QString()}};
    for (const MeasurementGroupRows &group : exportMeasurementTree(tree)) {
        const QString caption = QString::fromUtf8(group.name);
        for (int i = 0; i < group.rows.size(); ++i) {
            const MeasurementRow &row = group.rows[i];
            Measurement *m = manager->measurement(row.id);
            if (!m)
                continue;
            if (caption != extraGeometry) {
                if (reportNames) {
                    // A caption missing from the map gives an empty prefix: "_1".
                    m->setLabelText(prefixes.value(caption) + QStringLiteral("_") + QString::number(i + 1));
                    m->updateLabelText();
                    // The tree row gets its number in front, e.g. "1 " followed by its old text.
                    row.item->setText(0, QString::number(i + 1) + QStringLiteral(" ") + row.item->text(0));
                } else {
                    m->clearLabelText();
                    // Recalculated so the label is rebuilt from the measurement once its report
                    // text is cleared.
                    m->recalculate();
                    row.item->setText(0, m->name());
                }
            }
            m->setLargeFont(reportNames);
        }
    }
}

void ContourAnalysisWidget::prepareForReport()
{
    applyReportNames(ui->measurementTree, measurementsManager, true);
    // The selection marker is kept out of the picture.
    ui->plot->setSelectionMarkerVisible(false);
    ui->plot->replot();
}

void ContourAnalysisWidget::restoreAfterReport()
{
    applyReportNames(ui->measurementTree, measurementsManager, false);
    ui->plot->setSelectionMarkerVisible(true);
    ui->plot->replot();
}

QVector<QPixmap> ContourAnalysisWidget::plotImages() const
{
    // The plot at its current widget size and a scale of 1.
    return {ui->plot->toPixmap(0, 0, 1.0)};
}

QMap<QString, QString> ContourAnalysisWidget::reportData() const
{
    const Settings &settings = Settings::instance();
    const QString dateFormat = QStringLiteral("dd-MM-yyyy HH:mm:ss");
    QMap<QString, QString> data;
    data[QStringLiteral("date")] = QDateTime::currentDateTime().toString(dateFormat);
    data[QStringLiteral("part_name")] = ui->detailNameEdit->text();
    data[QStringLiteral("controller_name")] = settings.current_controller_name;
    data[QStringLiteral("factory_name")] = settings.factory_name;
    data[QStringLiteral("comment")] = ui->commentTextEdit->toPlainText();
    // Device types 0 to 4 each fill device_name; any other type leaves the key out.
    switch (settings.device_type) {
    case 0:
    case 1:
        data[QStringLiteral("device_name")] = QStringLiteral("Dizuredider м.415");
        break;
    case 2:
    case 3:
        data[QStringLiteral("device_name")] = QStringLiteral("Профилометр м.362");
        break;
    case 4:
        data[QStringLiteral("device_name")] = QStringLiteral("Vididurorar ozuz");
        break;
    default:
        break;
    }
    for (int i = 0; i < traces.size(); ++i) {
        const QString prefix = QStringLiteral("traces[%1].").arg(i);
        // Ids are written from 1, so a trace with id 0 appears as "1".
        data[prefix + QStringLiteral("id")] = QString::number(traces[i]->id + 1);
        data[prefix + QStringLiteral("trace_author")] = traces[i]->controllerName;
        data[prefix + QStringLiteral("creation_date")] = traces[i]->creationDate.toLocalTime().toString(dateFormat);
    }
    data[QStringLiteral("traces_count")] = QString::number(traces.size());

    struct Group
    {
        QTreeWidgetItem *row;
        QString key;
        QString shortName;
    };
    const MeasurementTreeWidget *tree = ui->measurementTree;
    // Roughness rows take their names from the measurement; the other groups get short names, e.g.
    // "L_1".
    const QList<Group> groups{{tree->lengthsGroup, QStringLiteral("distance"), QStringLiteral("L_%1")},
                              {tree->deviationsGroup, QStringLiteral("error"), QStringLiteral("E_%1")},
                              {tree->anglesGroup, QStringLiteral("angle"), QStringLiteral("α_%1")},
                              {tree->radiiGroup, QStringLiteral("radius"), QStringLiteral("R_%1")},
                              {tree->profileParametersGroup, QStringLiteral("roughness"), QString()}};
    const QList<MeasurementGroupRows> exported = exportMeasurementTree(ui->measurementTree);
    for (const Group &g : groups) {
        const QString caption = g.row->text(0);
        int count = 0;
        for (const MeasurementGroupRows &rows : exported) {
            // Exported groups are matched to the tree's group rows by caption text.
            if (QString::fromUtf8(rows.name) != caption)
                continue;
            for (const MeasurementRow &row : rows.rows) {
                // Rows are numbered from 0 across the group: the first length is
                // "distance[0].name" = "L_1".
                const QString prefix = QStringLiteral("%1[%2].").arg(g.key).arg(count);
                QString name;
                if (!g.shortName.isEmpty()) {
                    name = g.shortName.arg(count + 1);
                } else {
                    const Measurement *m = measurementsManager->measurement(row.id);
                    // Without its measurement, the row's own name stands.
                    name = m ? m->name() : QString::fromUtf8(row.name);
                }
                data[prefix + QStringLiteral("name")] = name;
                data[prefix + QStringLiteral("value")] = QString::fromUtf8(row.value);
                ++count;
            }
        }
        // The count is always written; the caption only for a group with rows.
        data[g.key + QStringLiteral("_count")] = QString::number(count);
        if (count > 0)
            data[g.key + QStringLiteral("_name")] = caption;
    }
    return data;
}

void ContourAnalysisWidget::printReport(QWidget *parent, FileType fileType)
{
    const QString title = QStringLiteral("Ошибка печати отчёта");
    if (traces.isEmpty()) {
        QMessageBox::warning(parent, title, QStringLiteral("Нет трасс для сохранения отчёта"), QMessageBox::Ok);
        return;
    }
    Settings &settings = Settings::instance();
    // Example: a default name of "trace" gives "trace_" followed by the date and time in the
    // yyyy_MM_dd_HH_mm_ss form, placed in the last report folder.
    const QString suggested = settings.default_trace_file_name
        + QDateTime::currentDateTime().toString(QStringLiteral("_yyyy_MM_dd_HH_mm_ss"));
    QString filter = QStringLiteral("PDF (*.pdf)");
    QString extension = QStringLiteral(".pdf");
    if (fileType == HTML) {
        filter = QStringLiteral("HTML (*.html)");
        extension = QStringLiteral(".html");
    } else if (fileType == DOCX) {
        filter = QStringLiteral("Word (*.docx)");
        extension = QStringLiteral(".docx");
    }
    QString path = QFileDialog::getSaveFileName(parent, QStringLiteral("Сохранить отчет"),
                                                settings.preferences.save_report_folder + suggested,
                                                filter);
    if (path.isEmpty())
        return;
    // The extension of the chosen type is added when the dialog returned a path without it.
    if (!path.endsWith(extension))
        path += extension;
    // The folder is the path without its last part: "/a/b/r.pdf" is kept as "/a/b/".
    settings.preferences.save_report_folder = path.section(QLatin1Char('/'), 0, -2) + QLatin1Char('/');
    settings.save();

    // The images and data are taken while the report names are shown; the names are restored
    // whether or not the report was made.
    prepareForReport();
    const QVector<QPixmap> plots = plotImages();
    const QMap<QString, QString> data = reportData();
    const bool ok = generateReport(data, plots, path, MEASUREMENT_PROTOCOL, fileType);
    restoreAfterReport();
    if (ok) {
        // The finished report opens in the system's handler for its file type.
        QDesktopServices::openUrl(QUrl::fromLocalFile(path));
        return;
    }
    QMessageBox::warning(parent, title,
                         fileType == DOCX
                             ? QStringLiteral("Не удалось создать Word-отчёт. Проверьте наличие папки doctemplates с шаблонами рядом с приложением.")
                             : QStringLiteral("Не удалось создать отчёт в выбранном формате."),
                         QMessageBox::Ok);
}

// ---- Calibration mode -------------------------------------------------------------

void ContourAnalysisWidget::setupCalibrationMode()
{
    // Calibration needs no part name or comment.
    ui->detailNameEdit->hide();
    ui->detailNameLabel->hide();
    ui->CommentLabel->hide();
    ui->commentTextEdit->hide();
    ui->measurementTree->setSimpleColumns(true);
    CalibrationToolsWidget *panel = ui->calibrationTools;
    connect(panel, &CalibrationToolsWidget::closeDialogCalibration, this, &ContourAnalysisWidget::closeDialogCalibration);
    connect(panel, &CalibrationToolsWidget::setCurrentConsoleForAllTraces, this,
            &ContourAnalysisWidget::setCurrentConsoleForAllTraces);
    connect(panel, &CalibrationToolsWidget::calibrationDataChanged, this,
            &ContourAnalysisWidget::calibrationDataValueChangedManually);
    panel->init();
}

void ContourAnalysisWidget::calibrationDataValueChangedManually()
{
    // Each trace rebuilds its post-processors and recalculates with the new calibration data.
    for (AbstractTrace *trace : qAsConst(traces)) {
        trace->clearPostProcessors();
        trace->initPostProcessors();
        trace->recalculate();
    }
    // The lowest height may have moved, so it is found again before the curves are refilled.
    const double zMin = Algos::minZ(traces);
    // Pens and ranges stay: the user is comparing before and after.
    for (int i = 0; i < curves.size() && i < traces.size(); ++i)
        fillCurve(i, zMin);
    for (Measurement *m : measurementsManager->measurements()) {
        // Measurements take the new settings before they recalculate, and their rows follow.
        m->settingsChanged();
        m->recalculate();
        updateMeasurementItem(m);
    }
    ui->plot->replot();
}
