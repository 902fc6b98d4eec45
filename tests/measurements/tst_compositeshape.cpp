/*
 * Tests a composite shape that groups plot items under one frame with a rotate handle and an
 * accept button, and the manipulator that turns plot mouse events into moves, turns and
 * acceptance. The Drawing fixture fixes the view, builds four items, hands them to one shape and
 * registers it with the manipulator. Tests then check the bounds and origin, dragging the frame,
 * rotation of lines and arcs, the handle, acceptance freezing the shape, the pixel margin for
 * grabbing a flat shape, and that unrelated events pass through. A counter on the plot's
 * mousePress signal shows which presses the manipulator kept from the plot.
 */
#include "CompositeShape.h"
#include "MeasurementPlotFixture.h"
#include "QCPItemArc.h"
#include "ShapeManipulator.h"
#include "TestEnvironment.h"

#include <QPaintEvent>
#include <QResizeEvent>
#include <QSignalSpy>

#include <cmath>

namespace {

// A drawing spanning x 0..10 and y 0..4: a long line, a short line from (5, 2) to
// (6, 2), an ellipse and an arc.
struct Drawing : MeasurementPlotFixture
{
    // The view is fixed and replotted before the items exist so that every pixel position the
    // tests compute refers to one known mapping; the shape is replotted again once registered.
    Drawing()
        : shape(new CompositeShape(&plot))
        , manipulator(&plot)
    {
        plot.xAxis->setRange(-5, 25);
        plot.yAxis->setRange(-10, 15);
        plot.replot();
        longLine = new QCPItemLine(&plot);
        longLine->start->setCoords(0, 0);
        longLine->end->setCoords(10, 0);
        shortLine = new QCPItemLine(&plot);
        shortLine->start->setCoords(5, 2);
        shortLine->end->setCoords(6, 2);
        ellipse = new QCPItemEllipse(&plot);
        ellipse->topLeft->setCoords(1, 4);
        ellipse->bottomRight->setCoords(3, 3);
        arc = new QCPItemArc(&plot);
        arc->topLeft->setCoords(7, 4);
        arc->bottomRight->setCoords(9, 2);
        arc->startAngle = 0;
        arc->spanAngle = 1000;
        shape->addItems({longLine, shortLine, ellipse, arc});
        manipulator.addShape(shape);
        plot.replot();
    }
    // Its owner deletes a shape before the plot.
    ~Drawing() { delete shape; }
    // Inverts the fixture's pixel mapping so a drag in pixels can be checked as a delta in plot
    // units.
    QPointF coords(const QPoint &pixel) const
    {
        return QPointF(plot.xAxis->pixelToCoord(pixel.x()), plot.yAxis->pixelToCoord(pixel.y()));
    }
    // Halfway between the pixmap's corners, where a click lands on the button.
    QPoint centreOf(QCPItemPixmap *pixmap) const
    {
        return ((pixmap->topLeft->pixelPosition() + pixmap->bottomRight->pixelPosition()) / 2)
            .toPoint();
    }
    // False as soon as any frame line, the rotate handle or the accept button is hidden.
    bool decorationsVisible() const
    {
        for (QCPItemLine *line : shape->frame()) {
            if (!line->visible())
                return false;
        }
        return shape->rotateHandle()->visible() && shape->acceptButton()->visible();
    }

    CompositeShape *shape;
    ShapeManipulator manipulator;
    QCPItemLine *longLine, *shortLine;
    QCPItemEllipse *ellipse;
    QCPItemArc *arc;
};

// Euclidean distance under 1e-9, for coordinates that went through pixel conversion or
// trigonometry.
bool near(const QPointF &a, const QPointF &b)
{
    return std::hypot(a.x() - b.x(), a.y() - b.y()) < 1e-9;
}

} // namespace

class TestCompositeShape : public QObject
{
    Q_OBJECT

private slots:
    // The items span 10 by 4; five percent larger is 10.5 by 4.2, grown evenly, so x runs
    // -0.5..10.5 and y -0.2..4.2 around the centre (5, 2).
    void boundsAreFivePercentLargerAndOriginIsTheirCentre()
    {
        Drawing d;
        const QRectF r = d.shape->boundingRect();
        QVERIFY(qAbs(r.left() + 0.5) < 1e-12 && qAbs(r.right() - 10.5) < 1e-12);
        QVERIFY(qAbs(r.top() + 0.2) < 1e-12 && qAbs(r.bottom() - 4.2) < 1e-12);
        QCOMPARE(d.shape->origin(), QPointF(5, 2));
        QVERIFY(d.decorationsVisible()); // a new shape shows them, though not selected
        QVERIFY(!d.shape->isSelected());
        QCOMPARE(d.shape->frame()[0]->start->coords(), QPointF(r.x(), r.y()));

        // With no items the rectangle is empty at the origin and no point, not even (0, 0), is
        // inside.
        auto *empty = new CompositeShape(&d.plot);
        QCOMPARE(empty->boundingRect(), QRectF(0, 0, 0, 0));
        QVERIFY(!empty->contains(QPointF(0, 0)));
        delete empty;
    }

