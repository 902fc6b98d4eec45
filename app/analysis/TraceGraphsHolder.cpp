/*
 * Keeps one trace's drawings on three plots: its profile curve, a sideways histogram, a
 * material-ratio graph, one R line and one level line per plot, and two x-axis markers for a
 * selected span. Curves go in three steps: curveInput snapshots the trace's table, the static
 * computeCurve turns it into scaled values on any thread, and applyCurve stores them on this
 * thread, puts them on the curve and bumps dataVersion. Histogram and material ratio depend on a
 * key of dataVersion, density, unit factor and both main-plot axis ranges. Small curves are
 * counted at once; larger ones go to a private pool, and a result is applied only while its key is
 * still wanted. Sorted segment tables are cached per dataVersion.
 */
#include "TraceGraphsHolder.h"

#include "AbstractTrace.h"
#include "AdaptiveCurve.h"
#include "Constants.h"
#include "DistributionCurves.h"
#include "PolynomialRegression.h"
#include "ProfileTrace.h"
#include "Settings.h"
#include "XAxisMarker.h"

#include <QDebug>
#include <QThreadPool>
#include <QtConcurrent>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace {

// One-pixel dotted pens: red for the R lines at the RMS height, blue for the level lines placed by
// showLevelAt.
const QPen redDotPen(QBrush(Qt::red, Qt::SolidPattern), 1, Qt::DotLine, Qt::SquareCap, Qt::BevelJoin);
const QPen blueDotPen(QBrush(Qt::blue, Qt::SolidPattern), 1, Qt::DotLine, Qt::SquareCap, Qt::BevelJoin);

// Registered at static initialisation so a holder pointer fits in a QVariant, as the "gholder"
// property set below; Q_UNUSED in the constructor only keeps the variable referenced.
const int holderTypeId = qRegisterMetaType<TraceGraphsHolder *>("TraceGraphsHolder *");

// Two points at the same height make the straight line horizontal; the x values 0 and 0.01 only
// need to differ.
void placeHorizontal(QCPItemStraightLine *line, double level)
{
    line->point1->setCoords(0, level);
    line->point2->setCoords(0.01, level);
}

// Lines start hidden and unselectable; applyCurve and showLevelAt place and show them.
QCPItemStraightLine *newLevelLine(QCustomPlot *plot, const QPen &pen)
{
    auto *line = new QCPItemStraightLine(plot);
    line->setSelectable(false);
    line->setVisible(false);
    line->setPen(pen);
    return line;
}

bool isProfileType(int type)
{
    return type == PROFILE || type == ADDITIONAL_TRACE || type == PROFILE_MINI;
}

} // namespace

TraceGraphsHolder::TraceGraphsHolder(AbstractTrace *trace, QCustomPlot *profilePlot,
                                     QCustomPlot *histogramPlot, QCustomPlot *materialRatioPlot)
    : trace(trace)
    , plots{profilePlot, histogramPlot, materialRatioPlot}
    , histogramDensity(Settings::instance().preferences.histogramm_density_value)
{
    Q_UNUSED(holderTypeId);
    // Key axis is the plot's y axis, so both graphs lie sideways with height running up the
    // vertical axis.
    histogramGraph = new QCPGraph(histogramPlot->yAxis, histogramPlot->xAxis);
    materialRatioGraph = new QCPGraph(materialRatioPlot->yAxis, materialRatioPlot->xAxis);
    mainCurve = new AdaptiveCurve(profilePlot->xAxis, profilePlot->yAxis);

    // One line of each kind per plot, appended in plot order, so rmsLines[i] and levelLines[i]
    // belong to plots[i]; the destructor pairs them by that index.
    for (QCustomPlot *plot : qAsConst(plots)) {
        rmsLines << newLevelLine(plot, redDotPen);
        levelLines << newLevelLine(plot, blueDotPen);
    }

    // A handler that receives only a plottable can read this property to reach its holder.
    const QVariant self = QVariant::fromValue(this);
    materialRatioGraph->setProperty("gholder", self);
    histogramGraph->setProperty("gholder", self);
    mainCurve->setProperty("gholder", self);

    QPen curvePen = blackPen;
    curvePen.setWidth(Settings::instance().line_width_graphs_profile);
    mainCurve->setPen(curvePen);
    materialRatioGraph->setPen(blackPen);

    leftMarker = new XAxisMarker(mainCurve->keyAxis());
    rightMarker = new XAxisMarker(mainCurve->keyAxis());
    leftMarker->label->setPen(magentaDashPen);
    rightMarker->label->setPen(magentaDashPen);

    connect(mainCurve, SIGNAL(selectionChanged(const QCPDataSelection &)), this,
            SLOT(graphSelectionChanged(QCPDataSelection)));
    // A data-range selection is one contiguous span, which graphSelectionChanged and
    // cropToSelection read as dataRange(0).
    mainCurve->setSelectable(QCP::stDataRange);
    // The watcher reports on this thread, so the job's result is applied where the plots live.
    connect(&paramPlotsWatcher, &QFutureWatcherBase::finished, this, &TraceGraphsHolder::onParamPlotsJobDone);
}

