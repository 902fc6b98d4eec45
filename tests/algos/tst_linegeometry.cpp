/*
 * Qt tests for the LineGeometry helpers: the crossing of two Lines, coordinates along a Line,
 * rotation of a point about a centre, squared distances from a point to a segment and to an arc,
 * summed nearest distances between two sampled curves, and small numeric helpers. The data-driven
 * cases follow the QTest pattern: a _data slot fills rows and the test slot fetches one row and
 * checks it against an absolute tolerance. A crossing that does not exist is expected as NaN
 * coordinates.
 */
#include "LineGeometry.h"
#include "TestEnvironment.h"
#include "ValueHelpers.h"

#include <cmath>

using namespace Algos;

// Registering Line lets it be used as a column type in the QTest data tables.
Q_DECLARE_METATYPE(Algos::Line)

namespace {
const double pi = 3.14159265358979323846;
}

class TestLineGeometry : public QObject
{
    Q_OBJECT
private slots:
    void lineIntersection_data();
    void lineIntersection();
    void lineGivesXAndYAlongIt();
    void rotatePointTurnsCounterClockwise();
    void squaredDistanceToSegment_data();
    void squaredDistanceToSegment();
    void squaredDistanceToArc_data();
    void squaredDistanceToArc();
    void arcWithFarOrInfiniteAnglesEnds();
    void sumOfNearestDistances();
    void smallHelpers();
};

void TestLineGeometry::lineIntersection_data()
{
    QTest::addColumn<Line>("a");
    QTest::addColumn<Line>("b");
    QTest::addColumn<QPointF>("expected"); // NaN coordinates: no crossing

    const double nan = std::nan("");
    QTest::newRow("axes") << Line({5, 0}, {1, 0}) << Line({0, -3}, {0, 1}) << QPointF(0, 0);
    QTest::newRow("diagonals") << Line({0, 0}, {1, 1}) << Line({0, 2}, {1, -1}) << QPointF(1, 1);
    // Directions (1, 2) and (−1, −2) are parallel, so there is no crossing.
    QTest::newRow("parallel") << Line({0, 0}, {1, 2}) << Line({1, 0}, {-1, -2}) << QPointF(nan, nan);
    QTest::newRow("zero direction") << Line({0, 0}, {0, 0}) << Line({0, 1}, {1, 0}) << QPointF(nan, nan);
}

void TestLineGeometry::lineIntersection()
{
    QFETCH(Line, a);
    QFETCH(Line, b);
    QFETCH(QPointF, expected);
    const QPointF p = Algos::lineIntersection(a, b);
    // NaN never compares equal, so the no-crossing rows are checked with isnan instead of a
    // distance.
    if (std::isnan(expected.x())) {
        QVERIFY(std::isnan(p.x()) && std::isnan(p.y()));
    } else {
        QVERIFY(std::abs(p.x() - expected.x()) < 1e-6);
        QVERIFY(std::abs(p.y() - expected.y()) < 1e-6);
    }
}

void TestLineGeometry::lineGivesXAndYAlongIt()
{
    // The Line through (1, 1) with direction (1, 2) gives, at x = 3, a step of 2 in x and so y = 1
    // + 2·2 = 5. Asking xAt(5) must return the 3.
    const Line slope({1, 1}, {1, 2});
    QCOMPARE(slope.yAt(3), 5.0);
    QCOMPARE(slope.xAt(5), 3.0);
    // Along a horizontal or vertical line the other coordinate is the point's.
    QCOMPARE(Line({1, 7}, {1, 0}).xAt(100), 1.0);
    QCOMPARE(Line({4, 2}, {0, 1}).yAt(100), 2.0);
}

void TestLineGeometry::rotatePointTurnsCounterClockwise()
{
    // The angle is passed as float, hence the loose tolerance. A quarter turn takes (1, 0) about
    // the origin to (0, 1), counter-clockwise.
    const QPointF turned = rotatePoint(0, 0, float(pi / 2), QPointF(1, 0));
    QVERIFY(std::abs(turned.x()) < 1e-7);
    QVERIFY(std::abs(turned.y() - 1) < 1e-7);

    // A half turn about (1, 1) sends (2, 1) to (0, 1).
    const QPointF aboutCentre = rotatePoint(1, 1, float(pi), QPointF(2, 1));
    QVERIFY(std::abs(aboutCentre.x() - 0) < 1e-6);
    QVERIFY(std::abs(aboutCentre.y() - 1) < 1e-6);

    // No turn leaves the point bit for bit, even where single precision would round it.
    const QPointF p(0.1, 123456.789);
    const QPointF same = rotatePoint(0.3f, 0.7f, 0, p);
    QVERIFY(same.x() == p.x() && same.y() == p.y());
}

