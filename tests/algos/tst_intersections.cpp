/*
 * Table-driven Qt tests for the intersection routines in Algos: circle with circle, line with
 * circle, and line with line, plus the tolerance derived from the operands. Each _data slot fills
 * rows of inputs with the expected point list. The matching slot fetches one row, calls the
 * routine and compares the result through samePoints. A row expecting no crossing carries an empty
 * list. Lines are given as a point and a direction vector.
 */
#include "Intersections.h"
#include "SamePoints.h"
#include "TestEnvironment.h"

#include <cmath>

using PointList = QList<QPointF>;

class TestIntersections : public QObject
{
    Q_OBJECT

private slots:
    void circles_data()
    {
        QTest::addColumn<QPointF>("c1");
        QTest::addColumn<double>("r1");
        QTest::addColumn<QPointF>("c2");
        QTest::addColumn<double>("r2");
        QTest::addColumn<PointList>("points");
        // Radii 5 about centres 8 apart: the crossings lie on x = 4 at height sqrt(25 − 16) = 3,
        // giving (4, 3) and (4, −3).
        QTest::newRow("crossing, left point first")
            << QPointF(0, 0) << 5.0 << QPointF(8, 0) << 5.0 << PointList{{4, 3}, {4, -3}};
        QTest::newRow("touching") << QPointF(0, 0) << 1.0 << QPointF(2, 0) << 1.0
                                  << PointList{{1, 0}};
        // Coinciding centres with different radii are the degenerate case and must give no points
        // at all.
        QTest::newRow("concentric") << QPointF(1, 1) << 1.0 << QPointF(1, 1) << 2.0 << PointList{};
        QTest::newRow("one inside the other")
            << QPointF(0, 0) << 5.0 << QPointF(1, 0) << 1.0 << PointList{};
        QTest::newRow("apart") << QPointF(0, 0) << 1.0 << QPointF(5, 0) << 1.0 << PointList{};
        // The centres are 1 apart, which equals 2 − 1, so the small circle touches the large one
        // from inside at the single point (2, 0).
        QTest::newRow("touching inside") << QPointF(0, 0) << 2.0 << QPointF(1, 0) << 1.0
                                         << PointList{{2, 0}};
    }
    void circles()
    {
        QFETCH(QPointF, c1);
        QFETCH(double, r1);
        QFETCH(QPointF, c2);
        QFETCH(double, r2);
        QFETCH(PointList, points);
        const PointList actual = Algos::intersectCircles(c1, r1, c2, r2);
        // On failure the message reports how many points came back.
        QVERIFY2(samePoints(actual, points), qPrintable(QString::number(actual.size())));
    }

    void lineAndCircle_data()
    {
        QTest::addColumn<QPointF>("p");
        QTest::addColumn<QPointF>("v");
        QTest::addColumn<PointList>("points");
        // The circle of radius 2 about the origin.
        QTest::newRow("through the centre") << QPointF(0, 0) << QPointF(1, 0)
                                            << PointList{{-2, 0}, {2, 0}};
        QTest::newRow("reversed direction") << QPointF(0, 0) << QPointF(-1, 0)
                                            << PointList{{2, 0}, {-2, 0}};
        // The horizontal line y = 2 grazes the radius-2 circle at exactly one point.
        QTest::newRow("tangent") << QPointF(0, 2) << QPointF(1, 0) << PointList{{0, 2}};
        QTest::newRow("missing") << QPointF(0, 3) << QPointF(1, 0) << PointList{};
        // A zero direction defines no line, so no points are expected, not even p itself.
        QTest::newRow("zero direction") << QPointF(0, 0) << QPointF(0, 0) << PointList{};
        // Along y = 1 the circle gives x² = 4 − 1 = 3. The base point is far off and the direction
        // is 250 long, so the result must not depend on either.
        QTest::newRow("far point, long direction")
            << QPointF(-1000, 1) << QPointF(250, 0) << PointList{{-std::sqrt(3.0), 1}, {std::sqrt(3.0), 1}};
    }
    void lineAndCircle()
    {
        QFETCH(QPointF, p);
        QFETCH(QPointF, v);
        QFETCH(PointList, points);
        QVERIFY(samePoints(Algos::intersectLineCircle(p, v, QPointF(0, 0), 2), points));
    }

    void lines_data()
    {
        QTest::addColumn<QPointF>("p");
        QTest::addColumn<QPointF>("u");
        QTest::addColumn<QPointF>("q");
        QTest::addColumn<QPointF>("w");
        QTest::addColumn<PointList>("points");
        QTest::newRow("the two axes") << QPointF(5, 0) << QPointF(1, 0) << QPointF(0, -3)
                                      << QPointF(0, 2) << PointList{{0, 0}};
        QTest::newRow("sloped") << QPointF(0, 0) << QPointF(1, 1) << QPointF(0, 2)
                                << QPointF(1, -1) << PointList{{1, 1}};
        // Directions (1, 0) and (−3, 0) are parallel despite their opposite sense and different
        // lengths.
        QTest::newRow("parallel") << QPointF(0, 0) << QPointF(1, 0) << QPointF(0, 1)
                                  << QPointF(-3, 0) << PointList{};
        QTest::newRow("zero direction") << QPointF(0, 0) << QPointF(0, 0) << QPointF(0, 1)
                                        << QPointF(1, 0) << PointList{};
    }
    void lines()
    {
        QFETCH(QPointF, p);
        QFETCH(QPointF, u);
        QFETCH(QPointF, q);
        QFETCH(QPointF, w);
        QFETCH(PointList, points);
        QVERIFY(samePoints(Algos::intersectLines(p, u, q, w), points));
    }

    void toleranceScalesWithTheOperands()
    {
        // The result for operand 1.0 is compared exactly, so any change in how the tolerance is
        // scaled shows here.
        QCOMPARE(Algos::intersectionTolerance(1.0), 1.4210854715202004e-14);
        // Zero and the subnormal 1e-310 both give ldexp(1, −1068): the tolerance has a floor and
        // does not fall to zero for tiny operands.
        QCOMPARE(Algos::intersectionTolerance(0.0), std::ldexp(1.0, -1068));
        QCOMPARE(Algos::intersectionTolerance(1e-310), std::ldexp(1.0, -1068));
    }
};

ARDENTIX_TEST_MAIN(TestIntersections)
#include "tst_intersections.moc"
