/*
 * Tests the Plot subclass of QCustomPlot through real widget events: wheel zoom, interaction flags
 * that Plot keeps to itself, the selection marker that joins the cursor to the nearest curve
 * point, the registry of curves, and range selection by dragging the selection rectangle. Most
 * tests first call setUpRanges so that axis ranges and layout are fixed before any coordinate is
 * turned into a pixel. Then they synthesise mouse or wheel events and check the resulting state.
 * CountingPlot counts how often the rectangle's signals reach processRectSelection, which shows
 * which connections exist in each selection-rect mode.
 */
#include "AdaptiveCurve.h"
#include "Plot.h"
#include "PlotTestSupport.h"
#include "SelectionRect.h"
#include "TestEnvironment.h"

#include <QSignalSpy>

using namespace PlotTestSupport;

namespace {

// A plot that counts how often a rectangle signal reaches the range selection.
class CountingPlot : public Plot
{
public:
    // Incremented once per call of processRectSelection and never reset by the plot itself; tests
    // reset it between the signals they compare.
    int calls = 0;

protected:
    // Forwards to the base class after counting, so the selection behaves exactly as in a plain
    // Plot.
    void processRectSelection(QRect rect, QMouseEvent *event) override
    {
        ++calls;
        Plot::processRectSelection(rect, event);
    }
};

// A horizontal line of 50 points at x = 0..49 on a plot whose x axis shows -1..50.
QCPCurve *addLine(Plot *plot, double y)
{
    auto *curve = new QCPCurve(plot->xAxis, plot->yAxis);
    QVector<double> x, v;
    for (int i = 0; i < 50; ++i) {
        x << i;
        v << y;
    }
    curve->setData(x, v);
    // Data-range selectability is what lets a drag select a run of points (begin/end indices)
    // instead of the whole curve.
    curve->setSelectable(QCP::stDataRange);
    return curve;
}

// One spare unit on each side of the 0..49 keys keeps every line point inside the axis rectangle,
// and the layout pass afterwards makes coordToPixel and pixelToCoord agree with what a mouse event
// hits.
void setUpRanges(Plot *plot)
{
    plot->xAxis->setRange(-1, 50);
    plot->yAxis->setRange(0, 100);
    layOut(plot);
}

// A one-point curve `distance` pixels from `cursor` in the direction `angle`.
QCPCurve *addPointAt(Plot *plot, const QPoint &cursor, double distance, double angle)
{
    auto *curve = new QCPCurve(plot->xAxis, plot->yAxis);
    // Widget pixel y grows downward, so a positive angle turns clockwise on screen; 0.3 and 2.5
    // radians put two points on clearly different sides of the cursor.
    const double px = cursor.x() + distance * qCos(angle);
    const double py = cursor.y() + distance * qSin(angle);
    curve->addData(plot->xAxis->pixelToCoord(px), plot->yAxis->pixelToCoord(py));
    return curve;
}

// Used as a cursor position that lies inside the axis rectangle whatever the widget's size.
QPoint axisRectCentre(Plot *plot)
{
    return plot->axisRect()->rect().center();
}

} // namespace

