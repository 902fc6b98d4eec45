/*
 * Keeps one tool type armed on the plot and creates a tool of that type on the next left press,
 * asking first for a radius or segment count where the type needs one. The current tool is wired
 * to the segment selection, the snap point controller and the window, while listed tools stay in a
 * list for lookup, recalculation and deletion. When a tool finishes, its line or circle is
 * intersected with each listed tool, and the crossings become its snap points.
 */
#include "MeasurementsManager.h"

#include "AxisTicker.h"
#include "ClickDistanceMeasurement.h"
#include "DotToCommaFilter.h"
#include "Measurement.h"
#include "MeasurementIntersections.h"
#include "Plot.h"
#include "PlotSegmentSelection.h"
#include "ReperPoint.h"
#include "ReperPointController.h"
#include "Settings.h"

#include <QDoubleSpinBox>
#include <QInputDialog>
#include <QMouseEvent>
#include <QPointer>
#include <QShortcut>

namespace {

bool isLine(int type)
{
    // These codes count as lines, and those below as circles, when finished tools are paired for
    // crossings.
    return type == 25 || type == 26 || type == 27 || type == 30 || type == 36;
}

bool isCircle(int type)
{
    return type == 23 || type == 24;
}

template <typename... Codes>
bool oneOf(E_MEASUREMENTS type, Codes... codes)
{
    // A fold over the codes: true when the type equals any one of them, and false for an empty
    // list.
    return ((int(type) == codes) || ...);
}

} // namespace

MeasurementsManager::MeasurementsManager(Plot *plot, QWidget *window, MeasurementFactory factory)
    : mWindow(window)
    , mController(new ReperPointController(plot))
    , mPlot(plot)
    , mSelection(new PlotSegmentSelection(plot))
    , mFactory(std::move(factory))
{
    // No type is armed yet, so segment selection starts off.
    mSelection->setEnabled(false, false);
    connect(mPlot, &QCustomPlot::mouseMove, mController, &ReperPointController::mouseMove);
    connect(mPlot, &QCustomPlot::mousePress, this, &MeasurementsManager::onPlotMousePress);
    if (mWindow) {
        auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), mWindow);
        connect(escape, &QShortcut::activated, this, &MeasurementsManager::cancelCurrent);
    }
}

MeasurementsManager::~MeasurementsManager()
{
    // The list is copied and emptied before any delete. A listed current tool is nulled so the
    // delete below does not free it a second time.
    const QList<Measurement *> listed = mMeasurements;
    mMeasurements.clear();
    for (Measurement *m : listed) {
        if (m == mCurrent)
            mCurrent = nullptr;
        delete m;
    }
    delete mCurrent;
    mCurrent = nullptr;
    delete mController;
}

void MeasurementsManager::setTraces(const QVector<AbstractTrace *> &traces)
{
    mTraces = traces;
    mSelection->setTraceCurveCount(traces.size());
}

Measurement *MeasurementsManager::measurement(int id) const
{
    for (Measurement *m : mMeasurements) {
        if (m->id() == id)
            return m;
    }
    return nullptr;
}

void MeasurementsManager::dropCurrent()
{
    Measurement *dropped = mCurrent;
    // Receivers run before emit returns, and a window that calls deleteMeasurement(int) clears
    // mCurrent there.
    emit deleteMeasurement(dropped);
    if (mCurrent != dropped)
        return; // the window deleted it
    // A listed tool the window did not delete stays in the list but is no longer current.
    mCurrent = nullptr;
    // A levelling tool is never listed: left alone it would stay wired to the plot
    // and still turn every curve on its release.
    if (!mMeasurements.contains(dropped))
        delete dropped;
}

void MeasurementsManager::setMeasurementType(E_MEASUREMENTS type, const QString &parameter)
{
    // Choosing the same type again is no change, except that the profile parameter type counts a
    // new parameter text as one. A finished current tool is never dropped here.
    const bool changed = type != mType
        || (type == E_MEASUREMENTS::PROFILE_PARAMETER && parameter != mParameter);
    if (changed && mCurrent && !mCurrent->isFinished())
        dropCurrent();
    mParameter = parameter;
    mType = type;
    mListed = !oneOf(type, 9, 10);
    applyToolMode(type);
    askToolParameters();
}

void MeasurementsManager::applyToolMode(E_MEASUREMENTS type)
{
    // Snap points are selectable only while one of these types is armed.
    mController->setSelectable(oneOf(type, 0, 1, 3, 25, 26, 27, 29));
    if (type == E_MEASUREMENTS::TEXT_PLACEMENT)
        mPlot->setCursor(Qt::IBeamCursor);
    mPlot->setSelectionMarkerVisible(!oneOf(type, 33, 34, 37));
    bool on = true;
    // Segment selection is off for these types and follows the alternative-measurement preference
    // for 0, 1 and 3; it is on for every other type.
    if (oneOf(type, 25, 26, 27, 28, 30, 33, 34, 37))
        on = false;
    else if (oneOf(type, 0, 1, 3))
        on = Settings::instance().preferences.alternative_measurement;
    mSelection->setEnabled(on, type == E_MEASUREMENTS::CLICK_PERPENDICULAR_LINE);
}