void TestLineGeometry::squaredDistanceToSegment_data()
{
    QTest::addColumn<QPointF>("p");
    QTest::addColumn<QPointF>("a");
    QTest::addColumn<QPointF>("b");
    QTest::addColumn<double>("expected");

    // From (5, 1) the nearest segment point is the end (2, 0): 3² + 1² = 10.
    QTest::newRow("beyond the end") << QPointF(5, 1) << QPointF(0, 0) << QPointF(2, 0) << 10.0;
    QTest::newRow("above the middle") << QPointF(1, 1) << QPointF(0, 0) << QPointF(2, 0) << 1.0;
    // From (−3, 4) the nearest point is the start (0, 0): 9 + 16 = 25.
    QTest::newRow("before the start") << QPointF(-3, 4) << QPointF(0, 0) << QPointF(2, 0) << 25.0;
    // The foot of the perpendicular from (0, 2) onto the diagonal is (1, 1): 1 + 1 = 2.
    QTest::newRow("slanted") << QPointF(0, 2) << QPointF(0, 0) << QPointF(2, 2) << 2.0;
    QTest::newRow("vertical") << QPointF(3, 1) << QPointF(1, 0) << QPointF(1, 5) << 4.0;
    // A zero-length segment reduces to the squared distance to that single point.
    QTest::newRow("point segment") << QPointF(3, 4) << QPointF(0, 0) << QPointF(0, 0) << 25.0;
}

void TestLineGeometry::squaredDistanceToSegment()
{
    QFETCH(QPointF, p);
    QFETCH(QPointF, a);
    QFETCH(QPointF, b);
    QFETCH(double, expected);
    QVERIFY(std::abs(Algos::squaredDistanceToSegment(p, a, b) - expected) < 1e-12);
}

void TestLineGeometry::squaredDistanceToArc_data()
{
    QTest::addColumn<QPointF>("p");
    QTest::addColumn<double>("start");
    QTest::addColumn<double>("end");
    QTest::addColumn<double>("expected");

    // Unit circle about (1, 1).
    QTest::newRow("outside over the arc") << QPointF(1, 4) << 0.0 << pi << 4.0;
    // The point is 0.5 inside the top of the circle: 0.5² = 0.25.
    QTest::newRow("inside under the arc") << QPointF(1, 1.5) << 0.0 << pi << 0.25;
    // Below a top half circle: the nearer end (2, 1), not the circle's bottom.
    QTest::newRow("far side") << QPointF(1.5, -1) << 0.0 << pi << 4.25;
    // Start and end angles shifted by a whole turn describe the same arc, so the result matches
    // the first row.
    QTest::newRow("angles a turn away") << QPointF(1, 4) << 2 * pi << 3 * pi << 4.0;
    // The arc from −π/2 to π/2 contains angle 0 at (2, 1), which is 2 from (4, 1).
    QTest::newRow("arc across zero") << QPointF(4, 1) << -pi / 2 << pi / 2 << 4.0;
}

void TestLineGeometry::squaredDistanceToArc()
{
    QFETCH(QPointF, p);
    QFETCH(double, start);
    QFETCH(double, end);
    QFETCH(double, expected);
    QVERIFY(std::abs(Algos::squaredDistanceToArc(p, QPointF(1, 1), 1, start, end) - expected) < 1e-9);
}

void TestLineGeometry::arcWithFarOrInfiniteAnglesEnds()
{
    // Angles a million turns away still give the distance to the same arc.
    const double turns = 2 * pi * 1e6;
    QVERIFY(std::abs(Algos::squaredDistanceToArc(QPointF(0, 3), QPointF(0, 0), 1, turns, turns + pi) - 4) < 1e-6);
    // An infinite end angle gives NaN rather than some finite distance.
    QVERIFY(std::isnan(Algos::squaredDistanceToArc(QPointF(0, 3), QPointF(0, 0), 1, 0, INFINITY)));
    QVERIFY(std::isnan(Algos::squaredDistanceToArc(QPointF(0, 3), QPointF(0, 0), 1, -INFINITY, 0)));
}

void TestLineGeometry::sumOfNearestDistances()
{
    const TData reference{{0, 10, 20}, {0, 0, 0}};
    const TData other{{1, 10, 26}, {0, 3, 8}};
    // 1 to (0, 0), 3 to (10, 0), 10 to (20, 0).
    QCOMPARE(Algos::sumOfNearestDistances(reference, other), 14.0);
    // With no other points there is nothing to add, so the sum is 0.
    QCOMPARE(Algos::sumOfNearestDistances(reference, TData{{}, {}}), 0.0);
    // With no reference points, each of the three other points contributes the same fixed large
    // value.
    QCOMPARE(Algos::sumOfNearestDistances(TData{{}, {}}, other), 3 * 1.3407807929942596e154);
}

void TestLineGeometry::smallHelpers()
{
    QVector<double> values{1, -2, 0.5};
    // addToEach adds the amount to every element in place.
    addToEach(values, 1.5);
    QCOMPARE(values, (QVector<double>{2.5, -0.5, 2}));

    // Powers of two up to 1 << 30 must be recognised.
    for (int n : {1, 2, 4, 1024, 1 << 30})
        QVERIFY2(isPowerOfTwo(n), qPrintable(QString::number(n)));
    // Zero, negatives including the int minimum, and non-powers must all be rejected.
    for (int n : {0, -2, 3, 6, 1000, std::numeric_limits<int>::min()})
        QVERIFY2(!isPowerOfTwo(n), qPrintable(QString::number(n)));

    QCOMPARE(squaredDistance(QPointF(1, 2), QPointF(4, 6)), 25.0);
    // From (1, 1) to (1, 3) points straight up, so the angle is exactly π/2.
    QCOMPARE(directionAngle(QPointF(1, 1), QPointF(1, 3)), pi / 2);
}

ARDENTIX_TEST_MAIN(TestLineGeometry)
#include "tst_linegeometry.moc"
