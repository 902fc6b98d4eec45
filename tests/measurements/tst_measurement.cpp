/*
 * Tests the Measurement base class through ProbeMeasurement, a minimal subclass placed on a
 * MeasurementPlotFixture plot. The tests cover the label following the mouse and its millimetre
 * scaling, segment bookkeeping, validity of the last segment, finishing, id numbering, CurvePoint
 * lookup, the lifetime of reper points, and the ReperPointController's snapping and highlighting.
 * Each test builds its own fixture. init resets the process-wide axis unit so that one test's
 * change cannot reach the next. Tests judge when the base class asked for a recalculation by
 * comparing measurementChanged emissions with the probe's recalculate counter.
 */
#include "CurvePoint.h"
#include "Measurement.h"
#include "MeasurementPlotFixture.h"
#include "ReperPoint.h"
#include "ReperPointController.h"
#include "Settings.h"
#include "TestEnvironment.h"

#include <QCursor>
#include <QSignalSpy>

namespace {

// The smallest tool: counts its recalculations, value = number of segments.
class ProbeMeasurement : public Measurement
{
public:
    // The third base argument is the number of reper points to create; the snap-point tests pass 1
    // or 2 and expect that many points, each adding one curve to the plot.
    ProbeMeasurement(Plot *plot, int reperPoints = 0)
        : Measurement(0, plot, reperPoints)
    {
    }
    QString name() const override { return QStringLiteral("Проба"); }
    QString valueText() const override { return QString::number(value()); }
    // The segment count doubles as the value, and valueText prints the same number, so the segment
    // list can be read through the value interface.
    double value() const override { return segmentCount(); }
    void recalculate() override { ++recalculations; }
    QString groupName() const override { return QString(); }
    void setLargeFont(bool) override {}
    void updateLabelText() override {}
    // Writes the base class's flag directly, so finishedToolNoLongerFollowsTheMouse can check that
    // finish() clears it.
    void setHighlighted(bool on) override { mHighlighted = on; }

    // Incremented only by recalculate(); the tests expect it to equal the number of
    // measurementChanged emissions, which is one per accepted mouse move and none after finish().
    int recalculations = 0;
};

} // namespace

class TestMeasurement : public QObject
{
    Q_OBJECT

private slots:
    // QSignalSpy and QVariant::value<ReperPoint *>() need the metatype registered before any
    // reperPointChanged emission is recorded.
    void initTestCase() { qRegisterMetaType<ReperPoint *>(); }
    // Settings is a singleton shared by all tests, and labelFollowsTheMouseInMillimetres sets the
    // unit to 1.
    void init() { Settings::instance().axis_unit = 0; }

    void labelFollowsTheMouseInMillimetres()
    {
        MeasurementPlotFixture f;
        f.plot.xAxis->setRange(0, 3000);
        f.plot.replot();
        // Set after the replot and before the measurement exists; with unit 1 the label's
        // millimetre x is expected to be the plot x times 0.001, so about 1500 becomes about 1.5.
        Settings::instance().axis_unit = 1;
        ProbeMeasurement m(&f.plot);
        QSignalSpy changed(&m, &Measurement::measurementChanged);

        const QPoint at = f.pixel(1500, 50);
        // The mouse lands on a whole pixel, so the expected x is recomputed from that pixel and
        // passed through float rather than assumed to be exactly 1500.
        const double x = double(float(f.plot.xAxis->pixelToCoord(at.x())));
        f.move(at, Qt::NoButton);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(m.recalculations, 1);
        QVERIFY(qAbs(x - 1500) < 10);
        // labelPositionMm carries the 0.001 factor, while labelPosition below stays in plot units
        // within 1e-3.
        QVERIFY(qAbs(m.labelPositionMm().x() - x * 0.001) < 1e-9);
        QVERIFY(qAbs(m.labelPosition().x() - x) < 1e-3);
    }