// Each slot builds its own Plot, so no state carries over between tests; the _data slots feed rows
// to the slot of the same name.
class TestPlot : public QObject
{
    Q_OBJECT

private slots:
    // A wheel over a long curve partly out of view zooms as before, without hit-testing
    // the curve (which maps every point there); outside the wheel the curve answers.
    void wheelOverACurveZoomsWithoutHitTestingIt()
    {
        Plot plot;
        plot.setInteractions(QCP::iRangeZoom);
        auto *curve = new AdaptiveCurve(plot.xAxis, plot.yAxis);
        for (int i = 0; i <= 1000; ++i)
            curve->addData(i * 0.01, 0.5);
        plot.xAxis->setRange(2, 6);
        plot.yAxis->setRange(0, 1);
        PlotTestSupport::layOut(&plot);
        const QPoint pos(int(plot.xAxis->coordToPixel(4)), int(plot.yAxis->coordToPixel(0.5)));
        // Outside a wheel event the curve answers with a distance below one pixel at (4, 0.5),
        // which sets the baseline for the comparison during the wheel.
        QVERIFY(curve->selectTest(pos, false) >= 0);
        QVERIFY(curve->selectTest(pos, false) < 1);

        QSignalSpy wheels(&plot, &QCustomPlot::mouseWheel);
        double duringWheel = 0;
        // The lambda runs while the wheel event is being handled, so duringWheel records what
        // hit-testing returns inside that window.
        connect(&plot, &QCustomPlot::mouseWheel, &plot,
                [&](QWheelEvent *) { duringWheel = curve->selectTest(pos, false); });
        QWheelEvent event(QPointF(pos), QPointF(plot.mapToGlobal(pos)), QPoint(), QPoint(0, 120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(&plot, &event);
        QCOMPARE(wheels.count(), 1);
        // -1 is the "not hit" value, so inside the wheel the curve is never hit-tested, even at a
        // point it passes through.
        QCOMPARE(duringWheel, -1.0);
        // A positive angle delta of 120 zooms in, so the visible x span has to shrink below the 4
        // units set by setRange(2, 6).
        QVERIFY(plot.xAxis->range().size() < 4 - 1e-9);
        // The wheel flag must be cleared again afterwards, otherwise the last check would also
        // return -1.
        QVERIFY(!plot.isInWheelEvent());
        QVERIFY(curve->selectTest(pos, false) >= 0);
    }

    void ownFlagsNeverReachTheLibrary()
    {
        Plot plot;
        setUpRanges(&plot);
        QCPCurve *curve = addLine(&plot, 50);

        // The profile window's marker mode.
        plot.setInteractions(QCP::iSelectPlottables | Plot::iKeepSelections
                             | Plot::iRangeSelection);
        // 0x308 minus the library's 0x008 for iSelectPlottables leaves 0x300 for Plot's two own
        // flags; removing iKeepSelections later leaves 0x208, so iKeepSelections is 0x100 and
        // iRangeSelection is 0x200.
        QCOMPARE(int(plot.interactions()), 0x308);
        // Read through the base class, only the library flag is left, so the library never sees
        // the extra bits.
        QCOMPARE(int(static_cast<QCustomPlot &>(plot).interactions()), 0x008);

        // In the library 0x100 would make the curve answer beyond the axis rectangle.
        const QPoint outside(2, plot.axisRect()->rect().center().y());
        QVERIFY(!plot.axisRect()->rect().contains(outside));
        QCOMPARE(curve->selectTest(outside, true), -1.0);

        plot.setInteraction(Plot::iKeepSelections, false);
        QCOMPARE(int(plot.interactions()), 0x208);
    }

    void markerExistsExactlyWhileRangeSelectionIsSet()
    {
        Plot plot;
        setUpRanges(&plot);
        // The default selection rectangle is expected to be Plot's own SelectionRect, whose
        // drawRect state follows the marker.
        auto *rect = qobject_cast<SelectionRect *>(plot.selectionRect());
        QVERIFY(rect);
        {
            MessageLog log;
            plot.setInteraction(QCP::iSelectItems);
            QVERIFY(log.messages().isEmpty());
            QVERIFY(!plot.selectionMarker());
        }
        {
            MessageLog log;
            // Setting the same flags twice must log only one creation: the marker is created when
            // the flag turns on, not on every call.
            plot.setInteractions(Plot::iRangeSelection | QCP::iRangeZoom);
            plot.setInteractions(Plot::iRangeSelection | QCP::iRangeZoom);
            QCOMPARE(log.count("created selection marker"), 1);
        }
        QCPItemLine *marker = plot.selectionMarker();
        QVERIFY(marker);
        QCOMPARE(plot.itemCount(), 1);
        // The marker has to be alone on overlay2 so that a mouse move can repaint that one layer
        // without a full replot.
        QCOMPARE(marker->layer()->name(), QString("overlay2"));
        QCOMPARE(marker->layer()->children().size(), 1);
        QVERIFY(!marker->selectable());
        QVERIFY(marker->visible());
        // While the marker exists the rectangle is not drawn; after the marker is deleted, drawing
        // comes back (checked at the end).
        QVERIFY(!rect->drawRect());

        // Any call brings the marker in line with the flag.
        plot.setInteraction(QCP::iSelectItems, false);
        QCOMPARE(plot.selectionMarker(), marker);
        {
            MessageLog log;
            plot.setInteraction(Plot::iRangeSelection, false);
            QCOMPARE(log.count("deleted selection marker"), 1);
        }
        QVERIFY(!plot.selectionMarker());
        QCOMPARE(plot.itemCount(), 0);
        QVERIFY(rect->drawRect());
    }

    void markerLayerIsBufferedAboveOverlay()
    {
        Plot plot;
        QCPLayer *overlay2 = plot.layer("overlay2");
        QVERIFY(overlay2);
        QCOMPARE(overlay2->mode(), QCPLayer::lmBuffered);
        QCOMPARE(overlay2->index(), plot.layer("overlay")->index() + 1);
        // overlay2 sits directly above "overlay" and is the topmost layer, so the marker is drawn
        // over everything else.
        QCOMPARE(overlay2->index(), plot.layerCount() - 1);
        // Creating the extra layer must not change the current layer, so items and plottables
        // added later still go to "main".
        QCOMPARE(plot.currentLayer()->name(), QString("main"));
    }

    void markerGoesToNearestCurve_data()
    {
        QTest::addColumn<double>("first");
        QTest::addColumn<double>("second");
        QTest::addColumn<int>("marked");
        // Distances are compared against the integer part of the best so far.
        QTest::newRow("4.9 then 4.2: same integer part") << 4.9 << 4.2 << 0;
        // Traced: the best so far is 4.9, its integer part is 4 and 3.9 < 4, so curve 1 wins; in
        // the row above, 4.2 is not below 4, so curve 0 stays.
        QTest::newRow("4.9 then 3.9") << 4.9 << 3.9 << 1;
        QTest::newRow("3.2 then 3.7") << 3.2 << 3.7 << 0;
        QTest::newRow("2 then 6") << 2.0 << 6.0 << 0;
        QTest::newRow("6 then 2") << 6.0 << 2.0 << 1;
    }

    void markerGoesToNearestCurve()
    {
        QFETCH(double, first);
        QFETCH(double, second);
        QFETCH(int, marked);

        Plot plot;
        setUpRanges(&plot);
        plot.setInteractions(Plot::iRangeSelection);
        const QPoint cursor = axisRectCentre(&plot);
        QCPCurve *curves[] = {addPointAt(&plot, cursor, first, 0.3),
                              addPointAt(&plot, cursor, second, 2.5)};
        // A replot is needed so that the new curves take part in hit-testing before the move; the
        // spy below is created only after it, so it counts replots caused by the move alone.
        plot.replot();

        QSignalSpy replots(&plot, &QCustomPlot::afterReplot);
        sendMouse(&plot, QEvent::MouseMove, cursor);

        QCPCurve *expected = curves[marked];
        QCOMPARE(plot.markedCurve(), expected);
        QCOMPARE(plot.markedDataIndex(), qint64(0));
        QCPItemLine *marker = plot.selectionMarker();
        // The marker runs from the cursor, in plot coordinates, to the single data point of the
        // chosen curve.
        QCOMPARE(marker->start->coords(),
                 QPointF(plot.xAxis->pixelToCoord(cursor.x()), plot.yAxis->pixelToCoord(cursor.y())));
        QCOMPARE(marker->end->coords(),
                 QPointF(expected->data()->at(0)->key, expected->data()->at(0)->value));
        // Only the marker's layer is redrawn on a move.
        QCOMPARE(replots.count(), 0);
    }

    void markerIgnoresUnselectableAndMissingCurves()
    {
        Plot plot;
        setUpRanges(&plot);
        plot.setInteractions(Plot::iRangeSelection);
        const QPoint cursor = axisRectCentre(&plot);
        QSignalSpy replots(&plot, &QCustomPlot::afterReplot);
        // The marker's initial coordinates are recorded so that a move with no candidate curve can
        // be shown to leave them untouched.
        const QPointF start = plot.selectionMarker()->start->coords();
        const QPointF end = plot.selectionMarker()->end->coords();

        sendMouse(&plot, QEvent::MouseMove, cursor);
        QVERIFY(!plot.markedCurve());
        QCOMPARE(plot.markedDataIndex(), qint64(-1));
        QCOMPARE(plot.selectionMarker()->start->coords(), start);
        QCOMPARE(plot.selectionMarker()->end->coords(), end);

        QCPCurve *curve = addPointAt(&plot, cursor, 0.5, 0);
        // A curve only half a pixel away is still skipped once it cannot be selected.
        curve->setSelectable(QCP::stNone);
        plot.replot();
        replots.clear();
        sendMouse(&plot, QEvent::MouseMove, cursor);
        QVERIFY(!plot.markedCurve());
        QCOMPARE(plot.selectionMarker()->start->coords(), start);
        QCOMPARE(plot.selectionMarker()->end->coords(), end);
        // No replot was triggered because nothing was marked.
        QCOMPARE(replots.count(), 0);
    }

    void hiddenMarkerTracksAfterMoveReceivers()
    {
        Plot plot;
        setUpRanges(&plot);
        plot.setInteractions(Plot::iRangeSelection);
        QCPCurve *curve = addLine(&plot, 50);
        plot.setSelectionMarkerVisible(false);

        // Starting with a non-null value proves that the receiver really ran and saw nullptr.
        QCPCurve *seenByReceiver = curve;
        connect(&plot, &QCustomPlot::mouseMove, &plot,
                [&] { seenByReceiver = plot.markedCurve(); });
        sendMouse(&plot, QEvent::MouseMove, pixelOf(curve, 7, 52));

        // Receivers of mouseMove run before the marked curve is updated; afterwards point 7 is
        // marked even though the marker is hidden.
        QCOMPARE(seenByReceiver, static_cast<QCPCurve *>(nullptr));
        QCOMPARE(plot.markedCurve(), curve);
        QCOMPARE(plot.markedDataIndex(), qint64(7));
        QVERIFY(!plot.selectionMarker()->visible());
    }

    void markerFollowsAxesRepointedAfterLayoutRebuild()
    {
        Plot plot;
        plot.setInteractions(Plot::iRangeSelection);
        // A form rebuilding the layout: the old axes go, xAxis/yAxis are re-pointed.
        plot.plotLayout()->clear();
        // Clearing the layout removes the old axes, and xAxis reads as null after it.
        QVERIFY(!plot.xAxis);
        auto *rect = new QCPAxisRect(&plot);
        plot.plotLayout()->addElement(0, 0, rect);
        plot.xAxis = rect->axis(QCPAxis::atBottom);
        plot.yAxis = rect->axis(QCPAxis::atLeft);
        setUpRanges(&plot);
        QCPCurve *curve = addLine(&plot, 50);

        const QPoint cursor = pixelOf(curve, 12, 60);
        sendMouse(&plot, QEvent::MouseMove, cursor);
        QCPItemLine *marker = plot.selectionMarker();
        QCOMPARE(plot.markedDataIndex(), qint64(12));
        // The marker's positions use the re-pointed axes, so its end lands exactly on the pixel of
        // point (12, 50).
        QCOMPARE(marker->end->keyAxis(), plot.xAxis);
        QCOMPARE(marker->end->valueAxis(), plot.yAxis);
        QCOMPARE(marker->end->pixelPosition(), curve->coordsToPixels(12, 50));
        QCOMPARE(marker->start->pixelPosition().toPoint(), cursor);
    }

    void removedCurveIsNeverHandedOut()
    {
        Plot plot;
        setUpRanges(&plot);
        plot.setInteractions(Plot::iRangeSelection);
        QCPCurve *curve = addLine(&plot, 50);
        sendMouse(&plot, QEvent::MouseMove, pixelOf(curve, 7, 50));
        QCOMPARE(plot.markedCurve(), curve);

        // After removal, markedCurve must not return the removed pointer, and the index falls back
        // to -1.
        QVERIFY(plot.removePlottable(curve));
        QVERIFY(!plot.markedCurve());
        QCOMPARE(plot.markedDataIndex(), qint64(-1));
    }

    void registryKeepsCurvesInCreationOrder()
    {
        Plot plot;
        auto *a = new QCPCurve(plot.xAxis, plot.yAxis);
        // Graphs do not count as curves, so the registry has three entries although the plot holds
        // four plottables.
        QCPGraph *graph = plot.addGraph();
        auto *b = new AdaptiveCurve(plot.xAxis, plot.yAxis);
        auto *c = new QCPCurve(plot.xAxis, plot.yAxis);

        QCOMPARE(plot.curveCount(), 3);
        QCOMPARE(plot.curve(0), a);
        QCOMPARE(plot.curve(1), static_cast<QCPCurve *>(b));
        QCOMPARE(plot.curve(2), c);
        // Without an index, curve() returns the most recently registered curve.
        QCOMPARE(plot.curve(), c);

        QVERIFY(plot.removePlottable(b));
        QCOMPARE(plot.curveCount(), 2);
        QCOMPARE(plot.curve(0), a);
        QCOMPARE(plot.curve(1), c);

        // The library's other removal paths keep the registry right as well.
        QVERIFY(plot.removePlottable(plot.plottableCount() - 1));
        QCOMPARE(plot.curve(), a);
        QVERIFY(plot.removeGraph(graph));
        QCOMPARE(plot.curveCount(), 1);
        plot.clearPlottables();
        QCOMPARE(plot.curveCount(), 0);

        MessageLog log;
        // An empty registry answers curve() with null and without a warning, unlike an explicit
        // out-of-range index.
        QVERIFY(!plot.curve());
        QVERIFY(log.messages().isEmpty());
    }

    void removingForeignPlottableChangesNothing()
    {
        Plot plot, other;
        auto *mine = new QCPCurve(plot.xAxis, plot.yAxis);
        auto *foreign = new QCPCurve(other.xAxis, other.yAxis);
        // A plottable of another plot is refused, and both registries stay as they were.
        QVERIFY(!plot.removePlottable(foreign));
        QCOMPARE(plot.curveCount(), 1);
        QCOMPARE(plot.curve(0), mine);
        QCOMPARE(other.curve(0), foreign);
    }

    void curveIndexOutOfBounds_data()
    {
        QTest::addColumn<int>("index");
        QTest::newRow("-1") << -1;
        // 2 equals curveCount here, the first index past the end.
        QTest::newRow("curveCount") << 2;
    }

    void curveIndexOutOfBounds()
    {
        QFETCH(int, index);
        Plot plot;
        new QCPCurve(plot.xAxis, plot.yAxis);
        new QCPCurve(plot.xAxis, plot.yAxis);
        MessageLog log;
        QVERIFY(!plot.curve(index));
        QCOMPARE(log.messages(),
                 QStringList(QString("QCPCurve* QCustomPlot::curve(int) const index out of bounds: %1")
                                 .arg(index)));
    }

    void registerCurveReportsRejections()
    {
        Plot plot;
        auto *curve = new QCPCurve(plot.xAxis, plot.yAxis);
        MessageLog log;
        QVERIFY(!plot.registerCurve(nullptr));
        // The constructor has already registered the curve, so registering it a second time is
        // refused; the count stays 1.
        QVERIFY(!plot.registerCurve(curve));
        QCOMPARE(log.messages(),
                 QStringList({"bool QCustomPlot::registerCurve(QCPCurve*) passed graph is zero",
                              "bool QCustomPlot::registerCurve(QCPCurve*) graph already "
                              "registered with this QCustomPlot"}));
        QCOMPARE(plot.curveCount(), 1);
    }

    void dragSelectsRangeBetweenNearestPoints_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::newRow("select, 40 to 10") << int(QCP::srmSelect) << 40 << 10;
        QTest::newRow("select, 10 to 40") << int(QCP::srmSelect) << 10 << 40;
        QTest::newRow("realtime, 40 to 10") << int(Plot::srmSelectRealtime) << 40 << 10;
        QTest::newRow("realtime, 10 to 40") << int(Plot::srmSelectRealtime) << 10 << 40;
    }

    void dragSelectsRangeBetweenNearestPoints()
    {
        QFETCH(int, mode);
        QFETCH(int, from);
        QFETCH(int, to);
        Plot plot;
        setUpRanges(&plot);
        // The line at y = 80 comes first and is curve 0; it must not be selected by a drag near
        // the y = 50 line.
        addLine(&plot, 80);
        QCPCurve *curve = addLine(&plot, 50);
        plot.replot();
        plot.setInteractions(QCP::iSelectPlottables | Plot::iRangeSelection);
        plot.setSelectionRectMode(QCP::SelectionRectMode(mode));
        QSignalSpy byUser(&plot, &QCustomPlot::selectionChangedByUser);

        // Slightly off the line, as a hand would be.
        drag(&plot, pixelOf(curve, from, 51), pixelOf(curve, to, 49));

        // The drag runs from 51 to 49, about one unit off the line, in either direction; both snap
        // to the nearest points and give the single range 10..40.
        QCOMPARE(curve->selection().dataRangeCount(), 1);
        QCOMPARE(curve->selection().dataRange(0).begin(), 10);
        QCOMPARE(curve->selection().dataRange(0).end(), 40);
        // curve(0) is the line at y = 80, which the drag never came near.
        QVERIFY(!plot.curve(0)->selected());
        QVERIFY(byUser.count() >= 1);
    }

    void realtimeDragSelectsWhileMoving()
    {
        Plot plot;
        setUpRanges(&plot);
        QCPCurve *curve = addLine(&plot, 50);
        plot.setInteractions(QCP::iSelectPlottables | Plot::iRangeSelection);
        plot.setSelectionRectMode(Plot::srmSelectRealtime);
        QSignalSpy changes(curve, SIGNAL(selectionChanged(QCPDataSelection)));

        sendMouse(&plot, QEvent::MouseButtonPress, pixelOf(curve, 30, 50), Qt::LeftButton,
                  Qt::LeftButton);
        // The buttons argument still holds LeftButton, so this is a drag in progress, and the
        // realtime mode updates the selection before release.
        sendMouse(&plot, QEvent::MouseMove, pixelOf(curve, 20, 50), Qt::NoButton,
                  Qt::LeftButton);
        QVERIFY(changes.count() >= 1);
        QCOMPARE(curve->selection().dataRange(0).begin(), 20);
        QCOMPARE(curve->selection().dataRange(0).end(), 30);

        // The cursor leaving the axis rectangle counts at its edge.
        sendMouse(&plot, QEvent::MouseMove, QPoint(1, pixelOf(curve, 0, 50).y()), Qt::NoButton,
                  Qt::LeftButton);
        QCOMPARE(curve->selection().dataRange(0).begin(), 0);
        QCOMPARE(curve->selection().dataRange(0).end(), 30);
        // A pixel at x = 1 lies left of the axis rectangle and is clamped to its edge, where the
        // nearest point is 0.
        sendMouse(&plot, QEvent::MouseButtonRelease, QPoint(1, pixelOf(curve, 0, 50).y()),
                  Qt::LeftButton, Qt::NoButton);
        // Releasing outside keeps the range that was reached while dragging.
        QCOMPARE(curve->selection().dataRange(0).end(), 30);
    }

    void dragWithinOnePointSelectsNothing()
    {
        Plot plot;
        setUpRanges(&plot);
        QCPCurve *curve = addLine(&plot, 50);
        plot.setInteractions(QCP::iSelectPlottables | Plot::iRangeSelection);
        plot.setSelectionRectMode(Plot::srmSelectRealtime);
        const QPoint start = pixelOf(curve, 20, 50);
        // A purely vertical drag stays on point 20, so begin and end coincide and no range is
        // selected.
        drag(&plot, start, start + QPoint(0, 12));
        QVERIFY(!curve->selected());
    }

    void keepSelectionsDecidesDeselection_data()
    {
        QTest::addColumn<bool>("keep");
        QTest::addColumn<bool>("modifier");
        QTest::newRow("keep") << true << false;
        QTest::newRow("keep, multi-select modifier") << true << true;
        QTest::newRow("no keep") << false << false;
        QTest::newRow("no keep, multi-select modifier") << false << true;
    }

    void keepSelectionsDecidesDeselection()
    {
        QFETCH(bool, keep);
        QFETCH(bool, modifier);
        Plot plot;
        setUpRanges(&plot);
        QCPCurve *other = addLine(&plot, 30);
        QCPCurve *target = addLine(&plot, 70);
        other->setSelection(QCPDataSelection(QCPDataRange(5, 15)));
        QCP::Interactions flags = QCP::iSelectPlottables | Plot::iRangeSelection;
        if (keep)
            flags |= Plot::iKeepSelections;
        plot.setInteractions(flags);
        plot.setSelectionRectMode(QCP::srmSelect);

        drag(&plot, pixelOf(target, 40, 70), pixelOf(target, 10, 70), 8,
             modifier ? plot.multiSelectModifier() : Qt::NoModifier);

        QCOMPARE(target->selection().dataRange(0).begin(), 10);
        QCOMPARE(target->selection().dataRange(0).end(), 40);
        // Only iKeepSelections keeps the other curve's 5..15 selection; the multi-select modifier
        // alone does not keep it.
        QCOMPARE(other->selected(), keep);
    }

    void rectangleConnectionsFollowMode_data()
    {
        QTest::addColumn<QList<int>>("modes");
        QTest::addColumn<int>("onChanged");
        QTest::addColumn<int>("onAccepted");
        const int realtime = Plot::srmSelectRealtime;
        // The two counts are how often changed() and accepted() reach processRectSelection after
        // the listed modes are set in order.
        QTest::newRow("realtime") << QList<int>{realtime} << 1 << 1;
        QTest::newRow("realtime twice") << QList<int>{realtime, realtime} << 1 << 1;
        // Leaving realtime for select drops the changed() connection but keeps accepted(); setting
        // realtime twice does not duplicate either one.
        QTest::newRow("realtime, select") << QList<int>{realtime, QCP::srmSelect} << 0 << 1;
        QTest::newRow("select, realtime") << QList<int>{QCP::srmSelect, realtime} << 1 << 1;
        QTest::newRow("realtime, select, realtime")
            << QList<int>{realtime, QCP::srmSelect, realtime} << 1 << 1;
        // Zoom and none modes connect neither signal to the range selection.
        QTest::newRow("realtime, zoom") << QList<int>{realtime, QCP::srmZoom} << 0 << 0;
        QTest::newRow("realtime, none") << QList<int>{realtime, QCP::srmNone} << 0 << 0;
    }

    void rectangleConnectionsFollowMode()
    {
        QFETCH(QList<int>, modes);
        QFETCH(int, onChanged);
        QFETCH(int, onAccepted);
        CountingPlot plot;
        for (int mode : modes)
            plot.setSelectionRectMode(QCP::SelectionRectMode(mode));

        // The event is only a carrier for the signals; its position and buttons play no part.
        QMouseEvent event(QEvent::MouseMove, QPointF(), Qt::NoButton, Qt::NoButton,
                          Qt::NoModifier);
        // Emitting the rectangle's signal directly checks the connection itself, without any mouse
        // handling.
        emit plot.selectionRect()->changed(QRect(), &event);
        QCOMPARE(plot.calls, onChanged);
        plot.calls = 0;
        emit plot.selectionRect()->accepted(QRect(), &event);
        QCOMPARE(plot.calls, onAccepted);
    }

    void newRectangleGetsRealtimeConnections()
    {
        CountingPlot plot;
        plot.setSelectionRectMode(Plot::srmSelectRealtime);
        auto *rect = new SelectionRect(&plot);
        // A rectangle installed after the mode was chosen gets the realtime connections too, so
        // both signals count.
        plot.setSelectionRect(rect);
        QMouseEvent event(QEvent::MouseMove, QPointF(), Qt::NoButton, Qt::NoButton,
                          Qt::NoModifier);
        emit rect->changed(QRect(), &event);
        emit rect->accepted(QRect(), &event);
        QCOMPARE(plot.calls, 2);
    }

    void noneModeCancelsActiveDrag()
    {
        Plot plot;
        setUpRanges(&plot);
        plot.setSelectionRectMode(QCP::srmSelect);
        const QPoint start = axisRectCentre(&plot);
        sendMouse(&plot, QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
        sendMouse(&plot, QEvent::MouseMove, start + QPoint(20, 20), Qt::NoButton, Qt::LeftButton);
        QVERIFY(plot.selectionRect()->isActive());
        // Switching to srmNone in the middle of a drag cancels the active rectangle.
        plot.setSelectionRectMode(QCP::srmNone);
        QVERIFY(!plot.selectionRect()->isActive());
    }

    void openGlRequestIsDroppedWithoutOpenGlSupport()
    {
        // The test only has meaning when the library lacks OpenGL; otherwise the request would be
        // honoured.
        if (Plot::openGlAvailable())
            QSKIP("the plotting library was built with OpenGL");
        Plot plot;
        MessageLog log;
        // The request is dropped without a warning in the log, and openGl() keeps reporting false.
        plot.setOpenGl(true);
        QVERIFY(log.messages().isEmpty());
        QVERIFY(!plot.openGl());
    }
};

ARDENTIX_TEST_MAIN(TestPlot)
#include "tst_plot.moc"
