// The graphs of one trace on the three plots of the profile window.
#include "AdaptiveCurve.h"
#include "ContourTrace.h"
#include "Plot.h"
#include "ProfileTrace.h"
#include "Settings.h"
#include "TestEnvironment.h"
#include "TraceGraphsHolder.h"
#include "XAxisMarker.h"

#include <QSignalSpy>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

// A profile trace whose working table is the given table (no filter in its chain).
std::unique_ptr<ProfileTrace> profileTrace(const QVector<double> &x, const QVector<double> &z)
{
    // The post-processing chain is emptied before the table goes in, so after recalculate the
    // working table is the given x and z as they stand, and the tests below can compare drawn
    // values with their own inputs directly.
    auto trace = std::make_unique<ProfileTrace>();
    trace->clearPostProcessors();
    trace->setRawData({x, z});
    trace->recalculate();
    return trace;
}

// Reads the keys in the container's order, which for a QCPCurve is the order of its t parameter
// rather than of x, so a curve drawn in an odd order shows up here as it is stored.
QVector<double> keys(const QCPCurve *curve)
{
    QVector<double> out;
    for (auto it = curve->data()->constBegin(); it != curve->data()->constEnd(); ++it)
        out << it->key;
    return out;
}

// Walks the same container in the same order as keys, so keys(c)[i] and values(c)[i] always belong
// to one point.
QVector<double> values(const QCPCurve *curve)
{
    QVector<double> out;
    for (auto it = curve->data()->constBegin(); it != curve->data()->constEnd(); ++it)
        out << it->value;
    return out;
}

// Three plots that are never shown, each given a 400 by 300 size and viewport; the holder takes
// them as main, histogram and material-ratio plot, in that order.
struct Plots
{
    Plots()
    {
        for (Plot *plot : {&main, &hist, &rmr}) {
            plot->resize(400, 300);
            plot->setViewport(QRect(0, 0, 400, 300));
        }
    }
    Plot main, hist, rmr;
};

} // namespace

class TestTraceGraphsHolder : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void curveIsWorkingTableMinusBaselineInTheUnit_data();
    void curveIsWorkingTableMinusBaselineInTheUnit();
    void rebuildReplacesPointsDrawnWhileReading_data();
    void rebuildReplacesPointsDrawnWhileReading();
    void rLineAndStraightening();
    void selectionPlacesAndHidesMarkers();
    void cropKeepsTheSelectedSpanOfFilteredProfile();
    void cropKeepsTheSelectedSpanOfContourWithFallingX();
    void levelPickedOnlyWhenNearerInBoth_data();
    void levelPickedOnlyWhenNearerInBoth();
    void materialRatioAndHistogramOfTheView();
    void twoPointsGiveNoMaterialRatioLine();
    void longCurveIsCountedOnAWorker();
    void holderDeletedWhileAWorkerCounts();
    void destructorTakesEverythingOffThePlots();
};

// Runs before every test function: the singleton is replaced by a default Settings, so a baseline,
// filter mode or cut-off index written by one test does not reach the next.
void TestTraceGraphsHolder::init()
{
    Settings &s = Settings::instance();
    s = Settings();
    s.downer_point_y = 0;
    s.is_disabled_radius_elimination = false;
    s.preferences.profile_filter_mode = 0;
}

void TestTraceGraphsHolder::curveIsWorkingTableMinusBaselineInTheUnit_data()
{
    QTest::addColumn<QString>("unit");
    QTest::addColumn<double>("factor");
    QTest::addColumn<double>("downer");

    // The factor turns the trace's µm into the named unit: 1000 µm times 0.001 is drawn at 1 mm.
    QTest::newRow("mm") << "мм" << 0.001 << 0.0;
    QTest::newRow("µm, baseline -3") << "мкм" << 1.0 << -3.0;
    // Each value is shifted by the baseline before scaling: z = 2 with baseline 1.5 is drawn at (2
    // − 1.5) · 1000 = 500 nm.
    QTest::newRow("nm") << "нм" << 1000.0 << 1.5;
    // An unrecognised unit name falls back to a factor of 1, so the curve stays in µm.
    QTest::newRow("unknown unit keeps µm") << "дюйм" << 1.0 << 0.0;
}