    void secondRangeNeverOverwritesTheFirst()
    {
        MeasurementPlotFixture f;
        ProbeMeasurement m(&f.plot);
        QCPCurve *c0 = f.traces[0];
        QCPCurve *c1 = f.traces[1];

        // Both ranges go to segment 0, and the second replaces the first, so the count stays 1 and
        // the end becomes 20.
        m.onSegmentSelected(QCPDataRange(10, 12), c0);
        m.onSegmentSelected(QCPDataRange(10, 20), c0);
        m.onSegmentSelected(QCPDataRange(1, 2), nullptr); // no curve: ignored
        QCOMPARE(m.segmentCount(), 1);
        QCOMPARE(m.segment(0)->end, quint64(20));

        // nextSegment appends an empty placeholder segment and makes it current (index 1); it has
        // no curve, so allSegmentsHaveCurve turns false.
        m.nextSegment();
        QCOMPARE(m.segmentCount(), 2);
        QCOMPARE(m.currentSegment(), quint64(1));
        QVERIFY(!m.allSegmentsHaveCurve());
        QVERIFY(!m.isLastSegmentValid()); // the placeholder

        // From now on selections fill segment 1 only; segment 0 keeps begin 10 and curve c0, as
        // the comparisons below show.
        m.onSegmentSelected(QCPDataRange(30, 40), c1);
        m.onSegmentSelected(QCPDataRange(30, 45), c1);
        QCOMPARE(m.segmentCount(), 2);
        QCOMPARE(m.segment(0)->begin, quint64(10));
        QCOMPARE(m.segment(0)->curve, c0);
        QCOMPARE(m.segment(1)->end, quint64(45));
        QCOMPARE(m.segment(1)->curve, c1);
        QVERIFY(m.allSegmentsHaveCurve());
        // An index past the last segment yields null.
        QVERIFY(!m.segment(2));
    }

    void lastSegmentValidity_data()
    {
        QTest::addColumn<int>("begin");
        QTest::addColumn<int>("end");
        QTest::addColumn<bool>("valid");
        // Ranges are half-open indices into the 300-point curve built below: begin equal to end
        // holds nothing, a range beginning past index 299 holds no data, and a range beginning
        // inside at 290 stays valid even though its end runs past the data.
        QTest::newRow("empty range") << 5 << 5 << false;
        QTest::newRow("one point") << 5 << 6 << true;
        QTest::newRow("both ends beyond the data") << 500 << 900 << false;
        QTest::newRow("end beyond the data") << 290 << 900 << true;
    }
    void lastSegmentValidity()
    {
        QFETCH(int, begin);
        QFETCH(int, end);
        QFETCH(bool, valid);
        MeasurementPlotFixture f;
        // The fixture's trace plus the 200 points added in the loop make 300 points; the size
        // check pins this so that the rows' bounds keep their meaning.
        QCPCurve *curve = f.addTrace([](int) { return 1.0; });
        for (int i = 100; i < 300; ++i)
            curve->addData(i, 1);
        QCOMPARE(curve->data()->size(), 300);
        ProbeMeasurement m(&f.plot);
        // With no segment at all the answer is false.
        QVERIFY(!m.isLastSegmentValid()); // no segment at all
        m.setSegment(begin, end, curve);
        QCOMPARE(m.isLastSegmentValid(), valid);
    }

    void finishedToolNoLongerFollowsTheMouse()
    {
        MeasurementPlotFixture f;
        ProbeMeasurement m(&f.plot);
        // Highlighted first so that the test can see finish() clear the flag.
        m.setHighlighted(true);
        QSignalSpy changed(&m, &Measurement::measurementChanged);
        // The unfinished tool follows the mouse: one emission, one recalculation, and the label
        // moves to the cursor.
        f.move(f.pixel(10, 10), Qt::NoButton);
        QCOMPARE(changed.count(), 1);
        const QPointF placed = m.labelPositionMm();

        // After finish the label is frozen: the next move emits nothing, recalculates nothing and
        // leaves labelPositionMm where it was placed.
        m.finish();
        QVERIFY(m.isFinished());
        QVERIFY(!m.isHighlighted());
        f.move(f.pixel(80, 80), Qt::NoButton);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(m.recalculations, 1);
        QCOMPARE(m.labelPositionMm(), placed);
    }

    void idsCountOnAcrossPlots()
    {
        MeasurementPlotFixture first;
        MeasurementPlotFixture second;
        auto *a = new ProbeMeasurement(&first.plot);
        const int aId = a->id();
        // Deleting a does not hand its id back: b still gets aId + 1.
        delete a;
        ProbeMeasurement b(&first.plot);
        // c lives on a second plot yet continues the same count, so ids are numbered across all
        // plots and not per plot.
        ProbeMeasurement c(&second.plot);
        QVERIFY(aId >= 1);
        QCOMPARE(b.id(), aId + 1);
        QCOMPARE(c.id(), aId + 2);
    }