// The markers are deleted here; the graphs, curve and lines are handed to their plots' remove
// calls, which take them off the plots.
TraceGraphsHolder::~TraceGraphsHolder()
{
    delete leftMarker;
    delete rightMarker;
    plots[1]->removePlottable(histogramGraph);
    plots[2]->removePlottable(materialRatioGraph);
    for (int i = 0; i < plots.size(); ++i) {
        plots[i]->removeItem(levelLines[i]);
        plots[i]->removeItem(rmsLines[i]);
    }
    plots[0]->removePlottable(mainCurve);
}

void TraceGraphsHolder::rebuildData(bool rLine, bool rFit)
{
    applyCurve(computeCurve(curveInput(rLine, rFit)));
}

TraceGraphsHolder::CurveInput TraceGraphsHolder::curveInput(bool rLine, bool rFit) const
{
    // The baseline comes from the settings at the time of the snapshot; a worker later uses this
    // value, not a newer one.
    return {trace->dataSnapshot(), Settings::instance().downer_point_y, unitFactor, rLine, rFit};
}

// Static and reading only its input, so it can run on a worker. Example: factor 1000, baseline 2,
// point (0.5, 2.003) gives x = 500 and y ≈ 3; the RMS is the root of the mean of the squared
// heights before any fit is taken off.
TraceGraphsHolder::CurveData TraceGraphsHolder::computeCurve(const CurveInput &input)
{
    CurveData c;
    c.rLine = input.rLine;
    c.rFit = input.rFit;
    const TData &table = input.table;
    // A table of fewer than two columns gives n = 0, so the null column pointers are never read
    // and the curve is empty.
    const int n = table.size() >= 2 ? std::min(table[0].size(), table[1].size()) : 0;
    const double factor = input.unitFactor;
    c.x.resize(n);
    c.y.resize(n);
    double squares = 0;
    const double *tx = table.size() >= 2 ? table[0].constData() : nullptr;
    const double *ty = table.size() >= 2 ? table[1].constData() : nullptr;
    double *x = c.x.data();
    double *y = c.y.data();
    for (int i = 0; i < n; ++i) {
        x[i] = tx[i] * factor;
        const double v = (ty[i] - input.downer) * factor;
        y[i] = v;
        squares += v * v;
    }
    // A trace without points has its R line at the baseline.
    c.rms = n > 0 ? std::sqrt(squares / n) : 0;

    // Quadratic least-squares fit k0 + k1·x + k2·x²; when the fit fails, fit stays empty and the
    // heights are left as they are.
    if (input.rLine) {
        QVector<double> k;
        if (PolynomialRegression().fit(c.x, c.y, 2, k)) {
            c.fit.resize(n);
            for (int i = 0; i < n; ++i)
                c.fit[i] = k[0] + k[1] * x[i] + k[2] * x[i] * x[i];
            // Levelling keeps the profile around the R line instead of zero: y = 5, fit = 4, rms =
            // 1 gives 2.
            if (input.rFit) {
                for (int i = 0; i < n; ++i)
                    y[i] -= c.fit[i] - c.rms;
            }
        }
    }
    // Points made here let applyCurve hand them to the curve without walking them again.
    if (input.makePoints) {
        c.points.resize(n);
        QCPCurveData *p = c.points.data();
        for (int i = 0; i < n; ++i)
            p[i] = QCPCurveData(i, x[i], y[i]);
        c.pointsMade = true;
    }
    c.count = n;
    // Extents are taken after levelling; with no points they keep CurveData's own values.
    if (n > 0) {
        const auto xs = std::minmax_element(c.x.cbegin(), c.x.cend());
        const auto ys = std::minmax_element(c.y.cbegin(), c.y.cend());
        c.xMin = *xs.first;
        c.xMax = *xs.second;
        c.yMin = *ys.first;
        c.yMax = *ys.second;
    }
    return c;
}