    void draggingTheFrameMovesEveryItem()
    {
        Drawing d;
        // Point (4, 1) lies inside the frame but on no item, so the press can only take the frame.
        const QPoint from = d.pixel(4, 1);
        const QPoint to = from + QPoint(5, 0);
        const QPointF delta = d.coords(to) - d.coords(from);
        QSignalSpy moved(d.shape, &CompositeShape::shapeMoved);
        int presses = 0;
        connect(&d.plot, &QCustomPlot::mousePress, this, [&presses] { ++presses; });
        d.drag(from, to, 3);
        QCOMPARE(presses, 0); // consumed
        QCOMPARE(moved.count(), 1);
        QVERIFY(d.shape->isSelected());
        QVERIFY(near(d.shape->origin(), QPointF(5, 2) + delta));
        QVERIFY(near(d.longLine->end->coords(), QPointF(10, 0) + delta));
        QVERIFY(near(d.ellipse->topLeft->coords(), QPointF(1, 4) + delta));
        QVERIFY(near(d.arc->bottomRight->coords(), QPointF(9, 2) + delta));

        // Moving by (1 - dx, -dy) cancels the drag and adds 1 in x: the origin goes to (6, 2), and
        // so does the short line's start, which was (5, 2).
        d.shape->moveBy(1 - delta.x(), -delta.y());
        QVERIFY(near(d.shape->origin(), QPointF(6, 2)));
        QVERIFY(near(d.shortLine->start->coords(), QPointF(6, 2)));

        // The buttons keep 40 pixels whatever the zoom, once the plot redraws.
        d.plot.xAxis->setRange(-20, 40);
        d.plot.replot();
        // After x widens to -20..40 the button still measures 40 pixels square, its left edge on
        // the frame's right edge.
        const QPointF tl = d.shape->acceptButton()->topLeft->pixelPosition();
        const QPointF br = d.shape->acceptButton()->bottomRight->pixelPosition();
        QVERIFY(qAbs(br.x() - tl.x() - 40) < 0.5 && qAbs(br.y() - tl.y() - 40) < 0.5);
        QVERIFY(qAbs(tl.x() - d.plot.xAxis->coordToPixel(d.shape->boundingRect().right())) < 0.5);
    }

    void rotationTurnsLinesAndArcsAboutTheOrigin()
    {
        Drawing d;
        // The move puts the origin on the short line's start, so a quarter turn keeps that point
        // and swings the end from (7, 2) to (6, 3).
        d.shape->moveBy(1, 0);
        d.shape->rotateBy(M_PI / 2);
        QVERIFY(near(d.shortLine->start->coords(), QPointF(6, 2)));
        QVERIFY(near(d.shortLine->end->coords(), QPointF(6, 3)));
        // A quarter turn adds 1440, so arc angles count sixteenths of a degree; the span and the 2
        // by 2 box are unchanged.
        QCOMPARE(d.arc->startAngle, 1440);
        QCOMPARE(d.arc->spanAngle, 1000);
        const QPointF size = d.arc->bottomRight->coords() - d.arc->topLeft->coords();
        QVERIFY(near(size, QPointF(2, -2)));
    }

    void arcAnglesAccumulateFromTheirFirstValue()
    {
        Drawing d;
        // 0.2 radian is 11.459 degrees, 183.35 sixteenths, giving 183; two separately rounded
        // steps of 91.67 would give 182 or 184.
        d.shape->rotateBy(0.1);
        d.shape->rotateBy(0.1);
        QVERIFY(qAbs(d.shape->angle() - 0.2) < 1e-15);
        QCOMPARE(d.arc->startAngle, 183);
    }

