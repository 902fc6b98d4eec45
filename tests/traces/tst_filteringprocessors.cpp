/*
 * Checks the filtering post-processors on synthetic profiles. Each processor is cloned and
 * compared with its clone, and each must hand back malformed tables untouched. The roughness short
 * cut-off rule is checked exactly. Roughness and waviness filtering are checked against sine waves
 * of known wavelength, Gaussian trimming against columns that must stay aligned, and the
 * tip-radius and median filters on tiny inputs. The helpers build two-column x/z tables on which
 * the filters' output can be predicted.
 */
#include "TestEnvironment.h"

#include "DataMedianFilterProcessor.h"
#include "FilterRoughnessProfileProcessor.h"
#include "FilterWaveProfileProcessor.h"
#include "GaussFilterProcessor.h"
#include "RadiusTipEliminationProcessor.h"

#include <cfloat>
#include <cmath>
#include <memory>

namespace {

// z = amplitude · sin(2πx / wavelength), sampled every `step` µm over [0, length].
TData sine(double length, double step, double wavelength, double amplitude)
{
    // Column 0 holds x and column 1 holds z. The loop includes the end point, so 8000 µm at step 1
    // gives 8001 rows.
    TData t(2);
    for (double x = 0; x <= length; x += step) {
        t[0].append(x);
        t[1].append(amplitude * std::sin(2 * M_PI * x / wavelength));
    }
    return t;
}

// This assumes b has at least as many rows as a and the same x values. Only the heights are added,
// and the x column comes from a.
TData sum(const TData &a, const TData &b)
{
    TData t = a;
    for (int i = 0; i < t[1].size(); ++i)
        t[1][i] += b[1][i];
    return t;
}

// It returns the largest absolute height, or 0 for an empty vector.
double peak(const QVector<double> &z)
{
    double m = 0;
    for (double v : z)
        m = std::max(m, std::abs(v));
    return m;
}

TData ramp(int count)
{
    TData t(2);
    for (int i = 0; i < count; ++i) {
        t[0].append(i);
        // (i·7) mod 5 cycles through 0, 2, 4, 1, 3, so every filter has a changing profile to work
        // on.
        t[1].append((i * 7) % 5);
    }
    return t;
}

} // namespace

// The metatype lets QTest data columns carry shared processor pointers.
Q_DECLARE_METATYPE(std::shared_ptr<IDataPostProcessor>)

class TestFilteringProcessors : public QObject
{
    Q_OBJECT

private slots:
    void namesAndClones_data()
    {
        QTest::addColumn<std::shared_ptr<IDataPostProcessor>>("processor");
        QTest::addColumn<QString>("name");
        QTest::newRow("median 3") << std::shared_ptr<IDataPostProcessor>(new DataMedianFilterProcessor(3))
                                  << "Median3";
        QTest::newRow("median 0") << std::shared_ptr<IDataPostProcessor>(new DataMedianFilterProcessor(0))
                                  << "Median0";
        // The name prints the first argument with six significant digits, so DBL_MAX shows as
        // 1.79769e+308.
        QTest::newRow("gauss low-pass")
            << std::shared_ptr<IDataPostProcessor>(new GaussFilterProcessor(DBL_MAX, 20))
            << "GaussFilter: 1.79769e+308";
        QTest::newRow("roughness")
            << std::shared_ptr<IDataPostProcessor>(new FilterRoughnessProfileProcessor(80)) << "Filter 80";
        // Roughness and waviness produce the same name for the same cut-off, so the name alone
        // cannot tell them apart.
        QTest::newRow("waviness, same text as roughness")
            << std::shared_ptr<IDataPostProcessor>(new FilterWaveProfileProcessor(80)) << "Filter 80";
        QTest::newRow("waviness 2.5")
            << std::shared_ptr<IDataPostProcessor>(new FilterWaveProfileProcessor(2.5)) << "Filter 2.5";
        // The tip-radius name ends in ": " and includes neither argument.
        QTest::newRow("tip radius")
            << std::shared_ptr<IDataPostProcessor>(new RadiusTipEliminationProcessor(2, 1))
            << "RadiusTipEliminationProcessor: ";
    }