// Stores the values on this thread; the R lines move only when an R line was asked for, and show
// only while the curve itself is visible.
void TraceGraphsHolder::applyCurve(const CurveData &curve)
{
    rLineEnabled = curve.rLine;
    rFitEnabled = curve.rFit;
    xValues = curve.x;
    yValues = curve.y;
    fitValues = curve.fit;
    rms = curve.rms;
    const bool rLine = curve.rLine;
    for (QCPItemStraightLine *line : qAsConst(rmsLines)) {
        if (rLine) {
            placeHorizontal(line, rms);
            line->setPen(redDotPen);
        }
        line->setSelectable(false);
        line->setVisible(rLine && mainCurve->visible());
    }

    if (curve.pointsMade) {
        // Made by a worker: the curve takes them as they are.
        mainCurve->data()->set(curve.points, true);
        // The container's storage was replaced by the worker's points, so any room
        // reserveCurvePoints made is gone.
        curveCapacity = 0;
    } else {
        setCurvePoints();
    }
    // A new version makes the param-plot key and any cached segments of the old data stop
    // matching.
    ++dataVersion;
}

void TraceGraphsHolder::setCurvePoints()
{
    // A curve of 10^6 points is rebuilt when its reading ends and at every filter
    // change: a fresh container costs more in allocation and page faults than the
    // copy, so the points the curve holds (those drawn while reading) are reused.
    const QSharedPointer<QCPCurveDataContainer> data = mainCurve->data();
    const int n = xValues.size();
    const int reused = std::min(n, data->size());
    // Read only: the values may share their storage with a worker's result.
    const double *xs = xValues.constData();
    const double *ys = yValues.constData();
    auto it = data->begin();
    // Overwriting in place keeps t ascending as 0, 1, 2, …, so the container stays sorted without
    // a new sort.
    for (int i = 0; i < reused; ++i, ++it) {
        it->t = i;
        it->key = xs[i];
        it->value = ys[i];
    }
    // Every curve's t counts up from 0 by 1, so the points left over lie beyond n - 1.
    if (data->size() > n) {
        // Giving back the room would copy the whole curve.
        const bool squeeze = data->autoSqueeze();
        data->setAutoSqueeze(false);
        // Removes every point whose t exceeds n - 0.5, i.e. t ≥ n: with n = 3 the points 0–2 stay.
        data->removeAfter(n - 0.5);
        data->setAutoSqueeze(squeeze);
    } else if (n > reused) {
        QVector<QCPCurveData> tail;
        tail.reserve(n - reused);
        for (int i = reused; i < n; ++i)
            tail.append(QCPCurveData(i, xs[i], ys[i]));
        data->add(tail, true);
    }
}

double TraceGraphsHolder::unitFactorOf(const QString &unit, double fallback)
{
    // A known unit name maps to its factor (0.001, 1 or 1000); any other name returns the
    // fallback, so setUnit keeps the current factor for it.
    if (unit == QStringLiteral("мм"))
        return 0.001;
    if (unit == QStringLiteral("мкм"))
        return 1.0;
    if (unit == QStringLiteral("нм"))
        return 1000.0;
    return fallback;
}

// Gives a curve being read room for points before they arrive. It returns at once when the known
// room, the current size or an empty container already covers the request; otherwise it copies the
// points into a vector reserved to that size and hands that storage over.
void TraceGraphsHolder::reserveCurvePoints(int points)
{
    const QSharedPointer<QCPCurveDataContainer> data = mainCurve->data();
    // An empty container replaces its storage by the first points added.
    if (points <= curveCapacity || points <= data->size() || data->isEmpty())
        return;
    // The container has no reserve of its own; it takes over the storage of the vector
    // it is set to, room included.
    QVector<QCPCurveData> room;
    room.reserve(points);
    for (auto it = data->constBegin(); it != data->constEnd(); ++it)
        room.append(*it);
    data->set(room, true);
    curveCapacity = points;
}

void TraceGraphsHolder::clearCurve()
{
    // Empty vectors leave the curve with no points and no reserved room, hence the capacity reset.
    mainCurve->setData(QVector<double>(), QVector<double>());
    curveCapacity = 0;
}

