/*
 * Tests PolynomialRegression::fit, which fills a coefficient vector lowest power first from x and
 * y vectors or a QPointF range and reports success. Exact data sets check that a fit recovers the
 * coefficients that produced them, including a least-squares case and a badly scaled µm range.
 * Mismatched sizes must throw with a fixed message, and degenerate inputs must return false. In
 * both failure cases the caller's vector must stay as it was.
 */
#include "PolynomialRegression.h"
#include "TestEnvironment.h"

#include <cmath>
#include <stdexcept>

class TestPolynomialRegression : public QObject
{
    Q_OBJECT
private slots:
    void recoversCoefficients_data();
    void recoversCoefficients();
    void differentSizesThrowAndKeepCoefficients();
    void unsolvableInputReturnsFalseAndKeepsCoefficients_data();
    void unsolvableInputReturnsFalseAndKeepsCoefficients();
    void pointRangeFitsLikeVectors();
};

namespace {

// Evaluates a[0] + a[1]·x + … at each x by Horner's rule from the highest power; for example, a =
// {1, 1, 1} at x = 2 gives (1·2 + 1)·2 + 1 = 7.
QVector<double> polynomialAt(const QVector<double> &x, const QVector<double> &a)
{
    QVector<double> y;
    for (double xi : x) {
        double v = 0;
        for (int i = a.size() - 1; i >= 0; --i)
            v = v * xi + a[i];
        y.append(v);
    }
    return y;
}

// Gives count evenly spaced values; steps(-3, 0.5, 13) runs from -3 to 3.
QVector<double> steps(double from, double step, int count)
{
    QVector<double> x;
    for (int i = 0; i < count; ++i)
        x.append(from + i * step);
    return x;
}

} // namespace

void TestPolynomialRegression::recoversCoefficients_data()
{
    QTest::addColumn<QVector<double>>("x");
    QTest::addColumn<QVector<double>>("y");
    QTest::addColumn<int>("order");
    QTest::addColumn<QVector<double>>("expected");
    // y = 1 + x + x², with coefficients listed lowest power first; at x = 3 that is 13.
    QTest::newRow("parabola") << QVector<double>{0, 1, 2, 3} << QVector<double>{1, 3, 7, 13} << 2
                              << QVector<double>{1, 1, 1};
    QTest::newRow("line") << QVector<double>{0, 1, 2} << QVector<double>{1, 3, 5} << 1
                          << QVector<double>{1, 2};
    // Order 0 fits a constant, the mean (2 + 4 + 9) / 3 = 5.
    QTest::newRow("order 0 is the mean") << QVector<double>{1, 2, 3} << QVector<double>{2, 4, 9}
                                         << 0 << QVector<double>{5};
    // Least squares, not interpolation: y = 2 + x with +1, −1, +1, … added; the alternation
    // tilts the best line to slope 29/35.
    QTest::newRow("line through scatter")
        << QVector<double>{-2, -1, 0, 1, 2, 3} << QVector<double>{1, 0, 3, 2, 5, 4} << 1
        << QVector<double>{73.0 / 35, 29.0 / 35};
    // -4 + 0.5x − 2x² + 0.25x³ sampled on 13 points, six of them negative.
    const QVector<double> cubic{-4, 0.5, -2, 0.25};
    const QVector<double> xc = steps(-3, 0.5, 13);
    QTest::newRow("cubic with negative x") << xc << polynomialAt(xc, cubic) << 3 << cubic;
    // A parabola over a contour's x range in µm.
    const QVector<double> parabola{120, -0.03, 2e-5};
    // x runs from 500 to 7962.5, so x² nears 6.3e7 while a[2] is 2e-5; this row checks that
    // precision holds when powers of x span many magnitudes.
    const QVector<double> xp = steps(500, 37.5, 200);
    QTest::newRow("parabola in um") << xp << polynomialAt(xp, parabola) << 2 << parabola;
}

