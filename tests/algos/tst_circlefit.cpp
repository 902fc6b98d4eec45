/*
 * Tests Algos::fitCircleByPratt, which writes the fitted centre and radius through two pointers.
 * The cases cover exact points on full circles and on arcs, including a short arc far from the
 * origin. They also cover a noisy set checked against fixed expected values, empty input that must
 * leave both outputs as they were, and collinear or coincident points that must not produce a
 * finite radius below 1e6.
 */
#include "CircleFit.h"
#include "TestEnvironment.h"

#include <cmath>

class TestCircleFit : public QObject
{
    Q_OBJECT
private slots:
    void findsCircleThroughPoints_data();
    void findsCircleThroughPoints();
    void noisyPointsGiveHyperAccurateRadius();
    void noPointLeavesOutputsUntouched();
    void collinearPointsGiveNoUsableCircle();
};

namespace {

// Places count points evenly in angle from `from` to `to` radians, both ends included. count must
// be at least 2, because the step divides by count − 1.
QVector<QPointF> arc(QPointF centre, double radius, double from, double to, int count)
{
    QVector<QPointF> points;
    for (int i = 0; i < count; ++i) {
        const double a = from + (to - from) * i / (count - 1);
        points.append(centre + radius * QPointF(std::cos(a), std::sin(a)));
    }
    return points;
}

} // namespace

void TestCircleFit::findsCircleThroughPoints_data()
{
    QTest::addColumn<QVector<QPointF>>("points");
    QTest::addColumn<QPointF>("centre");
    QTest::addColumn<double>("radius");
    QTest::newRow("three points") << QVector<QPointF>{{1, 0}, {0, 1}, {-1, 0}} << QPointF(0, 0)
                                  << 1.0;
    QTest::newRow("four points") << QVector<QPointF>{{3, 2}, {2, 3}, {1, 2}, {2, 1}}
                                 << QPointF(2, 2) << 1.0;
    // The angles run from 0.3 to 1.35 rad, a span of 1.05 rad.
    QTest::newRow("arc of 60 degrees") << arc({10, -3}, 5, 0.3, 1.35, 25) << QPointF(10, -3)
                                       << 5.0;
    // Contour coordinates in µm, far from the origin, a short arc.
    QTest::newRow("short arc far out") << arc({25000, -4000}, 800, -2.0, -1.6, 200)
                                       << QPointF(25000, -4000) << 800.0;
}

void TestCircleFit::findsCircleThroughPoints()
{
    QFETCH(QVector<QPointF>, points);
    QFETCH(QPointF, centre);
    QFETCH(double, radius);
    QPointF c;
    double r = 0;
    Algos::fitCircleByPratt(points, &c, &r);
    // The tolerance grows with the radius: 1e-9 up to a radius of 1, and 8e-7 for the radius of
    // 800.
    const double tolerance = 1e-9 * std::max(1.0, radius);
    QVERIFY2(std::abs(c.x() - centre.x()) < tolerance, qPrintable(QString::number(c.x(), 'g', 17)));
    QVERIFY2(std::abs(c.y() - centre.y()) < tolerance, qPrintable(QString::number(c.y(), 'g', 17)));
    QVERIFY2(std::abs(r - radius) < tolerance, qPrintable(QString::number(r, 'g', 17)));
}

void TestCircleFit::noisyPointsGiveHyperAccurateRadius()
{
    // Points scattered about (2, 1), radius 3. The expected circle was computed independently,
    // as the generalized eigenproblem of the hyperaccurate fit in exact arithmetic. Its radius
    // carries the −2·root term; without it the radius would be 4.4e-4 larger.
    const QVector<QPointF> points{{5.03, 1.1}, {4.1, 3.02},  {2.05, 3.97}, {-0.1, 3.15},
                                  {-1.02, 0.9}, {0.0, -1.2}, {2.1, -1.95}, {4.2, -1.05}};
    QPointF c;
    double r = 0;
    Algos::fitCircleByPratt(points, &c, &r);
    // The expected values are fixed to 1e-12, so any change in the fit's arithmetic shows up here.
    QVERIFY(std::abs(c.x() - 1.9924219467205042) < 1e-12);
    QVERIFY(std::abs(c.y() - 0.99476786926453198) < 1e-12);
    QVERIFY2(std::abs(r - 2.9842721560406891) < 1e-12, qPrintable(QString::number(r, 'g', 17)));
}

void TestCircleFit::noPointLeavesOutputsUntouched()
{
    QPointF c(7, 8);
    double r = 9;
    // Empty input. Both outputs are preset to values that no fit would give, so any write to them
    // is detected.
    Algos::fitCircleByPratt({}, &c, &r);
    QCOMPARE(c, QPointF(7, 8));
    QCOMPARE(r, 9.0);
}

void TestCircleFit::collinearPointsGiveNoUsableCircle()
{
    // Degenerate input must not pass for a plausible circle.
    for (const QVector<QPointF> &points : {QVector<QPointF>{{0, 0}, {1, 1}, {2, 2}, {3, 3}},
                                           QVector<QPointF>{{4, 4}, {4, 4}, {4, 4}}}) {
        QPointF c;
        double r = 0;
        Algos::fitCircleByPratt(points, &c, &r);
        // The test passes when r is NaN, infinite, or at least 1e6. The first set lies on y = x;
        // the second is a single point repeated.
        QVERIFY2(!(std::isfinite(r) && r < 1e6), qPrintable(QString::number(r)));
    }
}

ARDENTIX_TEST_MAIN(TestCircleFit)
#include "tst_circlefit.moc"
