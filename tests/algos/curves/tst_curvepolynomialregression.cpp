/*
 * Tests CurvePolynomialRegression's fit over a range of curve data. The fit must regress value on
 * key and ignore t. It returns coefficients lowest power first and must agree with the vector form
 * of the base class. An empty or reversed range must return false and leave the output vector
 * untouched.
 */
#include "CurvePolynomialRegression.h"
#include "TestEnvironment.h"

#include <cmath>

class TestCurvePolynomialRegression : public QObject
{
    Q_OBJECT
private slots:
    void curveRangeFitsKeysAndValues();
    void emptyCurveRangeReturnsFalse();
};

void TestCurvePolynomialRegression::curveRangeFitsKeysAndValues()
{
    // y = 1 − 2x + 0.5x² on the middle points; the outer ones and t must not be read.
    const QVector<QCPCurveData> data{{9, -5, 100}, {0, 0, 1},   {1, 1, -0.5}, {2, 2, -1},
                                     {3, 3, -0.5}, {4, 4, 1},  {5, 9, -100}};
    CurvePolynomialRegression regression;
    QVector<double> a;
    // The first and last items, with values ±100, lie outside the range and would spoil the fit if
    // read.
    QVERIFY(regression.fit(data.cbegin() + 1, data.cend() - 1, 2, a));
    QCOMPARE(a.size(), 3);
    // The middle keys 0 to 4 give values 1, -0.5, -1, -0.5, 1, which is exactly 1 − 2x + 0.5x².
    const QVector<double> expected{1, -2, 0.5};
    for (int i = 0; i < 3; ++i)
        QVERIFY2(std::abs(a[i] - expected[i]) < 1e-12, qPrintable(QString::number(a[i])));

    // The forms of the base class stay reachable.
    QVector<double> fromVectors;
    QVERIFY(regression.fit(QVector<double>{0, 1, 2, 3, 4}, QVector<double>{1, -0.5, -1, -0.5, 1}, 2,
                           fromVectors));
    // The two forms must agree exactly, not just within tolerance.
    QCOMPARE(fromVectors, a);
}

void TestCurvePolynomialRegression::emptyCurveRangeReturnsFalse()
{
    const QVector<QCPCurveData> data{{0, 0, 1}, {1, 1, 2}};
    CurvePolynomialRegression regression;
    // Preset to {5} so that any write to the output would show up.
    QVector<double> a{5};
    QVERIFY(!regression.fit(data.cbegin(), data.cbegin(), 1, a));
    // Begin lies after end here.
    QVERIFY(!regression.fit(data.cend(), data.cbegin(), 1, a));
    QCOMPARE(a, QVector<double>{5});
}

ARDENTIX_TEST_MAIN(TestCurvePolynomialRegression)
#include "tst_curvepolynomialregression.moc"