void TestTraceGraphsHolder::curveIsWorkingTableMinusBaselineInTheUnit()
{
    QFETCH(QString, unit);
    QFETCH(double, factor);
    QFETCH(double, downer);
    Settings::instance().downer_point_y = downer;
    auto trace = profileTrace({0, 1000, 2500, 4000}, {2, -1, 0.5, 3});
    Plots p;
    TraceGraphsHolder holder(trace.get(), &p.main, &p.hist, &p.rmr);
    holder.setUnit(unit, true);

    QCOMPARE(holder.unitFactor, factor);
    QCOMPARE(keys(holder.mainCurve), (QVector<double>{0, 1000 * factor, 2500 * factor, 4000 * factor}));
    const QVector<double> z{2, -1, 0.5, 3};
    const QVector<double> drawn = values(holder.mainCurve);
    // Row "µm, baseline -3" traced: z = −1 is drawn at (−1 − (−3)) · 1 = 2.
    for (int i = 0; i < z.size(); ++i)
        QCOMPARE(drawn[i], (z[i] - downer) * factor);
    // xValues and yValues hold exactly the numbers drawn, in the curve's order.
    QCOMPARE(holder.xValues, keys(holder.mainCurve));
    QCOMPARE(holder.yValues, drawn);
    // The holder finds itself through its plottables.
    QCOMPARE(holder.mainCurve->property("gholder").value<TraceGraphsHolder *>(), &holder);
    // The material-ratio graph carries the same "gholder" property, so a click on any of these
    // plottables leads back to this holder.
    QCOMPARE(holder.materialRatioGraph->property("gholder").value<TraceGraphsHolder *>(), &holder);
}

void TestTraceGraphsHolder::rebuildReplacesPointsDrawnWhileReading_data()
{
    // Counts set against the four-point working table: more, equal, fewer and none, so leftovers
    // and shortfalls both surface.
    QTest::addColumn<int>("drawn");
    QTest::newRow("more drawn than the table holds") << 7;
    QTest::newRow("as many") << 4;
    QTest::newRow("fewer") << 2;
    QTest::newRow("none") << 0;
}

// The points drawn while reading (raw, appended batch by batch) give way to the working
// table: same keys, values and order as a fresh curve, nothing left over.
void TestTraceGraphsHolder::rebuildReplacesPointsDrawnWhileReading()
{
    QFETCH(int, drawn);
    auto trace = profileTrace({0, 1000, 2500, 4000}, {2, -1, 0.5, 3});
    Plots p;
    TraceGraphsHolder holder(trace.get(), &p.main, &p.hist, &p.rmr);
    // Empties the curve that construction drew, then appends raw points in batches of three as a
    // reading would: seven points arrive as 0–2, 3–5 and 6.
    holder.mainCurve->setData(QVector<double>(), QVector<double>());
    for (int i = 0; i < drawn; i += 3) {
        QVector<double> x, z;
        for (int j = i; j < std::min(drawn, i + 3); ++j) {
            // Negative keys and values above 100 differ from every point of the table, so any
            // point left over after the rebuild fails the comparisons.
            x << -50.0 * j;
            z << 100.0 + j;
        }
        holder.mainCurve->addData(x, z);
    }
    QCOMPARE(holder.mainCurve->data()->size(), drawn);

    // Judging by the tests below, the first flag shows the R line and the second straightens; both
    // off here.
    holder.rebuildData(false, false);
    QCOMPARE(keys(holder.mainCurve), (QVector<double>{0, 1000, 2500, 4000}));
    QCOMPARE(values(holder.mainCurve), (QVector<double>{2, -1, 0.5, 3}));
    QVector<double> t;
    for (auto it = holder.mainCurve->data()->constBegin(); it != holder.mainCurve->data()->constEnd(); ++it)
        t << it->t;
    // The parameter t runs 0, 1, 2, 3: the rebuild numbers the points afresh instead of keeping
    // the t of the appended batches.
    QCOMPARE(t, (QVector<double>{0, 1, 2, 3}));
}

