/*
 * Tests the circle fits over ranges of curve points. One range of exact circle points must give
 * back that circle. Two ranges, or a list of begin and end pairs, must give exactly what
 * fitCircleByPratt gives on those points joined together. Input with no usable point must leave
 * the given centre and radius as they were. arcData supplies the points, and some tests shift
 * single points off the circle so that reading a wrong point changes the result.
 */
#include "CircleFit.h"
#include "CurveCircleFit.h"
#include "TestEnvironment.h"

#include <cmath>

class TestCurveCircleFit : public QObject
{
    Q_OBJECT
private slots:
    void oneRangeFitsItsPoints();
    void twoRangesFitTheirPointsTogether();
    void listOfRangesSkipsEmptyOnes();
    void noPointLeavesOutputsUntouched_data();
    void noPointLeavesOutputsUntouched();
};

namespace {

// Points on the circle about (10, −3) of radius 5; t counts down to show it is not read.
QVector<QCPCurveData> arcData(int count)
{
    QVector<QCPCurveData> data;
    for (int i = 0; i < count; ++i) {
        // The angles run from 0.2 to 2.7 rad; for 30 points the step is 2.5/29, about 0.086 rad.
        const double a = 0.2 + 2.5 * i / (count - 1);
        data.append(QCPCurveData(count - i, 10 + 5 * std::cos(a), -3 + 5 * std::sin(a)));
    }
    return data;
}

// Copies key and value into points, the form that the point-list overload of fitCircleByPratt
// takes.
QVector<QPointF> keysAndValues(CurveDataIterator begin, CurveDataIterator end)
{
    QVector<QPointF> points;
    for (CurveDataIterator p = begin; p != end; ++p)
        points.append(QPointF(p->key, p->value));
    return points;
}

} // namespace

void TestCurveCircleFit::oneRangeFitsItsPoints()
{
    const QVector<QCPCurveData> data = arcData(30);
    QPointF c;
    double r = 0;
    // Reads elements 5 to 19, which are 15 exact circle points, so the fit must match the circle
    // to within 1e-9.
    Algos::fitCircle(data.cbegin() + 5, data.cbegin() + 20, &c, &r);
    QVERIFY(std::abs(c.x() - 10) < 1e-9);
    QVERIFY(std::abs(c.y() + 3) < 1e-9);
    QVERIFY(std::abs(r - 5) < 1e-9);
}

void TestCurveCircleFit::twoRangesFitTheirPointsTogether()
{
    // Off-circle points make the result depend on exactly which points are read.
    QVector<QCPCurveData> data = arcData(30);
    // Element 3 lies in the first range [0, 8) and element 25 in the second range [22, 30). A fit
    // that dropped either range, or read the points between them, would differ from the expected
    // one.
    data[3].value += 0.4;
    data[25].key -= 0.3;
    QPointF c;
    double r = 0;
    Algos::fitCircleToTwoRanges(data.cbegin(), data.cbegin() + 8, data.cbegin() + 22,
                                data.cend(), &c, &r);

    QPointF expectedCentre;
    double expectedRadius = 0;
    Algos::fitCircleByPratt(keysAndValues(data.cbegin(), data.cbegin() + 8)
                                + keysAndValues(data.cbegin() + 22, data.cend()),
                            &expectedCentre, &expectedRadius);
    QCOMPARE(c, expectedCentre);
    QCOMPARE(r, expectedRadius);
    // Even with the two shifted points, the fit stays close to the true radius.
    QVERIFY(std::abs(r - 5) < 0.5);
}

void TestCurveCircleFit::listOfRangesSkipsEmptyOnes()
{
    QVector<QCPCurveData> data = arcData(30);
    data[12].value -= 0.5;
    const CurveDataIterator b = data.cbegin();
    QPointF c;
    double r = 0;
    // Begins and ends pair up by index: [2, 6), the empty [10, 10) and [15, 28). The shifted
    // element 12 lies in none of these ranges, so reading it would move the result.
    Algos::fitCircleByPratt({b + 2, b + 10, b + 15}, {b + 6, b + 10, b + 28}, &c, &r);

    QPointF expectedCentre;
    double expectedRadius = 0;
    Algos::fitCircleByPratt(keysAndValues(b + 2, b + 6) + keysAndValues(b + 15, b + 28),
                            &expectedCentre, &expectedRadius);
    QCOMPARE(c, expectedCentre);
    QCOMPARE(r, expectedRadius);
}

void TestCurveCircleFit::noPointLeavesOutputsUntouched_data()
{
    QTest::addColumn<int>("caseIndex");
    QTest::newRow("empty range") << 0;
    QTest::newRow("no ranges") << 1;
    QTest::newRow("two empty ranges") << 2;
    QTest::newRow("lists of different lengths") << 3;
    QTest::newRow("reversed range") << 4;
}

void TestCurveCircleFit::noPointLeavesOutputsUntouched()
{
    QFETCH(int, caseIndex);
    const QVector<QCPCurveData> data = arcData(10);
    const CurveDataIterator b = data.cbegin();
    // Values that no fit here would produce, so any write to the outputs shows in the final
    // checks.
    QPointF c(7, 8);
    double r = 9;
    switch (caseIndex) {
    case 0:
        Algos::fitCircle(b + 4, b + 4, &c, &r);
        break;
    case 1:
        Algos::fitCircleByPratt(QVector<CurveDataIterator>{}, QVector<CurveDataIterator>{}, &c,
                                &r);
        break;
    case 2:
        // Both ranges are empty; the second is given as two null iterators.
        Algos::fitCircleToTwoRanges(b, b, nullptr, nullptr, &c, &r);
        break;
    case 3:
        // A begin without its end would read past the list of ends.
        Algos::fitCircleByPratt({b, b + 5}, {b + 3}, &c, &r);
        break;
    case 4:
        // The begin comes after the end, which gives no points.
        Algos::fitCircle(b + 6, b + 1, &c, &r);
        break;
    }
    QCOMPARE(c, QPointF(7, 8));
    QCOMPARE(r, 9.0);
}

ARDENTIX_TEST_MAIN(TestCurveCircleFit)
#include "tst_curvecirclefit.moc"