    // A clone is rebuilt from the stored arguments: same name, same result.
    void namesAndClones()
    {
        QFETCH(std::shared_ptr<IDataPostProcessor>, processor);
        QFETCH(QString, name);
        QCOMPARE(processor->name, name);
        std::unique_ptr<IDataPostProcessor> copy(processor->clone());
        QCOMPARE(copy->name, name);

        // Both runs start from identical 400-row copies, so any difference can only come from the
        // clone.
        TData a = ramp(400);
        TData b = a;
        processor->process(a);
        copy->process(b);
        QCOMPARE(a, b);
    }

    void invalidTablesPassUnchanged_data()
    {
        QTest::addColumn<TData>("table");
        // Each row is a table no processor may change: a single column, columns of unequal length,
        // a single point, or no columns at all.
        QTest::newRow("one column") << TData{{0, 1, 2}};
        QTest::newRow("columns of different lengths") << TData{{0, 1, 2, 3, 4}, {0, 1, 2, 3}};
        QTest::newRow("one point") << TData{{0}, {5}};
        QTest::newRow("no column") << TData{};
    }

    void invalidTablesPassUnchanged()
    {
        QFETCH(TData, table);
        std::unique_ptr<IDataPostProcessor> processors[] = {
            std::make_unique<DataMedianFilterProcessor>(3),
            std::make_unique<GaussFilterProcessor>(DBL_MAX, 2),
            std::make_unique<FilterRoughnessProfileProcessor>(80),
            std::make_unique<FilterWaveProfileProcessor>(80),
            std::make_unique<RadiusTipEliminationProcessor>(2, 1),
        };
        for (const auto &p : processors) {
            // Each processor gets its own copy, so one processor's output cannot hide another's.
            TData t = table;
            p->process(t);
            QVERIFY2(t == table, qPrintable(p->name));
        }
    }

    void shortCutoffRule_data()
    {
        QTest::addColumn<double>("cutoff");
        QTest::addColumn<double>("shortCutoff");
        // Only the exact cut-offs 80 and 250 get their own ratios, 80/30 and 250/100. The rows for
        // 800, 2500 and 80.5 are all cut-off/300, which is why 800 gives 2.666… just like 80.
        QTest::newRow("80") << 80.0 << 2.6666666666666665;
        QTest::newRow("250") << 250.0 << 2.5;
        QTest::newRow("800 gives the value of 80") << 800.0 << 2.6666666666666665;
        QTest::newRow("2500") << 2500.0 << 2500.0 / 300;
        QTest::newRow("80.5 compares exactly") << 80.5 << 0.2683333333333333;
    }

    void shortCutoffRule()
    {
        QFETCH(double, cutoff);
        QFETCH(double, shortCutoff);
        QCOMPARE(FilterRoughnessProfileProcessor::shortCutoffFor(cutoff), shortCutoff);
    }

    // Roughness keeps the band below the cut-off and drops the long waves.
    void roughnessFilterSeparatesShortFromLongWaves()
    {
        const double cutoff = 800;
        // The short wave is 100 µm long with amplitude 1. The long wave added next is 8000 µm with
        // amplitude 5, a single period across the whole trace.
        const TData shortWave = sine(8000, 1, cutoff / 8, 1);
        TData t = sum(shortWave, sine(8000, 1, cutoff * 10, 5));
        FilterRoughnessProfileProcessor(cutoff).process(t);
        QCOMPARE(t.size(), 2);
        // Half a cut-off (400 µm) is trimmed from each end, so x runs from 400 to 7600.
        QCOMPARE(t[0].first(), cutoff / 2);
        QCOMPARE(t[0].last(), 8000 - cutoff / 2);
        // With 1 µm steps, output row i lines up with input row i + 400.
        const int offset = int(cutoff / 2);
        double worst = 0;
        for (int i = 0; i < t[0].size(); ++i)
            worst = std::max(worst, std::abs(t[1][i] - shortWave[1][i + offset]));
        QVERIFY2(worst < 0.1, qPrintable(QString::number(worst)));
    }