// A parabola z = i² over 41 points, x from −20 to 20.
void TestTraceGraphsHolder::rLineAndStraightening()
{
    QVector<double> x, z;
    for (int i = -20; i <= 20; ++i) {
        x << i;
        z << i * i;
    }
    auto trace = profileTrace(x, z);
    Plots p;
    TraceGraphsHolder holder(trace.get(), &p.main, &p.hist, &p.rmr);

    holder.rebuildData(true, false);
    double squares = 0;
    for (double v : z)
        squares += v * v;
    // The mean of z² is 1445332 / 41 = 35252, so the R level sits at about 187.76.
    const double rms = std::sqrt(squares / z.size());
    QCOMPARE(holder.rms, rms);
    for (QCPItemStraightLine *line : holder.rmsLines) {
        QVERIFY(line->visible());
        QCOMPARE(line->point1->coords().y(), rms);
        QCOMPARE(line->point2->coords().y(), rms);
        QCOMPARE(line->pen().style(), Qt::DotLine);
    }
    QCOMPARE(holder.yValues, z);

    // With straightening on, every drawn value comes out at the R level for this table, within
    // 1e-6.
    holder.rebuildData(true, true);
    for (double y : holder.yValues)
        QVERIFY(std::abs(y - rms) < 1e-6);

    holder.rebuildData(false, true); // straightening needs the R line
    // With the R line off, the straightening flag has no effect: the table is drawn unchanged and
    // both R lines are hidden.
    QCOMPARE(holder.yValues, z);
    for (QCPItemStraightLine *line : holder.rmsLines)
        QVERIFY(!line->visible());
}

void TestTraceGraphsHolder::selectionPlacesAndHidesMarkers()
{
    QVector<double> x, z;
    for (int i = 0; i < 40; ++i) {
        // The fractional part gives long x values, so the labels show their rounding: x[10] =
        // 125.123456789.
        x << 12.5 * i + 0.123456789;
        z << (i % 3);
    }
    x[31] = x[30]; // two points at one x
    auto trace = profileTrace(x, z);
    trace->clearPostProcessors(); // keep the duplicate x as it is
    trace->recalculate();
    Plots p;
    TraceGraphsHolder holder(trace.get(), &p.main, &p.hist, &p.rmr);
    holder.rebuildData(false, false);

    // QCPDataRange has an exclusive end, so (10, 20) selects points 10 to 19; x[19] =
    // 237.623456789 is shown to six significant digits as "237.623".
    holder.mainCurve->setSelection(QCPDataSelection(QCPDataRange(10, 20)));
    QVERIFY(holder.markersShown);
    QCOMPARE(holder.leftMarker->line->point1->coords().x(), x[10]);
    QCOMPARE(holder.rightMarker->line->point1->coords().x(), x[19]);
    QCOMPARE(holder.leftMarker->label->text(), QString::number(x[10], 'g', 6));
    QCOMPARE(holder.rightMarker->label->text(), QString("237.623"));
    QVERIFY(holder.leftMarker->line->visible() && holder.rightMarker->label->visible());

    // One point, equal x, or points a recording has not handed over yet: no change.
    for (const QCPDataRange &range : {QCPDataRange(5, 6), QCPDataRange(30, 32), QCPDataRange(38, 45)}) {
        holder.mainCurve->setSelection(QCPDataSelection(range));
        QCOMPARE(holder.leftMarker->line->point1->coords().x(), x[10]);
        QCOMPARE(holder.rightMarker->line->point1->coords().x(), x[19]);
        QVERIFY(holder.markersShown);
    }

    // An empty selection hides both lines and labels and clears markersShown.
    holder.mainCurve->setSelection(QCPDataSelection());
    QVERIFY(!holder.markersShown);
    QVERIFY(!holder.leftMarker->line->visible() && !holder.rightMarker->label->visible());
}