void TraceGraphsHolder::setUnit(const QString &unit, bool rebuild)
{
    // With rebuild, the curve is redone using the R-line choices last applied.
    unitFactor = unitFactorOf(unit, unitFactor);
    if (rebuild)
        rebuildData(rLineEnabled, rFitEnabled);
}

void TraceGraphsHolder::setPointsMode(bool points)
{
    if (points) {
        mainCurve->setLineStyle(QCPCurve::lsNone);
        mainCurve->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssCircle, Qt::black, 1));
    } else {
        mainCurve->setLineStyle(QCPCurve::lsLine);
        mainCurve->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssNone, 6));
    }
}

// Lines and markers show only when the holder is visible and their own flag (R line, level shown,
// markers shown) is set.
void TraceGraphsHolder::setVisible(bool visible)
{
    mainCurve->setVisible(visible);
    for (QCPItemStraightLine *line : qAsConst(rmsLines))
        line->setVisible(visible && rLineEnabled);
    for (QCPItemStraightLine *line : qAsConst(levelLines))
        line->setVisible(visible && levelLinesShown);
    materialRatioGraph->setVisible(visible);
    histogramGraph->setVisible(visible);
    leftMarker->setVisible(visible && markersShown);
    rightMarker->setVisible(visible && markersShown);
}

void TraceGraphsHolder::setSelected(bool selected)
{
    this->selected = selected;
    updatePens();
}