    void clickElsewhereHidesTheButtonsAndTheyNoLongerAccept()
    {
        Drawing d;
        const QPoint accept = d.centreOf(d.shape->acceptButton());
        QSignalSpy accepted(&d.manipulator, &ShapeManipulator::shapeAccepted);
        int presses = 0;
        connect(&d.plot, &QCustomPlot::mousePress, this, [&presses] { ++presses; });
        // A click far outside the frame deselects the shape; the later click where the button was
        // then reaches the plot, so both presses count and nothing is accepted.
        d.click(d.pixel(20, 12));
        QVERIFY(!d.decorationsVisible());
        QVERIFY(!d.manipulator.current());
        d.click(accept);
        QCOMPARE(accepted.count(), 0);
        QCOMPARE(presses, 2);
    }

    void acceptedShapeLetsEveryPressThrough()
    {
        Drawing d;
        QSignalSpy accepted(&d.manipulator, &ShapeManipulator::shapeAccepted);
        // Once accepted the shape is frozen: a drag inside the frame reaches the plot as one press
        // and the origin stays put.
        d.click(d.centreOf(d.shape->acceptButton()));
        QCOMPARE(accepted.count(), 1);
        QVERIFY(d.shape->isFrozen());
        QVERIFY(!d.decorationsVisible());
        int presses = 0;
        connect(&d.plot, &QCustomPlot::mousePress, this, [&presses] { ++presses; });
        const QPointF origin = d.shape->origin();
        d.drag(d.pixel(4, 1), d.pixel(6, 1));
        QCOMPARE(presses, 1);
        QCOMPARE(d.shape->origin(), origin);
    }

    void rotateHandleTurnsTheShape()
    {
        Drawing d;
        QSignalSpy rotated(d.shape, &CompositeShape::shapeRotated);
        const QPoint handle = d.centreOf(d.shape->rotateHandle());
        // Dragging the handle to (15, 2), right of the origin, turns the shape clockwise, so the
        // angle comes out negative and past half a radian.
        d.drag(handle, d.pixel(15, 2));
        QCOMPARE(rotated.count(), 1);
        QVERIFY(d.shape->angle() < -0.5); // from above the origin round to its right
    }

    void flatShapeIsTakenWithinAFewPixels_data()
    {
        // Offsets are pixels from the line at y = 2: 3 pixels either side still takes the shape,
        // 10 does not.
        QTest::addColumn<int>("offset");
        QTest::addColumn<bool>("taken");
        QTest::newRow("on the line") << 0 << true;
        QTest::newRow("3 px above") << -3 << true;
        QTest::newRow("3 px below") << 3 << true;
        QTest::newRow("10 px above") << -10 << false;
    }
    void flatShapeIsTakenWithinAFewPixels()
    {
        QFETCH(int, offset);
        QFETCH(bool, taken);
        MeasurementPlotFixture f;
        f.plot.xAxis->setRange(-5, 25);
        f.plot.yAxis->setRange(-10, 15);
        auto *shape = new CompositeShape(&f.plot);
        ShapeManipulator manipulator(&f.plot);
        auto *line = new QCPItemLine(&f.plot);
        line->start->setCoords(0, 2);
        line->end->setCoords(10, 2);
        shape->addItem(line);
        manipulator.addShape(shape);
        f.plot.replot();
        // Off the middle, where the rotate handle stands on the line.
        const QPoint from = f.pixel(2, 2) + QPoint(0, offset);
        // A 20 pixel drag down moves the line below y = 2 only when the shape was taken, so the
        // coordinate check mirrors the selection check.
        f.drag(from, from + QPoint(0, 20));
        QCOMPARE(shape->isSelected(), taken);
        QCOMPARE(line->start->coords().y() < 2, taken);
        // Its rotate handle sits above the line.
        QVERIFY(shape->rotateHandle()->bottomRight->pixelPosition().y() <= f.pixel(0, line->start->coords().y()).y() + 1);
        // Deleted before the fixture's plot, as the Drawing destructor does.
        delete shape;
    }

    void otherEventsPassUntouched()
    {
        Drawing d;
        QResizeEvent resize(QSize(300, 200), QSize(600, 560));
        QPaintEvent paint(QRect(0, 0, 10, 10));
        QEvent leave(QEvent::Leave);
        // Resize, paint and leave events must each return false from the filter and leave the
        // manipulator Idle.
        for (QEvent *e : {static_cast<QEvent *>(&resize), static_cast<QEvent *>(&paint), &leave})
            QVERIFY(!d.manipulator.eventFilter(&d.plot, e));
        QCOMPARE(d.manipulator.mode(), int(ShapeManipulator::Idle));
    }
};

ARDENTIX_TEST_MAIN(TestCompositeShape)
#include "tst_compositeshape.moc"