void TestTraceGraphsHolder::cropKeepsTheSelectedSpanOfFilteredProfile()
{
    // A roughness profile at the 80 µm cut-off: the filter drops 40 µm at each end, so the
    // curve's point 10 is far from raw point 10.
    Settings::instance().preferences.profile_filter_mode = 1;
    // Index 4 selects the 80 µm cut-off, as checked below; 40 µm at each end is 80 raw points at
    // this 0.5 µm spacing.
    Settings::instance().spinbox_filter_length_index = 4;
    QVector<double> x, z;
    for (int i = 0; i < 1000; ++i) {
        x << 0.5 * i;
        z << std::sin(i / 5.0) + 0.01 * (i % 7);
    }
    ProfileTrace trace;
    QCOMPARE(trace.filter, 80.0);
    trace.setRawData({x, z});
    trace.recalculate();
    Plots p;
    TraceGraphsHolder holder(&trace, &p.main, &p.hist, &p.rmr);
    // The curve is drawn in mm, while the crop below is checked in the trace's own µm: the
    // selection is by point index, not by drawn x.
    holder.setUnit("мм", true);
    const TData working = trace.dataSnapshot();
    QVERIFY(working[0].first() > 30);
    const double x10 = working[0][10];
    const double x19 = working[0][19];

    holder.mainCurve->setSelection(QCPDataSelection(QCPDataRange(10, 20)));
    QVERIFY(holder.markersShown);
    holder.cropToSelection();

    const TData raw = trace.rawDataSnapshot();
    // The cropped raw table starts and ends at the x of working points 10 and 19, holding ten
    // points, so the crop maps the filtered curve's span back onto raw points.
    QCOMPARE(raw[0].first(), x10);
    QCOMPARE(raw[0].last(), x19);
    QCOMPARE(raw[0].size(), 10);
    QVERIFY(!holder.markersShown);
    QVERIFY(!holder.leftMarker->line->visible());
    // After the crop the drawn arrays follow the shortened working table and the markers are
    // hidden.
    QCOMPARE(holder.xValues.size(), trace.dataSnapshot()[0].size());
}

void TestTraceGraphsHolder::cropKeepsTheSelectedSpanOfContourWithFallingX()
{
    Settings::instance().x_axis_compression_ratio = 1;
    Settings::instance().y_axis_compression_ratio = 1;
    ContourTrace trace(CONTOUR);
    trace.clearPostProcessors();
    QVector<double> x, z1, z2;
    for (int i = 0; i < 60; ++i) {
        x << 3000 - 50 * i; // recorded right to left
        z1 << 100 + i;
        z2 << 0;
    }
    trace.setRawData({x, z1, z2});
    trace.initPostProcessors(); // sorts by x among others
    trace.recalculate();
    Plots p;
    TraceGraphsHolder holder(&trace, &p.main, &p.hist, &p.rmr);
    holder.rebuildData(false, false);
    const TData working = trace.dataSnapshot();
    const TData converted = trace.convertedDataSnapshot();
    // The working table is sorted by x, so working point 10 lies left of point 19 even though the
    // raw x falls.
    const double low = working[0][10];
    const double high = working[0][19];
    QVERIFY(low < high);

    holder.mainCurve->setSelection(QCPDataSelection(QCPDataRange(10, 20)));
    holder.cropToSelection();

    // Raw points whose converted x lies in [low, high], in their recorded order.
    QVector<double> expected;
    // Raw points are picked by their converted x but kept in raw order, so the expected list falls
    // from right to left like the recording.
    for (int j = 0; j < converted[0].size(); ++j) {
        if (converted[0][j] >= low && converted[0][j] <= high)
            expected << x[j];
    }
    QCOMPARE(expected.size(), 10);
    QCOMPARE(trace.rawDataSnapshot()[0], expected);
}

void TestTraceGraphsHolder::levelPickedOnlyWhenNearerInBoth_data()
{
    QTest::addColumn<double>("ratio");
    QTest::addColumn<double>("level");
    QTest::addColumn<double>("picked");

    // The graph walks its points by level: (4, 95 %) first, then (5, 90 %).
    QTest::newRow("nearer in both") << 89.0 << 5.1 << 5.0;
    // With ratio 96, point (5, 90) is nearer in level (0.1 against 1.1) but farther in ratio (6
    // against 1), so the first point walked, level 4, stays.
    QTest::newRow("nearer in level only") << 96.0 << 5.1 << 4.0;
}

void TestTraceGraphsHolder::levelPickedOnlyWhenNearerInBoth()
{
    QFETCH(double, ratio);
    QFETCH(double, level);
    QFETCH(double, picked);
    auto trace = profileTrace({0, 1}, {0, 1});
    Plots p;
    TraceGraphsHolder holder(trace.get(), &p.main, &p.hist, &p.rmr);
    // QCPGraph keeps its data sorted by key, so the order given here does not matter: level 4
    // comes first.
    holder.materialRatioGraph->setData({5, 4}, {90, 95});

    holder.showLevelAt(ratio, level);
    QVERIFY(holder.levelLinesShown);
    for (QCPItemStraightLine *line : holder.levelLines) {
        QVERIFY(line->visible());
        // Each level line sits at the picked level, not at the level asked for.
        QCOMPARE(line->point1->coords().y(), picked);
        QCOMPARE(line->pen().color(), QColor(Qt::blue));
    }
}