void MeasurementsManager::askToolParameters()
{
    if (oneOf(mType, 14, 24))
        askRadius();
    else if (oneOf(mType, 16, 17))
        askSegmentCount();
    else if (mType == E_MEASUREMENTS::COMPARE_PLANE_DXF)
        startNextMeasurement();
}

void MeasurementsManager::askSegmentCount()
{
    QPointer<QInputDialog> dialog = new QInputDialog(mWindow);
    dialog->setWindowTitle(QStringLiteral("Введите число выделений"));
    dialog->setLabelText(QStringLiteral("Ввод значений"));
    dialog->setInputMode(QInputDialog::IntInput);
    dialog->setIntRange(2, 100);
    dialog->setIntStep(1);
    dialog->setIntValue(2);
    dialog->setWindowFlags(dialog->windowFlags() & ~Qt::WindowContextHelpButtonHint);
    const bool accepted = dialog->exec() == QDialog::Accepted;
    // exec() runs an event loop; if the dialog was deleted meanwhile, for example with its parent,
    // the QPointer is null and nothing is read.
    if (!dialog)
        return;
    // Cancelling keeps the previous parameter.
    if (accepted)
        mParameter = QString::number(dialog->intValue());
    delete dialog;
}

void MeasurementsManager::askRadius()
{
    Settings &settings = Settings::instance();
    QString suffix;
    if (const auto ticker = AxisTicker::of(mPlot->xAxis))
        suffix = ticker->labelSuffix();
    QPointer<QInputDialog> dialog = new QInputDialog(mWindow);
    dialog->setWindowTitle(QStringLiteral("Введите радиус вписанной окружности"));
    dialog->setLabelText(QStringLiteral("Радиус в ") + suffix);
    dialog->setInputMode(QInputDialog::DoubleInput);
    dialog->setDoubleDecimals(3);
    dialog->setDoubleRange(0.001, 1e12);
    dialog->setDoubleStep(0.001);
    dialog->setDoubleValue(settings.preferences.inscribed_circle_radius_measurement);
    dialog->setWindowFlags(dialog->windowFlags() & ~Qt::WindowContextHelpButtonHint);
    if (auto *spin = dialog->findChild<QDoubleSpinBox *>())
        spin->installEventFilter(new DotToCommaFilter(spin));
    const bool accepted = dialog->exec() == QDialog::Accepted;
    if (!dialog)
        return;
    const double value = dialog->doubleValue();
    delete dialog;
    if (!accepted)
        return;
    // Stored with six significant digits, so 1234.567 becomes "1234.57", and saved as the next
    // default.
    mParameter = QString::number(value, 'g', 6);
    settings.preferences.inscribed_circle_radius_measurement = value;
    settings.save();
}

void MeasurementsManager::onPlotMousePress(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        startNextMeasurement();
}

void MeasurementsManager::startNextMeasurement()
{
    // A press while the current tool is unfinished belongs to that tool, so no new one is made.
    if (mCurrent && !mCurrent->isFinished())
        return;
    if (mCurrent) {
        // A finished listed tool stays owned by the list; only an unlisted one is deleted.
        if (!mMeasurements.contains(mCurrent))
            delete mCurrent;
        mCurrent = nullptr;
    }
    createMeasurement();
    attachCurrent(mListed);
}

void MeasurementsManager::createMeasurement()
{
    const ToolArguments arguments{mPlot, mWindow, mParameter, mTraces};
    mCurrent = mFactory.create(mType, arguments);
    if (mCurrent && mType == E_MEASUREMENTS::COMPARE_PLANE_DXF) {
        emit enableButton(true);
        // Resetting the type makes later presses create nothing, so one DXF tool is made per
        // choice of that type.
        mType = E_MEASUREMENTS::NONE;
    }
}

void MeasurementsManager::attachCurrent(bool list)
{
    // Removes every connection from the selection, including any outside this class, so only the
    // tool wired below receives segment selections. A null tool leaves the selection connected to
    // nothing.
    QObject::disconnect(mSelection, nullptr, nullptr, nullptr);
    Measurement *tool = mCurrent;
    if (!tool)
        return;
    if (list) {
        mMeasurements.append(tool);
        // Reports the tool that changed: only listed tools reach the window.
        connect(tool, &Measurement::measurementChanged, this,
                [this, tool] { emit measurementChanged(tool); });
        emit measurementChanged(mMeasurements.last());
    }
    connect(tool, &Measurement::graphDataChanged, this, &MeasurementsManager::recalculateAll);
    connect(tool, &Measurement::setNewAngleAndCenterRot, this,
            &MeasurementsManager::setNewAngleAndCenterRot);
    connect(tool, &Measurement::reperPointChanged, mController,
            &ReperPointController::reperPointChanged);
    connect(tool, &Measurement::reperPointRemoved, mController,
            &ReperPointController::reperPointRemoved);
    connect(tool, &Measurement::statusText, this, &MeasurementsManager::statusText);
    // This is connected before the applyToolMode lambda, and slots run in connection order, so the
    // snap points at crossings exist before the plot is re-armed.
    connect(tool, &Measurement::measurementFinished, this,
            &MeasurementsManager::onMeasurementFinished);
    connect(mSelection, &PlotSegmentSelection::selectionChanged, tool,
            &Measurement::onSegmentSelected);
    connect(tool, &Measurement::measurementFinished, this, [this] { applyToolMode(mType); });
    connect(tool, &Measurement::stopSelection, this,
            [this] { mSelection->setEnabled(false, false); });
}