void TestPolynomialRegression::recoversCoefficients()
{
    QFETCH(QVector<double>, x);
    QFETCH(QVector<double>, y);
    QFETCH(int, order);
    QFETCH(QVector<double>, expected);
    PolynomialRegression regression;
    // Starts with one stale value, so the size check below also shows that fit resizes the output
    // to order + 1.
    QVector<double> a{42};
    QVERIFY(regression.fit(x, y, order, a));
    QCOMPARE(a.size(), order + 1);
    // The tolerance is relative 1e-7 with a 1e-12 floor for coefficients near zero; the message
    // prints the coefficient to 17 significant digits.
    for (int i = 0; i <= order; ++i)
        QVERIFY2(std::abs(a[i] - expected[i]) <= 1e-7 * std::abs(expected[i]) + 1e-12,
                 qPrintable(QStringLiteral("a%1 = %2").arg(i).arg(a[i], 0, 'g', 17)));
}

void TestPolynomialRegression::differentSizesThrowAndKeepCoefficients()
{
    PolynomialRegression regression;
    QVector<double> a{1, 2};
    try {
        // Three x against two y must throw before a is written.
        regression.fit({1, 2, 3}, {1, 2}, 1, a);
        QFAIL("no exception");
    } catch (const std::runtime_error &e) {
        QCOMPARE(QString(e.what()), QStringLiteral("The size of x & y arrays are different"));
    }
    QCOMPARE(a, (QVector<double>{1, 2}));
}

void TestPolynomialRegression::unsolvableInputReturnsFalseAndKeepsCoefficients_data()
{
    QTest::addColumn<QVector<double>>("x");
    QTest::addColumn<QVector<double>>("y");
    QTest::addColumn<int>("order");
    // No points gives an empty system that cannot be solved.
    QTest::newRow("no points") << QVector<double>{} << QVector<double>{} << 1;
    // Three points at one x cannot fix a line's slope.
    QTest::newRow("one x for a line") << QVector<double>{0.1, 0.1, 0.1}
                                      << QVector<double>{1, 2, 3} << 1;
    QTest::newRow("two x for a parabola") << QVector<double>{1, 2, 1, 2}
                                          << QVector<double>{0, 1, 2, 3} << 2;
    // Three points cannot fix four cubic coefficients.
    QTest::newRow("fewer points than coefficients") << QVector<double>{0, 1, 2}
                                                    << QVector<double>{0, 1, 4} << 3;
    QTest::newRow("negative order") << QVector<double>{0, 1, 2} << QVector<double>{0, 1, 2} << -1;
    // A NaN height must be reported as a failure rather than yielding NaN coefficients.
    QTest::newRow("NaN height") << QVector<double>{0, 1, 2} << QVector<double>{0, NAN, 2} << 1;
}

void TestPolynomialRegression::unsolvableInputReturnsFalseAndKeepsCoefficients()
{
    QFETCH(QVector<double>, x);
    QFETCH(QVector<double>, y);
    QFETCH(int, order);
    PolynomialRegression regression;
    // Three preset values make any partial write on failure show up in the comparison.
    QVector<double> a{7, 8, 9};
    QVERIFY(!regression.fit(x, y, order, a));
    QCOMPARE(a, (QVector<double>{7, 8, 9}));
}

void TestPolynomialRegression::pointRangeFitsLikeVectors()
{
    const QVector<QPointF> points{{-1, 2.5}, {0, 1}, {1, 1.5}, {2, 4.2}, {3, 9.1}};
    QVector<double> x, y;
    for (const QPointF &p : points) {
        x.append(p.x());
        y.append(p.y());
    }
    PolynomialRegression regression;
    QVector<double> fromVectors, fromPoints;
    QVERIFY(regression.fit(x, y, 2, fromVectors));
    // The iterator overload over QPointF must give the same coefficients as the vector overload on
    // the same points.
    QVERIFY(regression.fit(points.cbegin(), points.cend(), 2, fromPoints));
    QCOMPARE(fromPoints, fromVectors);

    QVector<double> untouched{3};
    // An empty range, begin to begin, is a failure and leaves the output as it was.
    QVERIFY(!regression.fit(points.cbegin(), points.cbegin(), 1, untouched));
    QCOMPARE(untouched, QVector<double>{3});
}

ARDENTIX_TEST_MAIN(TestPolynomialRegression)
#include "tst_polynomialregression.moc"