void TestTraceGraphsHolder::materialRatioAndHistogramOfTheView()
{
    QVector<double> x, z;
    for (int i = 0; i < 200; ++i) {
        x << i * 5.0;
        z << 10 + 5 * std::sin(i / 4.0);
    }
    auto trace = profileTrace(x, z);
    Plots p;
    TraceGraphsHolder holder(trace.get(), &p.main, &p.hist, &p.rmr);
    holder.setUnit("мм", true);
    // In mm the 200 points span 0 to 0.995 and the heights 0.005 to 0.015, so this view holds all
    // of them with a margin above and below.
    p.main.xAxis->setRange(0, 1);
    p.main.yAxis->setRange(0.004, 0.016);

    holder.recalcParamPlots();
    QCOMPARE(holder.materialRatio.size(), 100);
    QCOMPARE(holder.materialRatio.first(), 100.0);
    for (int i = 0; i < 100; ++i)
        QCOMPARE(holder.materialRatioLevels[i], 0.004 + i * (0.016 - 0.004) / 100);
    for (int i = 1; i < 100; ++i)
        QVERIFY(holder.materialRatio[i] <= holder.materialRatio[i - 1]);
    QCOMPARE(holder.materialRatioGraph->data()->size(), 100);

    // The histogram is drawn in mm and kept in the trace in µm.
    QVERIFY(holder.histogramGraph->data()->size() > 0);
    QCOMPARE(trace->histogram.size(), 2);
    QCOMPARE(trace->histogram[0].size(), holder.histogramGraph->data()->size());
    // The trace keeps histogram keys in µm: the drawn mm key divided by 0.001.
    QCOMPARE(trace->histogram[0].first(), holder.histogramGraph->data()->constBegin()->key / 0.001);
    QCOMPARE(holder.histogramGraph->pen().style(), Qt::NoPen);

    // A density change shows at the next computation.
    const int rows = holder.histogramGraph->data()->size();
    // Raising histogramDensity to 20 adds ten rows once the plots are counted again.
    holder.histogramDensity = 20;
    holder.recalcParamPlots();
    QCOMPARE(holder.histogramGraph->data()->size(), rows + 10);
}

void TestTraceGraphsHolder::longCurveIsCountedOnAWorker()
{
    // Past the worker's size, and the same table counted at once by a twin holder.
    const int n = TraceGraphsHolder::workerPoints + 1000;
    QVector<double> x(n), z(n);
    for (int i = 0; i < n; ++i) {
        x[i] = i * 0.5;
        z[i] = 10 + 5 * std::sin(i / 40.0) + 0.3 * std::sin(i * 1.7);
    }
    auto trace = profileTrace(x, z);
    auto twinTrace = profileTrace(x, z);
    Plots p, q;
    TraceGraphsHolder holder(trace.get(), &p.main, &p.hist, &p.rmr);
    TraceGraphsHolder twin(twinTrace.get(), &q.main, &q.hist, &q.rmr);
    holder.rebuildData(false, false);
    twin.rebuildData(false, false);
    QSignalSpy ready(&holder, &TraceGraphsHolder::paramPlotsReady);

    // Panned while the worker counts: the graphs end at the last view, drawn once for it.
    p.main.xAxis->setRange(1000, 9000);
    p.main.yAxis->setRange(4, 16);
    // A request handed to the worker returns false and leaves the work pending; the second
    // request, made while it counts, also returns false.
    QVERIFY(!holder.requestParamPlots());
    QVERIFY(holder.paramPlotsPending());
    p.main.xAxis->setRange(2000, 12000);
    p.main.yAxis->setRange(5, 15);
    QVERIFY(!holder.requestParamPlots());
    QTRY_VERIFY(!holder.paramPlotsPending());
    QVERIFY(ready.count() >= 1);
    // Nothing moved since: nothing to count.
    QVERIFY(!holder.requestParamPlots());
    QVERIFY(!holder.paramPlotsPending());

    q.main.xAxis->setRange(2000, 12000);
    q.main.yAxis->setRange(5, 15);
    // The twin counts in place on the final view, so equal results show that the worker's output
    // belongs to the last view, not the first.
    QVERIFY(twin.recalcParamPlots());
    QCOMPARE(holder.materialRatio, twin.materialRatio);
    QCOMPARE(holder.materialRatioLevels, twin.materialRatioLevels);
    QCOMPARE(trace->histogram, twinTrace->histogram);
    QCOMPARE(holder.histogramGraph->data()->size(), twin.histogramGraph->data()->size());
}