    void curvePointReadsItsDataPoint_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("deleteCurve");
        QTest::addColumn<QPointF>("expected");
        // The "inside" row expects index 3 of trace 0 to read as (3, 20.6); an index before or
        // past the data, or a curve that has been removed, reads as (0, 0).
        QTest::newRow("inside") << 3 << false << QPointF(3, 20.6);
        QTest::newRow("negative index") << -1 << false << QPointF(0, 0);
        QTest::newRow("past the end") << 100 << false << QPointF(0, 0);
        QTest::newRow("deleted curve") << 3 << true << QPointF(0, 0);
    }
    void curvePointReadsItsDataPoint()
    {
        QFETCH(int, index);
        QFETCH(bool, deleteCurve);
        QFETCH(QPointF, expected);
        MeasurementPlotFixture f;
        CurvePoint p{index, f.traces[0]};
        if (deleteCurve)
            f.plot.removePlottable(f.traces[0]);
        QCOMPARE(p.toPointF(), expected);
    }

    void snapPointsAreAnnouncedAndTakenOffThePlot()
    {
        MeasurementPlotFixture f;
        const int curves = f.plot.curveCount();
        const int items = f.plot.itemCount();
        // Two reper points add two curves to the plot, and each starts hidden until it is first
        // moved.
        auto *m = new ProbeMeasurement(&f.plot, 2);
        QCOMPARE(f.plot.curveCount(), curves + 2);
        QCOMPARE(m->reperPoints().size(), 2);
        QVERIFY(!m->reperPoints()[0]->isVisible());

        QSignalSpy placed(m, &Measurement::reperPointChanged);
        // The first move shows point 1, sets its position and announces it once through
        // reperPointChanged, carrying the ReperPoint pointer.
        m->moveReperPoint(1, QPointF(40, 50));
        QCOMPARE(placed.count(), 1);
        ReperPoint *pt = m->reperPoints()[1];
        QCOMPARE(placed[0][0].value<ReperPoint *>(), pt);
        QVERIFY(pt->isVisible());
        QCOMPARE(pt->position(), QPointF(40, 50));
        QCOMPARE(pt->curve()->data()->size(), 1);
        // A second move replaces the point's single data point instead of appending to it, so its
        // curve still holds one point.
        m->moveReperPoint(1, QPointF(41, 50));
        QCOMPARE(pt->curve()->data()->size(), 1);

        // Each point is announced while it still exists.
        QStringList seen;
        connect(m, &Measurement::reperPointRemoved, this, [&](ReperPoint *p) {
            // Reads the position inside the slot, which only works while the point still exists;
            // the recorded x values also give the removal order.
            seen << QString::number(p->position().x());
        });
        // Removes point 1 (x 41); deleting m then removes point 0, which was never moved and so
        // sits at x 0, hence the expected list "41", "0".
        m->removeLastReperPoint();
        QCOMPARE(m->reperPoints().size(), 1);
        delete m;
        QCOMPARE(seen, QStringList({"41", "0"}));
        // Deletion takes away every curve and item the points had added.
        QCOMPARE(f.plot.curveCount(), curves);
        QCOMPARE(f.plot.itemCount(), items);
    }

    void snappingNeedsManhattanDistanceBelowFive_data()
    {
        QTest::addColumn<QPoint>("mouse");
        QTest::addColumn<bool>("snaps");
        // The point sits on pixel (100, 100): offsets (3, 1) and (4, 0) have a Manhattan distance
        // of 4 and snap, while (3, 2) and (5, 0) reach 5 and do not.
        QTest::newRow("(3, 1)") << QPoint(103, 101) << true;
        QTest::newRow("(4, 0)") << QPoint(104, 100) << true;
        QTest::newRow("(3, 2)") << QPoint(103, 102) << false;
        QTest::newRow("(5, 0)") << QPoint(105, 100) << false;
    }
    void snappingNeedsManhattanDistanceBelowFive()
    {
        QFETCH(QPoint, mouse);
        QFETCH(bool, snaps);
        MeasurementPlotFixture f;
        ReperPointController controller(&f.plot);
        // The controller sees mouse moves only through this connection, and it learns of the
        // point's placement through the reperPointChanged connection below.
        connect(&f.plot, &QCustomPlot::mouseMove, &controller, &ReperPointController::mouseMove);
        ProbeMeasurement owner(&f.plot, 1);
        connect(&owner, &Measurement::reperPointChanged, &controller,
                &ReperPointController::reperPointChanged);
        // Half a pixel in, so the truncated pixel is exactly (100, 100).
        owner.moveReperPoint(0, QPointF(f.plot.xAxis->pixelToCoord(100.5),
                                        f.plot.yAxis->pixelToCoord(100.5)));
        // Only points of finished tools snap (see onlyFinishedToolsSnapAndLeavingReplotsOnce), so
        // the tool is finished before the mouse moves.
        owner.finish();
        // Parks the real cursor at (0, 0) so that a snap shows up as a jump to the point's global
        // position, and no snap as no movement.
        QCursor::setPos(0, 0);

        f.move(mouse, Qt::NoButton);
        ReperPoint *pt = owner.reperPoints()[0];
        // A snap highlights the point, warps the cursor onto pixel (100, 100) and switches the
        // tracer style from plus to circle.
        QCOMPARE(pt->isHighlighted(), snaps);
        QCOMPARE(QCursor::pos(), snaps ? f.plot.mapToGlobal(QPoint(100, 100)) : QPoint(0, 0));
        QCOMPARE(pt->tracer()->style(),
                 snaps ? QCPItemTracer::tsCircle : QCPItemTracer::tsPlus);
    }

    void onlyFinishedToolsSnapAndLeavingReplotsOnce()
    {
        MeasurementPlotFixture f;
        ReperPointController controller(&f.plot);
        connect(&f.plot, &QCustomPlot::mouseMove, &controller, &ReperPointController::mouseMove);
        auto *owner = new ProbeMeasurement(&f.plot, 1);
        connect(owner, &Measurement::reperPointChanged, &controller,
                &ReperPointController::reperPointChanged);
        connect(owner, &Measurement::reperPointRemoved, &controller,
                &ReperPointController::reperPointRemoved);
        // Places the point at plot (50, 50); the moves below are made relative to that point's
        // pixel.
        owner->moveReperPoint(0, QPointF(50, 50));
        ReperPoint *pt = owner->reperPoints()[0];
        const QPoint at = f.pixel(50, 50);

        f.move(at, Qt::NoButton);
        QVERIFY(!pt->isHighlighted()); // its tool is still being made

        // Once the tool is finished, the same move now snaps and highlights the point.
        owner->finish();
        f.move(at, Qt::NoButton);
        QVERIFY(pt->isHighlighted());

        QSignalSpy replots(&f.plot, &QCustomPlot::afterReplot);
        // Moving 30 pixels away drops the highlight, restores the magenta dashed pen and the solid
        // red brush, and replots exactly once.
        f.move(at + QPoint(30, 0), Qt::NoButton);
        QVERIFY(!pt->isHighlighted());
        QCOMPARE(pt->tracer()->pen(), magentaDashPenCopy());
        QCOMPARE(pt->tracer()->brush(), QBrush(Qt::red, Qt::SolidPattern));
        QCOMPARE(replots.count(), 1);
        f.move(at + QPoint(40, 0), Qt::NoButton);
        QCOMPARE(replots.count(), 1); // nothing changed, nothing drawn

        // Deleting the owner emits reperPointRemoved for its point, so the controller's list
        // empties; a later move then has nothing to snap to.
        delete owner;
        QVERIFY(controller.points().isEmpty());
        f.move(at, Qt::NoButton); // nothing left to snap to, no crash
    }

private:
    // Rebuilt for comparison: the tracer pen expected when the point is not highlighted, magenta
    // and dashed, width 1, with a square cap and a bevel join.
    static QPen magentaDashPenCopy()
    {
        return QPen(QBrush(Qt::magenta, Qt::SolidPattern), 1, Qt::DashLine, Qt::SquareCap,
                    Qt::BevelJoin);
    }
};

ARDENTIX_TEST_MAIN(TestMeasurement)
#include "tst_measurement.moc"
