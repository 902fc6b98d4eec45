/*
 * Checks the shape processors: contour conversion of one x/z/probe point under the calibration
 * settings, height zeroing, thread angle compensation, needle pressing-up correction, sorting and
 * splitting by x, and the processor names. Settings is a shared instance that several tests
 * change, so init resets the four calibration values to neutral before each test.
 */
#include "ContourConversionPointProcessor.h"
#include "NeedlePressingUpErrorEliminationProcessor.h"
#include "Settings.h"
#include "SortByXProcessor.h"
#include "SplitDuplicateXProcessor.h"
#include "TestEnvironment.h"
#include "ThreadAngleCompensationProcessor.h"
#include "YZeronator.h"

#include <memory>

class TestShapeProcessors : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void contourConversion_data();
    void contourConversion();
    void contourConversionFollowsSettings();
    void contourConversionIgnoresShortPoint();
    void yZeronator_data();
    void yZeronator();
    void threadAngleCompensation_data();
    void threadAngleCompensation();
    void needlePressingUpShiftsXAndHeight();
    void sortAndSplitReorderAllColumns();
    void names();
};

void TestShapeProcessors::init()
{
    Settings &s = Settings::instance();
    s.x_axis_compression_ratio = 1;
    s.y_axis_compression_ratio = 1;
    s.displacement_coefficient = 0;
    s.rack_prpendicular = 0;
}

void TestShapeProcessors::contourConversion_data()
{
    QTest::addColumn<double>("xRatio");
    QTest::addColumn<double>("yRatio");
    QTest::addColumn<double>("displacement");
    QTest::addColumn<double>("rack");
    QTest::addColumn<QVector<double>>("expected");
    // With neutral calibration, x and the probe value stay the same and the height becomes 50 +
    // 2500/1000 = 52.5.
    QTest::newRow("neutral calibration")
        << 1.0 << 1.0 << 0.0 << 0.0 << QVector<double>{1000, 52.5, 2500};
    // cos(π/2) in doubles is 6.123233995736766e-17, not 0.
    QTest::newRow("rack at 90 degrees")
        << 1.0 << 1.0 << 0.0 << 90.0 << QVector<double>{1000 - 52.5, 6.123233995736766e-17 * 52.5, 2500};
    // x: 1000·2 - 2500·0.01 = 1975; z: 50·3 + 2.5 = 152.5.
    QTest::newRow("ratios and displacement")
        << 2.0 << 3.0 << 0.01 << 0.0 << QVector<double>{1975, 152.5, 2500};
}

void TestShapeProcessors::contourConversion()
{
    QFETCH(double, xRatio);
    QFETCH(double, yRatio);
    QFETCH(double, displacement);
    QFETCH(double, rack);
    QFETCH(QVector<double>, expected);
    Settings &s = Settings::instance();
    s.x_axis_compression_ratio = xRatio;
    s.y_axis_compression_ratio = yRatio;
    s.displacement_coefficient = displacement;
    s.rack_prpendicular = rack;
    ContourConversionPointProcessor p;
    QVector<double> point{1000, 50, 2500};
    p.process(point);
    QCOMPARE(point, expected);
}

void TestShapeProcessors::contourConversionFollowsSettings()
{
    // The settings are read at every call, also by a converter made before the change.
    ContourConversionPointProcessor p;
    std::unique_ptr<IDataSinglePointProcessor> copy(p.clone());
    QVector<double> before{1000, 50, 2500};
    // before runs with rack 0, so x stays 1000. The clone runs after rack is set to 90, so x
    // becomes 1000 − 52.5 = 947.5.
    p.process(before);
    Settings::instance().rack_prpendicular = 90;
    QVector<double> after{1000, 50, 2500};
    copy->process(after);
    QCOMPARE(before[0], 1000.0);
    QCOMPARE(after[0], 947.5);
}

void TestShapeProcessors::contourConversionIgnoresShortPoint()
{
    ContourConversionPointProcessor p;
    // A point without a third value is left as it is.
    QVector<double> point{1000, 50};
    p.process(point);
    QCOMPARE(point, QVector<double>({1000, 50}));
}

