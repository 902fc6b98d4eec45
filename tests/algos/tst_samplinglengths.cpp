#include "SamplingLengths.h"
#include "TestEnvironment.h"

#include <cmath>

using namespace Algos;

namespace {

// x from 0 to length in steps of step (exact binary fractions), z = x.
TData ramp(double length, double step)
{
    TData profile(2);
    for (int i = 0; i * step <= length; ++i) {
        profile[0].append(i * step);
        profile[1].append(i * step);
    }
    return profile;
}

} // namespace

class TestSamplingLengths : public QObject
{
    Q_OBJECT
private slots:
    void splitPlacesRanges_data();
    void splitPlacesRanges();
    void boundaryPointGoesToEarlierRange();
    void splitReadsOnlyPointsWithHeights();
    void splitIsEmptyWithoutWholeSamplingLength_data();
    void splitIsEmptyWithoutWholeSamplingLength();
    void samplingLengthCount_data();
    void samplingLengthCount();
};

void TestSamplingLengths::splitPlacesRanges_data()
{
    QTest::addColumn<double>("length"); // profile length in units of l = 10
    QTest::addColumn<QVector<double>>("starts");
    QTest::addColumn<QVector<double>>("ends");

    // Only the first l is used; the rest of the profile takes part in nothing.
    QTest::newRow("1.9 l") << 1.9 << QVector<double>{0} << QVector<double>{10};
    QTest::newRow("3 l") << 3.0 << QVector<double>{0, 10, 20} << QVector<double>{10, 20, 30};
    // Five ranges with four gaps of 0.575 l between them, spread up to the last point.
    QTest::newRow("7.3 l") << 7.3 << QVector<double>{0, 15.75, 31.5, 47.25, 63}
                           << QVector<double>{10, 25.75, 41.5, 57.25, 73};
    QTest::newRow("2.5 l") << 2.5 << QVector<double>{0, 15} << QVector<double>{10, 25};
}

void TestSamplingLengths::splitPlacesRanges()
{
    QFETCH(double, length);
    QFETCH(QVector<double>, starts);
    QFETCH(QVector<double>, ends);

    const TData profile = ramp(length * 10, 0.25);
    const QVector<TData> parts = splitIntoSamplingLengths(profile, 10);
    QCOMPARE(parts.size(), starts.size());
    for (int k = 0; k < parts.size(); ++k) {
        QCOMPARE(parts[k].size(), 2);
        const QVector<double> &x = parts[k][0];
        QCOMPARE(parts[k][1], x); // heights travel with their x
        // Every point of the range, and only those (the first range's start point included;
        // later ones lose a start point that an earlier range already took).
        const double first = k > 0 && starts[k] == ends[k - 1] ? starts[k] + 0.25 : starts[k];
        QCOMPARE(x.first(), first);
        QCOMPARE(x.last(), ends[k]);
        QCOMPARE(x.size(), int((ends[k] - first) / 0.25) + 1);
    }
}

void TestSamplingLengths::boundaryPointGoesToEarlierRange()
{
    const QVector<TData> parts = splitIntoSamplingLengths(ramp(20, 0.5), 10);
    QCOMPARE(parts.size(), 2);
    QCOMPARE(parts[0][0].last(), 10.0);
    QCOMPARE(parts[1][0].first(), 10.5);
    QCOMPARE(parts[0][0].size() + parts[1][0].size(), 41);
}

void TestSamplingLengths::splitReadsOnlyPointsWithHeights()
{
    TData profile = ramp(20, 1);
    profile[1].resize(15);
    const QVector<TData> parts = splitIntoSamplingLengths(profile, 5);
    QCOMPARE(parts.size(), 2); // x from 0 to 14
    QCOMPARE(parts[1][0].last(), 14.0);
    QCOMPARE(parts[1][1].last(), 14.0);
}

void TestSamplingLengths::splitIsEmptyWithoutWholeSamplingLength_data()
{
    QTest::addColumn<TData>("profile");
    QTest::addColumn<double>("l");

    QTest::newRow("shorter than l") << ramp(9.75, 0.25) << 10.0;
    QTest::newRow("one point") << TData{{5}, {1}} << 1.0;
    QTest::newRow("no point") << TData{{}, {}} << 1.0;
    QTest::newRow("one column") << TData{{0, 1, 2, 3}} << 1.0;
    QTest::newRow("no column") << TData{} << 1.0;
    QTest::newRow("zero l") << ramp(10, 1) << 0.0;
    QTest::newRow("negative l") << ramp(10, 1) << -2.0;
    QTest::newRow("NaN l") << ramp(10, 1) << std::nan("");
}

void TestSamplingLengths::splitIsEmptyWithoutWholeSamplingLength()
{
    QFETCH(TData, profile);
    QFETCH(double, l);
    QVERIFY(splitIntoSamplingLengths(profile, l).isEmpty());
}

void TestSamplingLengths::samplingLengthCount_data()
{
    QTest::addColumn<QVector<double>>("x");
    QTest::addColumn<double>("l");
    QTest::addColumn<int>("expected");

    QTest::newRow("shorter") << QVector<double>{0, 9} << 10.0 << 0;
    QTest::newRow("exactly two") << QVector<double>{0, 20} << 10.0 << 2;
    QTest::newRow("at most five") << QVector<double>{0, 73} << 10.0 << 5;
    QTest::newRow("offset x") << QVector<double>{100, 135} << 10.0 << 3;
    QTest::newRow("no x") << QVector<double>{} << 10.0 << 0;
}

void TestSamplingLengths::samplingLengthCount()
{
    QFETCH(QVector<double>, x);
    QFETCH(double, l);
    QFETCH(int, expected);
    QCOMPARE(Algos::samplingLengthCount(x, l), expected);
}

ARDENTIX_TEST_MAIN(TestSamplingLengths)
#include "tst_samplinglengths.moc"