    // The waviness profile is the mean line at the cut-off: a wave five cut-offs long
    // keeps nearly all its amplitude, short waves go, and half a cut-off is trimmed.
    void wavinessFilterKeepsLongWaves()
    {
        const double cutoff = 250;
        // The long wave is 1250 µm with amplitude 10. The short wave added to it is 25 µm with
        // amplitude 1.
        const TData longWave = sine(10000, 1, 5 * cutoff, 10);
        TData t = sum(longWave, sine(10000, 1, cutoff / 10, 1));
        FilterWaveProfileProcessor(cutoff).process(t);
        QCOMPARE(t.size(), 2);
        QCOMPARE(t[0].first(), cutoff / 2);
        QCOMPARE(t[0].last(), 10000 - cutoff / 2);
        // kept is the fraction of the long wave's amplitude of 10 that survives the filter.
        const double kept = peak(t[1]) / 10;
        QVERIFY2(kept >= 0.95 && kept <= 1.0, qPrintable(QString::number(kept)));
        // No short wave left: the residual against the pure long wave is small.
        const int offset = int(cutoff / 2);
        double worst = 0;
        for (int i = 0; i < t[0].size(); ++i)
            worst = std::max(worst, std::abs(t[1][i] - longWave[1][i + offset] * kept));
        QVERIFY2(worst < 0.1, qPrintable(QString::number(worst)));
    }

    // The contour Gaussian filter trims x and height; the probe column is cut to the same
    // rows, so the table stays rectangular and rows stay together.
    void gaussFilterTrimsEveryColumn()
    {
        // The height is a constant 5, and the third column is 1000 + i, so any row that drifts out
        // of line shows up against x.
        TData t(3);
        for (int i = 0; i < 2000; ++i) {
            t[0].append(i);
            t[1].append(5);
            t[2].append(1000 + i);
        }
        // A width of 20 removes 20 rows, 10 at each end, so the first x left is 10.
        GaussFilterProcessor(DBL_MAX, 20).process(t);
        QCOMPARE(t[0].size(), 2000 - 20);
        QCOMPARE(t[1].size(), t[0].size());
        QCOMPARE(t[2].size(), t[0].size());
        QCOMPARE(t[0].first(), 10.0);
        for (int i = 0; i < t[0].size(); ++i)
            QCOMPARE(t[2][i], 1000 + t[0][i]);
        // Well inside the trace, a constant height passes the filter unchanged to within rounding.
        QVERIFY(std::abs(t[1][500] - 5) < 1e-9);
    }

    void gaussFilterShorterThanCutoffKeepsEveryRow()
    {
        // With 4 rows, fewer than the width of 20, nothing is trimmed and the third column is
        // untouched.
        TData t{{0, 1, 2, 3}, {1, 2, 3, 4}, {7, 7, 7, 7}};
        GaussFilterProcessor(DBL_MAX, 20).process(t);
        QCOMPARE(t[0].size(), 4);
        QCOMPARE(t[2], (QVector<double>{7, 7, 7, 7}));
    }

    void tipRadiusFollowsItsMode_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<double>("height");
        QTest::newRow("mode 1, lower envelope") << 1 << -2.0;
        QTest::newRow("mode 0, upper envelope") << 0 << 2.0;
    }

    void tipRadiusFollowsItsMode()
    {
        QFETCH(int, mode);
        QFETCH(double, height);
        // On a flat zero profile of 50 points, radius 2 moves every height by the radius: down for
        // mode 1, up for mode 0. The row count stays the same.
        TData t(2);
        for (int i = 0; i < 50; ++i) {
            t[0].append(i);
            t[1].append(0);
        }
        RadiusTipEliminationProcessor(2, mode).process(t);
        QCOMPARE(t[0].size(), 50);
        for (double z : t[1])
            QCOMPARE(z, height);
    }

    void medianProcessorFiltersHeights()
    {
        TData t{{0, 1, 2}, {5, 1, 4}};
        DataMedianFilterProcessor(3).process(t);
        // The middle value 4 is the median of 5, 1 and 4. A window of 0 leaves the heights
        // unchanged.
        QCOMPARE(t[1], (QVector<double>{1, 4, 4}));
        TData u{{0, 1, 2}, {5, 1, 4}};
        DataMedianFilterProcessor(0).process(u);
        QCOMPARE(u[1], (QVector<double>{5, 1, 4}));
    }
};

ARDENTIX_TEST_MAIN(TestFilteringProcessors)
#include "tst_filteringprocessors.moc"
