/*
 * Tests the curve line fitters on small hand-computed data. It covers the least-squares line RMS
 * over one index range or two, the orthogonal regression that returns a centroid and a direction,
 * and fitLine, which packages that fit as a point and a direction. Input points go through
 * curve(), which turns them into curve data. Results are compared with near(), which uses absolute
 * per-coordinate tolerances, and sameAxis(), which accepts a direction or its negative.
 */
#include "CurveFitters.h"
#include "TestEnvironment.h"

#include <cmath>

using namespace Algos;

namespace {

// The t of each item is its index, so the list order is the curve's order; key is x and value is
// y.
QVector<QCPCurveData> curve(const QVector<QPointF> &points)
{
    QVector<QCPCurveData> data;
    for (int i = 0; i < points.size(); ++i)
        data.append(QCPCurveData(i, points[i].x(), points[i].y()));
    return data;
}

// The tolerance is absolute per coordinate, not relative, which suits the small magnitudes in
// these tests.
bool near(const QPointF &a, const QPointF &b, double tolerance = 1e-9)
{
    return std::abs(a.x() - b.x()) <= tolerance && std::abs(a.y() - b.y()) <= tolerance;
}

// The same direction up to its sign.
bool sameAxis(const QPointF &a, const QPointF &b, double tolerance = 1e-9)
{
    // A fitted direction has no defined sign, so either orientation counts as a match.
    return near(a, b, tolerance) || near(a, -b, tolerance);
}

} // namespace

class TestCurveFitters : public QObject
{
    Q_OBJECT
private slots:
    void leastSquaresLineOverRanges();
    void orthogonalRegression_data();
    void orthogonalRegression();
    void secondRangeJoinsOrthogonalFit();
    void fitLineGivesUnitFloatDirection();
};

void TestCurveFitters::leastSquaresLineOverRanges()
{
    // Every point lies on y = 1 + 2x except the one at x = 3, whose value 100 is an outlier.
    const QVector<QCPCurveData> data = curve({{0, 1}, {1, 3}, {2, 5}, {3, 100}, {4, 9}, {5, 11}});
    const QCPCurveData *d = data.constData();

    // The first three points (0,1), (1,3) and (2,5) lie exactly on the line, so coeff(0) is the
    // intercept 1 and coeff(1) the slope 2, and value(10) = 1 + 2·10 = 21.
    const RMS first(d, d + 3);
    QCOMPARE(first.coeff(0), 1.0);
    QCOMPARE(first.coeff(1), 2.0);
    QCOMPARE(first.value(10), 21.0);

    // Two ranges around the outlier at x = 3.
    const RMS both(d, d + 3, d + 4, d + 6);
    // Skipping index 3 leaves five points on the line, so the outlier must have no pull at all.
    QVERIFY(std::abs(both.coeff(0) - 1) < 1e-12);
    QVERIFY(std::abs(both.coeff(1) - 2) < 1e-12);

    // A second range that is empty or half given is not read.
    for (const RMS &line : {RMS(d, d + 3, d + 4, d + 4), RMS(d, d + 3, d + 4, nullptr), RMS(d, d + 3, nullptr, d + 6)})
        QCOMPARE(line.coeff(1), 2.0);

    // An empty range gives NaN coefficients rather than zeros.
    const RMS none(d, d);
    QVERIFY(std::isnan(none.coeff(0)) && std::isnan(none.coeff(1)));
}

