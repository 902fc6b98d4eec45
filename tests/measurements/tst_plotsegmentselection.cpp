/*
 * Tests PlotSegmentSelection, which turns presses and drags on trace curves into a data range and
 * a curve, reported through selectionChanged. Selecting attaches a selection to the fixture plot
 * and spies on every report; tests drive it with the fixture's drag, click, press, move and
 * release helpers at pixels of chosen data indices. Two modes are covered, chosen by setEnabled's
 * second argument: a range from the press to the cursor, and a range centred on the press.
 * PointOwner provides a snap-point curve that can be pressed and then deleted.
 */
#include "Measurement.h"
#include "MeasurementPlotFixture.h"
#include "PlotSegmentSelection.h"
#include "ReperPoint.h"
#include "TestEnvironment.h"

#include <QSignalSpy>

namespace {

// A measurement with one reper point and nothing else, so that its point's curve can be pressed
// and then deleted.
class PointOwner : public Measurement
{
public:
    explicit PointOwner(Plot *plot)
        : Measurement(28, plot, 1)
    {
    }
    QString name() const override { return QString(); }
    QString valueText() const override { return QString(); }
    double value() const override { return 0; }
    void recalculate() override {}
    QString groupName() const override { return QString(); }
    void setLargeFont(bool) override {}
    void updateLabelText() override {}
    void setHighlighted(bool) override {}
};

struct Selecting : MeasurementPlotFixture
{
    Selecting()
        : selection(&plot)
        , reports(&selection, &PlotSegmentSelection::selectionChanged)
    {
        // Set before any press; the tests only press on traces 0 and 1.
        selection.setTraceCurveCount(2);
    }
    // Each report carries (range, curve); these helpers read the latest one.
    QCPDataRange lastRange() const { return reports.last()[0].value<QCPDataRange>(); }
    QCPCurve *lastCurve() const { return reports.last()[1].value<QCPCurve *>(); }

    PlotSegmentSelection selection;
    QSignalSpy reports;
};

} // namespace

class TestPlotSegmentSelection : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Both types travel through QSignalSpy inside QVariant and must be registered before the
        // first report.
        qRegisterMetaType<QCPDataRange>();
        qRegisterMetaType<QCPCurve *>();
    }

    void dragSelectsFromThePressToTheCursor()
    {
        Selecting s;
        s.selection.setEnabled(true, false);
        // Reports also arrive during the drag, so there are at least two; the last one is [10, 20)
        // on trace 1, and the curve draws the same selection.
        s.drag(s.pointPixel(1, 10), s.pointPixel(1, 20));
        QVERIFY(s.reports.count() >= 2);
        QCOMPARE(s.lastRange(), QCPDataRange(10, 20));
        QCOMPARE(s.lastCurve(), s.traces[1]);
        QCOMPARE(s.traces[1]->selection(), QCPDataSelection(QCPDataRange(10, 20)));
        QVERIFY(!s.selection.isSelecting());

        // A new drag from the same point back towards the start.
        s.drag(s.pointPixel(1, 10), s.pointPixel(1, 4));
        // Dragging backwards still gives an ordered range with the smaller index first: [4, 10).
        QCOMPARE(s.lastRange(), QCPDataRange(4, 10));
    }

    void pressWithoutMoveSelectsNothing()
    {
        Selecting s;
        s.selection.setEnabled(true, false);
        s.click(s.pointPixel(0, 30));
        // A press and release without motion still reports once, with an empty range and the
        // pressed curve.
        QCOMPARE(s.reports.count(), 1);
        QVERIFY(s.lastRange().isEmpty());
        QCOMPARE(s.lastCurve(), s.traces[0]);
    }

    void symmetricRangeIsCentredOnThePress_data()
    {
        QTest::addColumn<int>("pressed");
        QTest::addColumn<int>("cursor");
        QTest::addColumn<QCPDataRange>("range");
        // The range mirrors the cursor's distance around the press, with the end one past the far
        // side: 60 is 10 past 50, giving [40, 61); from 2 towards 10 the left side stops at index
        // 0, giving [0, 11); from 50 back to 45 gives [45, 56).
        QTest::newRow("both sides") << 50 << 60 << QCPDataRange(40, 61);
        QTest::newRow("cut at the first point") << 2 << 10 << QCPDataRange(0, 11);
        QTest::newRow("towards the start") << 50 << 45 << QCPDataRange(45, 56);
    }
    void symmetricRangeIsCentredOnThePress()
    {
        QFETCH(int, pressed);
        QFETCH(int, cursor);
        QFETCH(QCPDataRange, range);
        Selecting s;
        s.selection.setEnabled(true, true);
        s.drag(s.pointPixel(1, pressed), s.pointPixel(1, cursor));
        QCOMPARE(s.lastRange(), range);
        QCOMPARE(s.lastCurve(), s.traces[1]);
    }

    void pressWhileDisabledChangesNothing()
    {
        Selecting s;
        s.selection.setEnabled(true, false);
        s.drag(s.pointPixel(1, 10), s.pointPixel(1, 20));
        const int reports = s.reports.count();
        // While disabled, a drag neither reports nor changes the start index or curve left by the
        // first drag.
        s.selection.setEnabled(false, false);
        s.drag(s.pointPixel(0, 60), s.pointPixel(0, 70));
        QCOMPARE(s.selection.startIndex(), 10);
        QCOMPARE(s.selection.curve(), s.traces[1]);
        QCOMPARE(s.reports.count(), reports);
    }

    void disablingKeepsTheRangeDrawnEnablingClearsIt()
    {
        Selecting s;
        s.selection.setEnabled(true, false);
        s.drag(s.pointPixel(1, 10), s.pointPixel(1, 20));
        // Disabling leaves [10, 20) drawn on trace 1, while enabling again clears it.
        s.selection.setEnabled(false, false);
        QCOMPARE(s.traces[1]->selection(), QCPDataSelection(QCPDataRange(10, 20)));
        s.selection.setEnabled(true, false);
        QVERIFY(s.traces[1]->selection().isEmpty());
    }

    void symmetricPressOutsideTheAxisRectSelectsNothing()
    {
        Selecting s;
        s.selection.setEnabled(true, true);
        // A press at (2, 2) lies outside the axis rect, so even after dragging into the plot there
        // is no report and no curve.
        s.drag(QPoint(2, 2), s.pixel(60, 50));
        QCOMPARE(s.reports.count(), 0);
        QVERIFY(!s.selection.curve());
    }

    void deletedSnapPointCurveCountsAsNone()
    {
        Selecting s;
        auto *owner = new PointOwner(&s.plot);
        // Moving the point makes it visible at (50, 50), and selectable points let a press land on
        // its curve.
        owner->moveReperPoint(0, QPointF(50, 50));
        owner->setReperPointsSelectable(true);
        s.selection.setEnabled(true, true);

        // The symmetric press takes the snap point's own curve.
        s.press(s.pixel(50, 50));
        QCOMPARE(s.selection.curve(), owner->reperPoints()[0]->curve());
        // Deleting the owner removes the snap-point curve that the selection still refers to.
        delete owner;

        // Enabled again without a new press; the move and release that follow must treat the
        // deleted curve as none, giving a null curve, an empty range and no report.
        s.selection.setEnabled(true, true);
        s.move(s.pixel(55, 50));
        s.release(s.pixel(55, 50));
        QVERIFY(!s.selection.curve());
        QVERIFY(s.selection.currentRange().isEmpty());
        QCOMPARE(s.reports.count(), 0);
    }
};

ARDENTIX_TEST_MAIN(TestPlotSegmentSelection)
#include "tst_plotsegmentselection.moc"