void TestShapeProcessors::yZeronator_data()
{
    QTest::addColumn<QVector<double>>("z");
    QTest::addColumn<QVector<double>>("expected");
    // The lowest height is subtracted from every height: −3, −7 and −5 minus −7 give 4, 0 and 2.
    // The first and third columns are unchanged.
    QTest::newRow("all negative") << QVector<double>{-3, -7, -5} << QVector<double>{4, 0, 2};
    QTest::newRow("all equal") << QVector<double>{2.5, 2.5, 2.5} << QVector<double>{0, 0, 0};
    QTest::newRow("mixed") << QVector<double>{1, -1, 3} << QVector<double>{2, 0, 4};
}

void TestShapeProcessors::yZeronator()
{
    QFETCH(QVector<double>, z);
    QFETCH(QVector<double>, expected);
    TData t{{0, 1, 2}, z, {9, 9, 9}};
    YZeronator().process(t);
    QCOMPARE(t, TData({{0, 1, 2}, expected, {9, 9, 9}}));
}

void TestShapeProcessors::threadAngleCompensation_data()
{
    QTest::addColumn<double>("angle");
    QTest::addColumn<double>("factor");
    QTest::addColumn<QString>("name");
    QTest::newRow("0 degrees") << 0.0 << 1.0 << "Angle 0";
    // 0.5000000000000001 is cos 60° as a double. The fraction row converts degrees with π/180.
    QTest::newRow("60 degrees") << 60.0 << 0.5000000000000001 << "Angle 60";
    QTest::newRow("fraction") << 27.5 << std::cos(27.5 * 0.017453292519943295) << "Angle 27.5";
}

void TestShapeProcessors::threadAngleCompensation()
{
    QFETCH(double, angle);
    QFETCH(double, factor);
    QFETCH(QString, name);
    ThreadAngleCompensationProcessor p(angle);
    QCOMPARE(p.name, name);
    TData t{{10, 20, 30}, {1, 2, 3}};
    p.process(t);
    // Only x is scaled by the cosine, and the heights stay the same.
    QCOMPARE(t, TData({{10 * factor, 20 * factor, 30 * factor}, {1, 2, 3}}));
}

void TestShapeProcessors::needlePressingUpShiftsXAndHeight()
{
    NeedlePressingUpErrorEliminationProcessor p(0.1, 2);
    TData t{{0, 5}, {1, -1}, {300, 400}};
    p.process(t);
    // With arguments 0.1 and 2, x grows by 100 and the height by 2000, whatever the third column
    // holds. The third column itself is unchanged.
    QCOMPARE(t, TData({{100, 105}, {2001, 1999}, {300, 400}}));
}

void TestShapeProcessors::sortAndSplitReorderAllColumns()
{
    TData t{{2, 0, 0, 1}, {20, 1, 2, 10}, {200, 3, 4, 100}};
    // Sorting moves every column with its x.
    SortByXProcessor().process(t);
    // The order within equal x is not defined.
    QCOMPARE(t[0], QVector<double>({0, 0, 1, 2}));
    QCOMPARE(t[1].mid(2), QVector<double>({10, 20}));
    QCOMPARE(t[2].mid(2), QVector<double>({100, 200}));
    const TData sorted = t;
    // Sorting a table that is already sorted gives back the same table.
    SortByXProcessor().process(t);
    QCOMPARE(t, sorted);

    TData dup{{0, 0, 1, 1}, {5, 6, 7, 8}, {1, 2, 3, 4}};
    SplitDuplicateXProcessor().process(dup);
    // The repeated 0 moves halfway toward the next x, to 0.5. The repeated 1 at the end has no
    // following x, so its row is dropped.
    QCOMPARE(dup, TData({{0, 0.5, 1}, {5, 6, 7}, {1, 2, 3}}));
}

void TestShapeProcessors::names()
{
    QCOMPARE(SortByXProcessor().name, QStringLiteral("SortByXProcessor"));
    QCOMPARE(SplitDuplicateXProcessor().name, QStringLiteral("SplitDuplicateXProcessor"));
    QCOMPARE(YZeronator().name, QStringLiteral("YZeronator"));
    // Like the tip-radius processor, this name ends in ": " and includes neither argument.
    QCOMPARE(NeedlePressingUpErrorEliminationProcessor(1, 2).name,
             QStringLiteral("NeedlePressingUpErrorEliminationProcessor: "));
}

ARDENTIX_TEST_MAIN(TestShapeProcessors)
#include "tst_shapeprocessors.moc"