void MeasurementsManager::recalculateAll()
{
    for (Measurement *m : qAsConst(mMeasurements)) {
        // Only listed tools are recalculated; an unlisted current tool is not.
        m->recalculate();
        emit measurementChanged(m);
    }
    mPlot->replot(QCustomPlot::rpRefreshHint);
}

void MeasurementsManager::onMeasurementFinished()
{
    // Works on the current tool, whichever tool sent the finish.
    Measurement *tool = mCurrent;
    if (!tool)
        return;
    const QList<Measurement *> listed = mMeasurements;
    for (Measurement *element : listed) {
        // Tools whose placesLabel() is true get no crossings.
        if (element != tool && !element->placesLabel())
            addIntersectionPoints(element, tool);
    }
}

void MeasurementsManager::addIntersectionPoints(Measurement *element, Measurement *tool)
{
    const int t = tool->type();
    const int e = element->type();
    QList<QPointF> points;
    // Pairs other than line with line, line with circle or circle with circle give no points. Both
    // mixed cases use one call, which accepts either order.
    if (isLine(t) && isCircle(e))
        points = intersectLineCircle(element, tool);
    else if (isLine(t) && isLine(e))
        points = intersectLines(element, tool);
    else if (isCircle(t) && isCircle(e))
        points = intersectCircles(element, tool);
    else if (isCircle(t) && isLine(e))
        points = intersectLineCircle(element, tool);
    else
        return;
    tool->createReperPoints(points.size());
    // The last points.size() snap points are taken as the new ones. A tool with 2 points that
    // gains 2 crossings has 4, so first is 2 and indices 2 and 3 are moved.
    const int first = tool->reperPoints().size() - points.size();
    for (int i = 0; i < points.size(); ++i)
        tool->moveReperPoint(first + i, points[i]);
    // For tool codes from 25 up, every snap point the controller knows becomes selectable.
    if (t >= 25)
        mController->setSelectable(true);
    mPlot->replot(QCustomPlot::rpRefreshHint);
}

void MeasurementsManager::cancelCurrent()
{
    if (!mCurrent || mCurrent->isFinished())
        return;
    dropCurrent();
    // Re-arms the plot for the type that is still chosen.
    applyToolMode(mType);
}

void MeasurementsManager::deleteMeasurement(int id)
{
    Measurement *m = measurement(id);
    if (!m)
        return;
    // The tool leaves the list and stops being current before it is deleted, which is how
    // dropCurrent sees that the window deleted it.
    mMeasurements.removeOne(m);
    if (m == mCurrent)
        mCurrent = nullptr;
    // A tool with this name turns the button off, the reverse of what creating a COMPARE_PLANE_DXF
    // tool emits.
    if (m->name() == QStringLiteral("Чертёж DXF"))
        emit enableButton(false);
    delete m;
}

void MeasurementsManager::addEquidistant(int id, E_MEASUREMENTS type, double distance)
{
    if (!oneOf(type, 25, 26, 27))
        return;
    const auto *model = dynamic_cast<ClickDistanceMeasurement *>(measurement(id));
    // The source must be a listed line tool of exactly this type with at least two coefficients.
    if (!model || model->type() != int(type) || model->coefficients.size() < 2)
        return;
    // The first coefficient is kept and the distance is added to the second, so {0.5, 2.0} with
    // distance 1.5 gives {0.5, 3.5}.
    const QVector<double> coefficients{model->coefficients[0], model->coefficients[1] + distance};
    // As choosing another type does: an unfinished tool would stay live beside the line.
    if (mCurrent && !mCurrent->isFinished())
        dropCurrent();
    Measurement *line = mFactory.createLine(type, mPlot, coefficients);
    if (!line)
        return;
    if (mCurrent && !mMeasurements.contains(mCurrent))
        delete mCurrent;
    mCurrent = line;
    // Listed whatever type is chosen: the user asked for this line.
    attachCurrent(true);
    // The line is finished during construction, before it has any connection, so its finish cannot
    // reach this slot; the crossings are computed by calling the slot directly.
    onMeasurementFinished();
    // Reported again so that the window sees the line with its new snap points.
    emit measurementChanged(mMeasurements.last());
    mPlot->replot(QCustomPlot::rpRefreshHint);
}
