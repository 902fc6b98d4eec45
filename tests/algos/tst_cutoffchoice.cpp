/*
 * Tests Algos::cutoffByRa and Algos::cutoffByRz against bound tables for standard codes 0 and 1. A
 * value below bounds[i] selects cutoffs[i]; a value at or above the last bound selects the last
 * cutoff. Data rows are generated just below, exactly at and 5 % above every bound. Further rows
 * cover zero, negative, huge, infinite and NaN values, and unknown standard codes, which must give
 * 0.
 */
#include "CutoffChoice.h"
#include "TestEnvironment.h"

#include <cmath>
#include <limits>

class TestCutoffChoice : public QObject
{
    Q_OBJECT
private slots:
    void cutoffAtAndAroundEveryBound_data();
    void cutoffAtAndAroundEveryBound();
    void valuesOutsideTheBounds_data();
    void valuesOutsideTheBounds();
    void unknownStandardGivesNoCutoff();
};

namespace {

// The codes passed as the standard argument.
const int gost = 0;
const int iso = 1;

struct Table
{
    const char *parameter;
    int standard;
    QVector<double> bounds; // the value must be below bounds[i] for cutoffs[i]
};

// There is one more cutoff than there are bounds, so a value at or above the last bound selects
// 8000.
const QVector<int> cutoffs{80, 250, 800, 2500, 8000};

const Table tables[] = {
    {"Ra", gost, {0.025, 0.4, 3.2, 12.5}},
    {"Ra", iso, {0.02, 0.1, 2, 10}},
    {"Rz", gost, {0.1, 1.6, 12.5, 50}},
    {"Rz", iso, {0.1, 0.5, 10, 50}},
};

// Any name other than "Ra" goes to cutoffByRz.
int cutoff(const QString &parameter, double value, int standard)
{
    return parameter == QLatin1String("Ra") ? Algos::cutoffByRa(value, standard)
                                            : Algos::cutoffByRz(value, standard);
}

// Both data functions declare the same columns, so one test body can run either set of rows.
void addColumns()
{
    QTest::addColumn<QString>("parameter");
    QTest::addColumn<int>("standard");
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("expected");
}

} // namespace

void TestCutoffChoice::cutoffAtAndAroundEveryBound_data()
{
    addColumns();
    for (const Table &t : tables)
        for (int i = 0; i < t.bounds.size(); ++i) {
            const double b = t.bounds[i];
            const QString name = QStringLiteral("%1 code %2 bound %3 ").arg(t.parameter)
                                     .arg(t.standard).arg(b);
            // nextafter toward 0 gives the largest double below a positive b, which checks that
            // the comparison is strict. For Ra with code 0 and b = 0.025, just below gives 80 and
            // exactly at gives 250.
            QTest::newRow(qPrintable(name + "just below"))
                << t.parameter << t.standard << std::nextafter(b, 0.0) << cutoffs[i];
            QTest::newRow(qPrintable(name + "at"))
                << t.parameter << t.standard << b << cutoffs[i + 1];
            // Each table's next bound is more than 5 % above the current one, so b·1.05 stays in
            // the same band.
            QTest::newRow(qPrintable(name + "above")) << t.parameter << t.standard << b * 1.05
                                                      << cutoffs[i + 1];
        }
}

void TestCutoffChoice::cutoffAtAndAroundEveryBound()
{
    QFETCH(QString, parameter);
    QFETCH(int, standard);
    QFETCH(double, value);
    QFETCH(int, expected);
    QCOMPARE(cutoff(parameter, value, standard), expected);
}

void TestCutoffChoice::valuesOutsideTheBounds_data()
{
    addColumns();
    for (const char *p : {"Ra", "Rz"})
        for (int standard : {gost, iso}) {
            const QString name = QStringLiteral("%1 code %2 ").arg(p).arg(standard);
            // Zero and negative values select the smallest cutoff.
            QTest::newRow(qPrintable(name + "zero")) << QString(p) << standard << 0.0 << 80;
            QTest::newRow(qPrintable(name + "negative")) << QString(p) << standard << -3.0 << 80;
            // Values beyond every bound select the largest cutoff. Infinity and NaN are expected
            // to do the same.
            QTest::newRow(qPrintable(name + "huge")) << QString(p) << standard << 1e6 << 8000;
            QTest::newRow(qPrintable(name + "infinite"))
                << QString(p) << standard << std::numeric_limits<double>::infinity() << 8000;
            QTest::newRow(qPrintable(name + "NaN"))
                << QString(p) << standard << std::numeric_limits<double>::quiet_NaN() << 8000;
        }
}

void TestCutoffChoice::valuesOutsideTheBounds()
{
    // QtTest gives QFETCH the rows of the running test's _data function, so this reuses the body
    // on the out-of-range rows.
    cutoffAtAndAroundEveryBound();
}

void TestCutoffChoice::unknownStandardGivesNoCutoff()
{
    // Any code other than 0 or 1 gives 0, whatever the value.
    for (int standard : {2, -1, 100})
        for (double value : {0.0, 0.3, 5.0, 1e6}) {
            QCOMPARE(Algos::cutoffByRa(value, standard), 0);
            QCOMPARE(Algos::cutoffByRz(value, standard), 0);
        }
}

ARDENTIX_TEST_MAIN(TestCutoffChoice)
#include "tst_cutoffchoice.moc"