// All three plottables get the same pen: the preference colour when selected, black otherwise,
// both at the profile line width. applyParamPlots sets the histogram's pen to none again.
void TraceGraphsHolder::updatePens()
{
    const Settings &settings = Settings::instance();
    QPen pen = blackPen;
    if (selected)
        pen = QPen(QBrush(QColor(settings.preferences.selected_graph_color), Qt::SolidPattern),
                   settings.line_width_graphs_profile, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
    else
        pen.setWidth(settings.line_width_graphs_profile);
    for (QCPAbstractPlottable *plottable :
         {static_cast<QCPAbstractPlottable *>(mainCurve), static_cast<QCPAbstractPlottable *>(histogramGraph),
          static_cast<QCPAbstractPlottable *>(materialRatioGraph)}) {
        plottable->setPen(pen);
        plottable->setAntialiased(settings.antialias);
    }
}

// Picks a material-ratio point near (level, ratio): the first point is taken, and a later one
// replaces it only when nearer in both level and ratio at once. With no points, the lines go to
// level 0. The lines are shown without regard to the holder's visibility.
void TraceGraphsHolder::showLevelAt(double ratio, double level)
{
    double picked = 0;
    bool first = true;
    double bestLevelDistance = 0;
    double bestRatioDistance = 0;
    for (auto it = materialRatioGraph->data()->constBegin(); it != materialRatioGraph->data()->constEnd(); ++it) {
        const double levelDistance = std::abs(level - it->key);
        const double ratioDistance = std::abs(ratio - it->value);
        if (first || (levelDistance < bestLevelDistance && ratioDistance < bestRatioDistance)) {
            first = false;
            picked = it->key;
            bestLevelDistance = levelDistance;
            bestRatioDistance = ratioDistance;
        }
    }
    for (QCPItemStraightLine *line : qAsConst(levelLines)) {
        placeHorizontal(line, picked);
        line->setVisible(true);
        line->setPen(blueDotPen);
        line->setSelectable(false);
    }
    levelLinesShown = true;
}

void TraceGraphsHolder::graphSelectionChanged(QCPDataSelection selection)
{
    // An empty selection hides the markers and clears their flag, so setVisible keeps them hidden.
    if (selection.dataRangeCount() == 0) {
        leftMarker->setVisible(false);
        rightMarker->setVisible(false);
        markersShown = false;
        return;
    }
    const QCPDataRange range = selection.dataRange(0);
    // Points a running recording appended are not in xValues yet: such a range is ignored.
    if (range.begin() >= 0 && range.end() > range.begin() && range.end() <= xValues.size()) {
        const double x1 = xValues.at(range.begin());
        const double x2 = xValues.at(range.end() - 1);
        // A span of one x value leaves the markers as they were.
        if (x1 == x2)
            return;
        leftMarker->setPosition(x1);
        rightMarker->setPosition(x2);
        leftMarker->label->setText(QString::number(x1, 'g', 6));
        rightMarker->label->setText(QString::number(x2, 'g', 6));
        markersShown = true;
        leftMarker->setVisible(true);
        rightMarker->setVisible(true);
    }
    qDebug() << "selection change ended";
}

// Keeps only the raw rows whose converted x lies within the selected span, then recalculates the
// trace and redraws it.
void TraceGraphsHolder::cropToSelection()
{
    const QCPDataSelection selection = mainCurve->selection();
    if (selection.dataRangeCount() == 0)
        return;
    const QCPDataRange range = selection.dataRange(0);
    if (range.begin() < 0 || range.end() <= range.begin() || range.end() > xValues.size())
        return;

    // The curve shows the working table (sorted, and shortened by a profile filter), so
    // its indexes are no raw indexes: the span is taken by x instead.
    const TData working = trace->dataSnapshot();
    if (working.isEmpty() || range.end() > working[0].size())
        return;
    const double a = working[0][range.begin()];
    const double b = working[0][range.end() - 1];
    const double low = std::min(a, b);
    const double high = std::max(a, b);

    const TData raw = trace->rawDataSnapshot();
    const TData converted = trace->convertedDataSnapshot();
    if (raw.isEmpty() || converted.isEmpty())
        return;
    // Raw and converted rows are paired by index; columns shorter than n give 0 through value().
    const int n = std::min(raw[0].size(), converted[0].size());
    TData kept(raw.size());
    for (int j = 0; j < n; ++j) {
        const double x = converted[0][j];
        if (x >= low && x <= high) {
            for (int c = 0; c < raw.size(); ++c)
                kept[c].append(raw[c].value(j));
        }
    }
    // A span that holds no raw row leaves the trace untouched.
    if (kept[0].isEmpty())
        return;
    trace->setRawData(kept);
    trace->recalculate();
    if (auto *profile = dynamic_cast<ProfileTrace *>(trace))
        profile->clearProfileCache();

    leftMarker->setVisible(false);
    rightMarker->setVisible(false);
    markersShown = false;
    rebuildData(rLineEnabled, rFitEnabled);
}

TraceGraphsHolder::ParamPlotsKey TraceGraphsHolder::currentParamPlotsKey() const
{
    return {dataVersion, histogramDensity, unitFactor, plots[0]->xAxis->range(), plots[0]->yAxis->range()};
}

TraceGraphsHolder::ParamPlotsJob TraceGraphsHolder::paramPlotsJob(const ParamPlotsKey &key) const
{
    // Cached segments go into the job only when they were made from the current data; otherwise
    // they are left empty, so computeParamPlots rebuilds them.
    ParamPlotsJob job{key, xValues, yValues, {}, {}};
    if (segmentsVersion == dataVersion) {
        job.segmentHeights = segmentHeights;
        job.areaFrom = areaFrom;
    }
    return job;
}

// Static, so it runs on the pool as well. The histogram counts only points inside the main plot's
// visible rectangle.
TraceGraphsHolder::ParamPlotsResult TraceGraphsHolder::computeParamPlots(const ParamPlotsJob &job)
{
    ParamPlotsResult r;
    r.key = job.key;
    const QCPRange &xRange = job.key.xRange;
    const QCPRange &yRange = job.key.yRange;
    r.histogram = Algos::histogramInRect(TData{job.x, job.y}, job.key.density, {xRange.lower, xRange.upper},
                                         {yRange.lower, yRange.upper});

    r.segmentHeights = job.segmentHeights;
    r.areaFrom = job.areaFrom;
    const int n = std::min(job.x.size(), job.y.size());
    // Each segment is its start height y[i] with its trapezoid area; sorted by height, areaFrom[j]
    // sums the areas of segments j to m - 1. Heights 1, 2, 3 with areas a, b, c give areaFrom =
    // a+b+c, b+c, c, 0.
    if (r.areaFrom.isEmpty()) {
        QVector<std::pair<double, double>> segments;
        if (n >= 3) {
            segments.reserve(n - 2);
            for (int i = 0; i + 2 < n; ++i)
                segments.append({job.y[i], std::abs((job.y[i] + job.y[i + 1]) * (job.x[i + 1] - job.x[i]) / 2)});
        }
        std::sort(segments.begin(), segments.end(),
                  [](const std::pair<double, double> &l, const std::pair<double, double> &rr) {
                      return l.first < rr.first;
                  });
        const int m = segments.size();
        r.segmentHeights.resize(m);
        r.areaFrom.resize(m + 1);
        r.areaFrom[m] = 0;
        for (int j = m - 1; j >= 0; --j) {
            r.segmentHeights[j] = segments[j].first;
            r.areaFrom[j] = r.areaFrom[j + 1] + segments[j].second;
        }
    }

    // Hundred levels across the visible height range; for each, upper_bound counts the segments at
    // or below it, and the area above is read from areaFrom. Level 2.5 in the example gives j = 2,
    // area c. Ratios are percentages of the largest area.
    r.ratio.resize(100);
    r.levels.resize(100);
    const double step = (yRange.upper - yRange.lower) / 100;
    double values[100];
    double max = 0;
    for (int i = 0; i < 100; ++i) {
        const double level = yRange.lower + i * step;
        const int j = int(std::upper_bound(r.segmentHeights.cbegin(), r.segmentHeights.cend(), level)
                          - r.segmentHeights.cbegin());
        values[i] = r.areaFrom[j];
        r.levels[i] = level;
        if (values[i] > max)
            max = values[i];
    }
    for (int i = 0; i < 100; ++i)
        r.ratio[i] = values[i] / max * 100;
    return r;
}

void TraceGraphsHolder::applyParamPlots(const ParamPlotsResult &r)
{
    // Segments of older data are no use any more.
    if (r.key.dataVersion == dataVersion) {
        segmentHeights = r.segmentHeights;
        areaFrom = r.areaFrom;
        segmentsVersion = dataVersion;
    }
    materialRatio = r.ratio;
    materialRatioLevels = r.levels;
    const TData &h = r.histogram;
    if (h.size() == 2) {
        histogramGraph->setData(h[0], h[1]);
        // The profile trace keeps the histogram in its own units: with factor 1000, level 500 is
        // stored as 0.5.
        if (isProfileType(trace->type)) {
            TData stored = h;
            for (double &level : stored[0])
                level /= r.key.unitFactor;
            static_cast<ProfileTrace *>(trace)->histogram = stored;
        }
    }
    histogramGraph->setPen(Qt::NoPen);
    histogramGraph->setBrush(QBrush(QColor(10, 140, 70, 160), Qt::SolidPattern));
    materialRatioGraph->setData(materialRatioLevels, materialRatio, true);
}

// Synchronous; returns true only when it drew, and false when the shown key already matches.
bool TraceGraphsHolder::recalcParamPlots()
{
    const ParamPlotsKey key = currentParamPlotsKey();
    wantedKey = key;
    if (key == shownKey)
        return false;
    applyParamPlots(computeParamPlots(paramPlotsJob(key)));
    shownKey = key;
    return true;
}

// Above workerPoints the work goes to the pool and this returns false; paramPlotsReady tells when
// it is drawn.
bool TraceGraphsHolder::requestParamPlots()
{
    if (xValues.size() <= workerPoints)
        return recalcParamPlots();
    const ParamPlotsKey key = currentParamPlotsKey();
    wantedKey = key;
    if (key == shownKey)
        return false;
    // A running worker is followed by one for the latest ranges.
    if (!paramPlotsRunning)
        startParamPlotsJob(key);
    return false;
}

namespace {

// Apart from the global pool, which the readings' workers use.
QThreadPool &paramPlotsPool()
{
    // Function-local static, made on first use and kept until the program exits.
    static QThreadPool pool;
    return pool;
}

} // namespace

void TraceGraphsHolder::startParamPlotsJob(const ParamPlotsKey &key)
{
    paramPlotsRunning = true;
    // The job carries its own copies of the values, so later changes to this holder do not reach
    // the worker.
    paramPlotsWatcher.setFuture(QtConcurrent::run(&paramPlotsPool(), &TraceGraphsHolder::computeParamPlots,
                                                  paramPlotsJob(key)));
}

void TraceGraphsHolder::onParamPlotsJobDone()
{
    paramPlotsRunning = false;
    const ParamPlotsResult result = paramPlotsWatcher.result();
    // Only a result for the latest wanted key is drawn and announced.
    if (result.key == wantedKey) {
        applyParamPlots(result);
        shownKey = result.key;
        emit paramPlotsReady();
        return;
    }
    // The plot moved meanwhile: the segments are kept, the latest ranges counted.
    if (result.key.dataVersion == dataVersion && segmentsVersion != dataVersion) {
        segmentHeights = result.segmentHeights;
        areaFrom = result.areaFrom;
        segmentsVersion = dataVersion;
    }
    // A new job starts only while the wanted key still differs from what is shown.
    if (!(wantedKey == shownKey))
        startParamPlotsJob(wantedKey);
}