void TestCurveFitters::orthogonalRegression_data()
{
    QTest::addColumn<QVector<QPointF>>("points");
    QTest::addColumn<QPointF>("centroid");
    QTest::addColumn<QPointF>("direction"); // up to its sign

    // A null expected direction means no direction, which the test checks exactly as (0, 0).
    QTest::newRow("no point") << QVector<QPointF>{} << QPointF(0, 0) << QPointF(0, 0);
    QTest::newRow("one point") << QVector<QPointF>{{2, 7}} << QPointF(2, 7) << QPointF(0, 0);
    QTest::newRow("same point twice") << QVector<QPointF>{{2, 7}, {2, 7}} << QPointF(2, 7) << QPointF(0, 0);
    // The centroid's y is the mean of 0, 1 and 5, which is 2.
    QTest::newRow("vertical") << QVector<QPointF>{{3, 0}, {3, 1}, {3, 5}} << QPointF(3, 2) << QPointF(0, 1);
    QTest::newRow("horizontal") << QVector<QPointF>{{0, 4}, {2, 4}, {7, 4}} << QPointF(3, 4) << QPointF(1, 0);
    const double r5 = std::sqrt(5.0);
    // The centroid is (1.5, 3), and the unit direction is (1, 2)/√5.
    QTest::newRow("y = 2x") << QVector<QPointF>{{0, 0}, {1, 2}, {2, 4}, {3, 6}} << QPointF(1.5, 3)
                            << QPointF(1 / r5, 2 / r5);
    // Steeper than 45°: the direction comes from the other row of the scatter matrix.
    QTest::newRow("y = -5x") << QVector<QPointF>{{0, 0}, {1, -5}, {2, -10}} << QPointF(1, -5)
                             << QPointF(1, -5) / std::sqrt(26.0);
    // Orthogonal, not vertical, distances: the fit of a symmetric cross is the long arm.
    QTest::newRow("cross") << QVector<QPointF>{{-10, 0}, {10, 0}, {0, -1}, {0, 1}} << QPointF(0, 0)
                           << QPointF(1, 0);
}

void TestCurveFitters::orthogonalRegression()
{
    QFETCH(QVector<QPointF>, points);
    QFETCH(QPointF, centroid);
    QFETCH(QPointF, direction);
    const QVector<QCPCurveData> data = curve(points);
    const auto fit = Algos::orthogonalRegression(data.constData(), data.constData() + data.size());
    QVERIFY2(near(fit.first, centroid), qPrintable(QString("%1 %2").arg(fit.first.x()).arg(fit.first.y())));
    // A degenerate fit must give exactly zero; any other fit is compared up to sign.
    if (direction.isNull())
        QCOMPARE(fit.second, QPointF(0, 0));
    else
        QVERIFY2(sameAxis(fit.second, direction),
                 qPrintable(QString("%1 %2").arg(fit.second.x()).arg(fit.second.y())));
}

void TestCurveFitters::secondRangeJoinsOrthogonalFit()
{
    // The point (50, -40) at index 2 lies between the two ranges [0, 2) and [3, 5), so only (0,0),
    // (1,1), (2,2) and (3,3) count, with centroid (1.5, 1.5).
    const QVector<QCPCurveData> data = curve({{0, 0}, {1, 1}, {50, -40}, {2, 2}, {3, 3}});
    const QCPCurveData *d = data.constData();
    const auto fit = Algos::orthogonalRegression(d, d + 2, d + 3, d + 5);
    QVERIFY(near(fit.first, QPointF(1.5, 1.5)));
    QVERIFY(sameAxis(fit.second, QPointF(1, 1) / std::sqrt(2.0)));
}

void TestCurveFitters::fitLineGivesUnitFloatDirection()
{
    const QVector<QCPCurveData> data = curve({{1, 1}, {2, 3}, {3, 5}});
    // The point is the centroid (2, 3).
    const Line line = fitLine(data.constData(), data.constData() + 3);
    QVERIFY(near(line.point, QPointF(2, 3)));
    QVERIFY(std::abs(line.direction.length() - 1) < 1e-6);
    // The slope is checked as y/x = 2 because the direction's sign is free.
    QVERIFY(std::abs(line.direction.y() / line.direction.x() - 2) < 1e-6);

    // Coincident points: no direction, not a NaN one.
    const QVector<QCPCurveData> same = curve({{4, 4}, {4, 4}});
    // Normalising a zero vector would give NaN, so two coincident points must yield a null
    // direction.
    const Line degenerate = fitLine(same.constData(), same.constData() + 2);
    QVERIFY(degenerate.direction.isNull());
}

ARDENTIX_TEST_MAIN(TestCurveFitters)
#include "tst_curvefitters.moc"
