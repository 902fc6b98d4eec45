/*
 * Tests the intersection functions on measurement test doubles: two circles, a line with a circle
 * in both argument orders, two lines, and tools that are neither a line nor a circle. Each test
 * builds a fresh MeasurementPlotFixture and places the doubles on its plot. It then compares the
 * result with an expected list through samePoints, where an empty list means no intersection.
 */
#include "MeasurementDoubles.h"
#include "MeasurementIntersections.h"
#include "MeasurementPlotFixture.h"
#include "SamePoints.h"
#include "TestEnvironment.h"

#include <cmath>
#include <limits>

using PointList = QList<QPointF>;

namespace {

// A line through p along v.
class Line : public LineDouble
{
public:
    // The base is built with {0, p.y()}, but the overrides below report p and v, so these lines
    // can run in any direction.
    Line(Plot *plot, QPointF p, QPointF v)
        : LineDouble(plot, {0, p.y()})
        , mP(p)
        , mV(v)
    {
    }
    QPointF linePoint() const override { return mP; }
    QPointF lineDirection() const override { return mV; }

private:
    QPointF mP, mV;
};

} // namespace

class TestMeasurementIntersections : public QObject
{
    Q_OBJECT

private slots:
    void circlesOfTools_data()
    {
        QTest::addColumn<QPointF>("c2");
        QTest::addColumn<double>("r1");
        QTest::addColumn<double>("r2");
        QTest::addColumn<PointList>("points");
        // Centres (0,0) and (8,0) with radii 5 cross at x = 4, and 4² + 3² = 25 gives y = ±3.
        QTest::newRow("crossing") << QPointF(8, 0) << 5.0 << 5.0 << PointList{{4, 3}, {4, -3}};
        // The distance 2 equals r1 + r2, so the circles touch in the single point (1,0).
        QTest::newRow("touching") << QPointF(2, 0) << 1.0 << 1.0 << PointList{{1, 0}};
        QTest::newRow("concentric") << QPointF(0, 0) << 1.0 << 2.0 << PointList{};
        // The distance 1 plus r2 1 is less than r1 5, so the small circle lies wholly inside the
        // large one.
        QTest::newRow("inside") << QPointF(1, 0) << 5.0 << 1.0 << PointList{};
        // A NaN or negative radius must give no point at all.
        QTest::newRow("NaN radius") << QPointF(8, 0) << 5.0 << qQNaN() << PointList{};
        QTest::newRow("negative radius") << QPointF(8, 0) << 5.0 << -5.0 << PointList{};
    }
    void circlesOfTools()
    {
        QFETCH(QPointF, c2);
        QFETCH(double, r1);
        QFETCH(double, r2);
        QFETCH(PointList, points);
        MeasurementPlotFixture f;
        CircleDouble a(&f.plot, QPointF(0, 0), r1);
        CircleDouble b(&f.plot, c2, r2, 24);
        QVERIFY(samePoints(intersectCircles(&a, &b), points));
    }

    void lineAndCircleOfTools_data()
    {
        QTest::addColumn<QPointF>("p");
        QTest::addColumn<PointList>("points");
        // The horizontal line y = 0 crosses a radius-2 circle at the origin at x = ±2; at y = 2 it
        // only touches the top.
        QTest::newRow("through the centre") << QPointF(0, 0) << PointList{{-2, 0}, {2, 0}};
        QTest::newRow("tangent") << QPointF(0, 2) << PointList{{0, 2}};
    }
    void lineAndCircleOfTools()
    {
        QFETCH(QPointF, p);
        QFETCH(PointList, points);
        MeasurementPlotFixture f;
        Line line(&f.plot, p, QPointF(1, 0));
        CircleDouble circle(&f.plot, QPointF(0, 0), 2);
        QVERIFY(samePoints(intersectLineCircle(&line, &circle), points));
        // Swapping the arguments must give the same points.
        QVERIFY(samePoints(intersectLineCircle(&circle, &line), points));
    }

    void linesOfTools()
    {
        MeasurementPlotFixture f;
        Line x(&f.plot, QPointF(3, 0), QPointF(1, 0));
        // The direction (0,4) is not unit length; the line along y = 0 and the line along x = 0
        // still meet only at the origin.
        Line y(&f.plot, QPointF(0, -1), QPointF(0, 4));
        // The direction (-2,0) is parallel to x's (1,0), so no point is expected.
        Line parallel(&f.plot, QPointF(0, 5), QPointF(-2, 0));
        QVERIFY(samePoints(intersectLines(&x, &y), {{0, 0}}));
        QVERIFY(intersectLines(&x, &parallel).isEmpty());
    }

    void otherToolsAreNeitherLinesNorCircles()
    {
        MeasurementPlotFixture f;
        RangeToolDouble range(23, &f.plot);
        CircleDouble circle(&f.plot, QPointF(0, 0), 2);
        // A line through an infinite point and one with a zero direction are degenerate and must
        // give no intersection.
        Line infinite(&f.plot, QPointF(std::numeric_limits<double>::infinity(), 0), QPointF(1, 0));
        Line still(&f.plot, QPointF(0, 0), QPointF(0, 0));
        QPointF c;
        double r = 0;
        QVERIFY(!measurementCircle(&range, &c, &r)); // code 23, but not a circle tool
        // A null tool is refused as a circle as well.
        QVERIFY(!measurementCircle(nullptr, &c, &r));
        QVERIFY(intersectLineCircle(&range, &circle).isEmpty());
        QVERIFY(intersectLineCircle(&infinite, &circle).isEmpty());
        QVERIFY(intersectLineCircle(&still, &circle).isEmpty());
        QVERIFY(intersectCircles(&circle, &range).isEmpty());
    }
};

ARDENTIX_TEST_MAIN(TestMeasurementIntersections)
#include "tst_measurementintersections.moc"