void TestTraceGraphsHolder::holderDeletedWhileAWorkerCounts()
{
    // Four times workerPoints keeps the worker busy long enough for the holder to go first.
    const int n = 4 * TraceGraphsHolder::workerPoints;
    QVector<double> x(n), z(n);
    for (int i = 0; i < n; ++i) {
        x[i] = i * 0.5;
        z[i] = std::sin(i / 30.0);
    }
    auto trace = profileTrace(x, z);
    Plots p;
    auto holder = std::make_unique<TraceGraphsHolder>(trace.get(), &p.main, &p.hist, &p.rmr);
    holder->rebuildData(false, false);
    p.main.rescaleAxes();
    holder->requestParamPlots();
    QVERIFY(holder->paramPlotsPending());
    // The trace goes with it, as a deleted trace's holder does.
    holder.reset();
    trace.reset();
    QCOMPARE(p.hist.graphCount(), 0);
    QCOMPARE(p.rmr.graphCount(), 0);

    // The worker's end finds nothing to write to; the plots serve the next trace.
    auto next = profileTrace(x, z);
    // A new holder on the same plots gets its own count of 100 levels, and the replot draws the
    // plots after the old holder is gone.
    TraceGraphsHolder again(next.get(), &p.main, &p.hist, &p.rmr);
    again.rebuildData(false, false);
    again.requestParamPlots();
    QTRY_VERIFY(!again.paramPlotsPending());
    QCOMPARE(again.materialRatioGraph->data()->size(), 100);
    p.main.replot();
}

void TestTraceGraphsHolder::twoPointsGiveNoMaterialRatioLine()
{
    auto trace = profileTrace({0, 10}, {1, 2});
    Plots p;
    TraceGraphsHolder holder(trace.get(), &p.main, &p.hist, &p.rmr);
    holder.rebuildData(false, false);
    p.main.rescaleAxes();
    // Two points give 100 levels whose ratios are all NaN, so no line is drawn.
    holder.recalcParamPlots();
    QCOMPARE(holder.materialRatio.size(), 100);
    for (double v : holder.materialRatio)
        QVERIFY(std::isnan(v));
}

void TestTraceGraphsHolder::destructorTakesEverythingOffThePlots()
{
    auto trace = profileTrace({0, 1, 2}, {0, 1, 0});
    Plots p;
    // Item counts are taken before the holder exists, so the checks after the scope show that it
    // removed exactly what it added.
    const int items[3] = {p.main.itemCount(), p.hist.itemCount(), p.rmr.itemCount()};
    {
        TraceGraphsHolder holder(trace.get(), &p.main, &p.hist, &p.rmr);
        QCOMPARE(p.main.curveCount(), 1);
        QCOMPARE(p.main.itemCount(), items[0] + 6); // R line, level line, two markers of two items
        QCOMPARE(p.hist.plottableCount(), 1);
        // The material-ratio plot gains two items from the holder, besides its graph.
        QCOMPARE(p.rmr.itemCount(), items[2] + 2);
    }
    QCOMPARE(p.main.curveCount(), 0);
    QCOMPARE(p.main.plottableCount(), 0);
    QCOMPARE(p.hist.plottableCount(), 0);
    QCOMPARE(p.rmr.plottableCount(), 0);
    QCOMPARE(p.main.itemCount(), items[0]);
    QCOMPARE(p.hist.itemCount(), items[1]);
    QCOMPARE(p.rmr.itemCount(), items[2]);
}

ARDENTIX_TEST_MAIN(TestTraceGraphsHolder)
#include "tst_tracegraphsholder.moc"
