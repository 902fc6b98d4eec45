#include "RMS.h"
#include "TestEnvironment.h"

#include <cmath>

using Algos::RMS;

class TestFitters : public QObject
{
    Q_OBJECT
private slots:
    void fitsExactLineFromEveryPointForm();
    void fitDegeneratesWithoutError();
    void coefficientsCanBeReadAndChanged();
};

void TestFitters::fitsExactLineFromEveryPointForm()
{
    const QVector<double> x{0, 1, 2};
    const QVector<double> z{1, 3, 5};
    const QPointF points[] = {{0, 1}, {1, 3}, {2, 5}};

    const RMS fits[] = {RMS(x, z), RMS(TData{x, z}), RMS(points, points + 3),
                        // heights longer than x: the extra ones are not points
                        RMS(x, QVector<double>{1, 3, 5, 100})};
    for (const RMS &line : fits) {
        QCOMPARE(line.coefficients.size(), 2);
        QCOMPARE(line.coeff(0), 1.0);
        QCOMPARE(line.coeff(1), 2.0);
        QCOMPARE(line.value(10), 21.0);
    }
}

void TestFitters::fitDegeneratesWithoutError()
{
    // Two points on one x: the slope has no finite value.
    const RMS vertical(QVector<double>{4, 4}, QVector<double>{1, 2});
    QVERIFY(!std::isfinite(vertical.coeff(1)));

    const RMS none(QVector<double>{}, QVector<double>{});
    QVERIFY(std::isnan(none.coeff(0)));
    QVERIFY(std::isnan(none.coeff(1)));

    // A table without a height column has no point.
    const RMS oneColumn(TData{{1, 2, 3}});
    QVERIFY(std::isnan(oneColumn.coeff(1)));

    const RMS unfitted;
    QVERIFY(!unfitted.isValid());
    QVERIFY(std::isnan(unfitted.value(1)));
}

void TestFitters::coefficientsCanBeReadAndChanged()
{
    RMS line(QVector<double>{1, 2});
    QVERIFY(line.isValid());
    const RMS copy = line;
    line.setCoeff(1, -1);
    QCOMPARE(line.value(3), -2.0);
    // Copies do not share a change.
    QCOMPARE(copy.value(3), 7.0);
}

ARDENTIX_TEST_MAIN(TestFitters)
#include "tst_fitters.moc"
