/*
 * Tests TraceAverager, which turns several contour traces into one new contour trace. Each new
 * position along the range that all inputs share gets the mean of every raw column, with values
 * between raw points interpolated. Each test builds ContourTrace objects from raw tables with the
 * contour helper and keeps them in unique_ptrs. It passes bare pointers to average() and takes
 * ownership of the returned trace. Inputs that cannot be averaged must yield a null result. init()
 * restores the shared Settings singleton from a copy taken when the test object is built, so one
 * test's settings never reach the next.
 */
#include "TestEnvironment.h"

#include "ContourTrace.h"
#include "GaussFilterProcessor.h"
#include "ProfileTrace.h"
#include "RadiusTipEliminationProcessor.h"
#include "Settings.h"
#include "TraceAverager.h"

#include <cmath>
#include <memory>
#include <random>
#include <vector>

// Lets TData travel through QTest data columns, both alone and inside QVector<TData>.
Q_DECLARE_METATYPE(TData)

namespace {

// A contour trace whose raw table is {x, console height, probe reading}.
std::unique_ptr<ContourTrace> contour(const TData &raw, int type = CONTOUR)
{
    // The trace reads Settings when it is built, so a caller must set settings before calling this
    // (the last test relies on it).
    auto trace = std::make_unique<ContourTrace>(type);
    trace->setRawData(raw);
    return trace;
}

// {x, f1(x), f2(x)} at the given x.
template<typename F1, typename F2>
TData table(const QVector<double> &x, F1 f1, F2 f2)
{
    // Three empty columns, filled in step so that every column has one value per x.
    TData t(3);
    for (double v : x) {
        t[0].append(v);
        t[1].append(f1(v));
        t[2].append(f2(v));
    }
    return t;
}

// Each value is from + i * step rather than a running sum, so rounding does not build up, e.g.
// steps(0, 10, 101) gives 0, 10, …, 1000.
QVector<double> steps(double from, double step, int count)
{
    QVector<double> x;
    for (int i = 0; i < count; ++i)
        x.append(from + i * step);
    return x;
}

// Root of the mean squared difference, taken over the length of a; b must be at least as long.
double rms(const QVector<double> &a, const QVector<double> &b)
{
    double sum = 0;
    for (int i = 0; i < a.size(); ++i)
        sum += (a[i] - b[i]) * (a[i] - b[i]);
    return std::sqrt(sum / a.size());
}

} // namespace

class TestTraceAverager : public QObject
{
    Q_OBJECT

private:
    // A reference to the process-wide settings that traces read at construction.
    Settings &settings = Settings::instance();
    // A copy taken when the test object is built, before any slot changes the settings.
    const Settings defaults = Settings::instance();

private slots:
    void init()
    {
        // Runs before each test function, so every test starts from the same settings.
        settings = defaults;
    }

    void averagesRawPointsOverCommonRange_data()
    {
        QTest::addColumn<QVector<TData>>("tables");
        QTest::addColumn<TData>("expected");

        // Five uneven raw x over 0..10 become five even positions. At 2.5 the height lies between
        // raw points 1 and 3 (heights 2 and 6), so interpolation gives 5, and the probe gives
        // 97.5.
        QTest::newRow("one trace is resampled evenly")
            << QVector<TData>{TData{{0, 1, 3, 6, 10}, {0, 2, 6, 12, 20}, {100, 99, 97, 94, 90}}}
            << TData{{0, 2.5, 5, 7.5, 10}, {0, 5, 10, 15, 20}, {100, 97.5, 95, 92.5, 90}};

        // Linear columns, so the interpolated values are exact.
        const TData a = table(steps(0, 10, 101), [](double x) { return 2 * x; },
                              [](double x) { return 1000 + x; });
        // a covers 0..1000 and b covers 5..1005, so they share 5..1000. The expected columns are
        // the means: (2x + 2x + 10) / 2 = 2x + 5 and (1000 + x + 3x) / 2.
        const TData b = table(steps(5, 10, 101), [](double x) { return 2 * x + 10; },
                              [](double x) { return 3 * x; });
        QTest::newRow("offset traces share 5..1000")
            << QVector<TData>{a, b}
            << table(steps(5, 995.0 / 99, 100), [](double x) { return 2 * x + 5; },
                     [](double x) { return (1000 + 4 * x) / 2; });

        // Twelve positions over 0..100: 11 × (100 / 11) rounds to just past 100, where the
        // first table ends; the last point must still be the mean of both.
        QVector<double> elevenths = steps(0, 100.0 / 11, 11);
        // The last position is set to exactly 100 instead of 11 × (100 / 11), matching the end of
        // c.
        elevenths.append(100);
        // c holds 10 and 100 throughout and d holds 30 and 300 over 0..200, so every mean is 20
        // and 200.
        const TData c = table(elevenths, [](double) { return 10; }, [](double) { return 100; });
        const TData d = table(steps(0, 10, 21), [](double) { return 30; }, [](double) { return 300; });
        QTest::newRow("last position rounded past a table's end")
            << QVector<TData>{c, d}
            << table(elevenths, [](double) { return 20; }, [](double) { return 200; });
    }

    void averagesRawPointsOverCommonRange()
    {
        QFETCH(QVector<TData>, tables);
        QFETCH(TData, expected);
        // owned keeps the inputs alive; traces only points at them, as average() expects.
        std::vector<std::unique_ptr<ContourTrace>> owned;
        QVector<AbstractTrace *> traces;
        for (const TData &t : tables) {
            owned.push_back(contour(t));
            traces.append(owned.back().get());
        }

        // The returned trace belongs to the caller; the unique_ptr frees it.
        std::unique_ptr<ContourTrace> result(TraceAverager().average(traces));

        QVERIFY(result);
        const TData raw = result->rawDataSnapshot();
        QCOMPARE(raw.size(), 3);
        QCOMPARE(raw[0].size(), expected[0].size());
        for (int c = 0; c < 3; ++c) {
            for (int i = 0; i < expected[0].size(); ++i) {
                // A fixed absolute tolerance, since interpolated positions such as 5 + i × 995 /
                // 99 carry rounding.
                if (std::abs(raw[c][i] - expected[c][i]) > 1e-9)
                    QFAIL(qPrintable(QStringLiteral("column %1 point %2: %3, expected %4")
                                         .arg(c).arg(i).arg(raw[c][i]).arg(expected[c][i])));
            }
        }
        // The last x is compared exactly: the result must end on the shared end itself, not a
        // position rounded near it.
        QCOMPARE(raw[0].last(), expected[0].last());
        // Averaging must leave each input's raw table as it was.
        for (size_t i = 0; i < owned.size(); ++i)
            QCOMPARE(owned[i]->rawDataSnapshot(), tables[int(i)]);
    }

    void refusesWhatCannotBeAveraged_data()
    {
        QTest::addColumn<QVector<TData>>("tables");
        QTest::addColumn<QString>("extra");

        // Three raw points over 0..20.
        const TData t{{0, 10, 20}, {1, 2, 3}, {4, 5, 6}};
        QTest::newRow("no traces") << QVector<TData>{} << QString();
        // The ranges meet only at x = 20, so the shared range has no width.
        QTest::newRow("ranges only touch")
            << QVector<TData>{t, TData{{20, 30}, {1, 2}, {3, 4}}} << QString();
        QTest::newRow("ranges apart")
            << QVector<TData>{t, TData{{30, 40}, {1, 2}, {3, 4}}} << QString();
        // The shared range 15..20 holds only x = 20 of t and only x = 15 of the other table.
        QTest::newRow("one raw point each in common")
            << QVector<TData>{t, TData{{15, 25}, {1, 2}, {3, 4}}} << QString();
        // Three columns with no values.
        QTest::newRow("a trace without points") << QVector<TData>{t, TData(3)} << QString();
        // A valid contour plus a profilometer trace, which must not be mixed in.
        QTest::newRow("a profilometer trace") << QVector<TData>{t} << QStringLiteral("profile");
        QTest::newRow("a null trace") << QVector<TData>{t} << QStringLiteral("null");
    }

    void refusesWhatCannotBeAveraged()
    {
        QFETCH(QVector<TData>, tables);
        QFETCH(QString, extra);
        // Held as AbstractTrace so the ProfileTrace fits into the same list.
        std::vector<std::unique_ptr<AbstractTrace>> owned;
        QVector<AbstractTrace *> traces;
        for (const TData &t : tables) {
            owned.push_back(contour(t));
            traces.append(owned.back().get());
        }
        if (extra == "profile") {
            auto profile = std::make_unique<ProfileTrace>();
            // A profile table has two columns, not three.
            profile->setRawData(TData{{0, 10, 20}, {1, 2, 3}});
            owned.push_back(std::move(profile));
            traces.append(owned.back().get());
        } else if (extra == "null") {
            traces.append(nullptr);
        }

        std::unique_ptr<ContourTrace> result(TraceAverager().average(traces));

        // Every row must yield no trace at all, not a partial one.
        QVERIFY(!result);
    }

    void averagingThreeNoisyCopiesLowersNoiseBySqrtThree()
    {
        // A slow sine of amplitude 1000 over 3001 points, with noise of standard deviation 50; the
        // fixed seed makes the run repeatable.
        const QVector<double> x = steps(0, 1, 3001);
        QVector<double> clean;
        for (double v : x)
            clean.append(1000 * std::sin(v / 100));
        std::mt19937 random(12345);
        std::normal_distribution<double> noise(0, 50);

        std::vector<std::unique_ptr<ContourTrace>> owned;
        QVector<AbstractTrace *> traces;
        double singleNoise = 0;
        for (int copy = 0; copy < 3; ++copy) {
            // Heights are zero; the probe column is the clean signal plus independent noise for
            // each copy.
            TData raw{x, QVector<double>(x.size(), 0), clean};
            for (double &r : raw[2])
                r += noise(random);
            // The mean of the three per-copy RMS errors.
            singleNoise += rms(raw[2], clean) / 3;
            owned.push_back(contour(raw));
            traces.append(owned.back().get());
        }

        std::unique_ptr<ContourTrace> result(TraceAverager().average(traces));

        QVERIFY(result);
        const TData raw = result->rawDataSnapshot();
        // All copies share x, so the result keeps those positions exactly.
        QCOMPARE(raw[0], x);
        const double ratio = singleNoise / rms(raw[2], clean);
        // The means of three independent noises have √3 ≈ 1.73 times less RMS error; the band
        // 1.6..1.87 allows for sampling scatter.
        QVERIFY2(ratio > 1.6 && ratio < 1.87, qPrintable(QString::number(ratio)));
    }

    void resultTakesFirstTraceProbeValuesAndCurrentChain()
    {
        // These are the values in effect when first is built.
        settings.tool_head_radius_down = 5;
        settings.needle_bias = 3;
        auto first = contour(TData{{0, 10, 20}, {1, 2, 3}, {4, 5, 6}}, CONTOURPROF);
        settings.tool_head_radius_down = 7;
        settings.needle_bias = 0;
        // With this switch false the chain has no Gaussian step, so its absence below shows that
        // the chain follows current settings.
        settings.is_disabled_gauss_filter = false;
        auto second = contour(TData{{0, 10, 20}, {1, 2, 3}, {4, 5, 6}}, CONTOUR);

        std::unique_ptr<ContourTrace> result(TraceAverager().average({first.get(), second.get()}));

        QVERIFY(result);
        // Type and probe values come from the first trace, not the second.
        QCOMPARE(result->type, int(CONTOURPROF));
        QCOMPARE(result->tool_head_radius_down, 5.0);
        QCOMPARE(result->needle_bias, 3.0);
        // The result gets an id of its own.
        QVERIFY(result->id != first->id && result->id != second->id);
        // The chain was built from the settings of now, before the probe values came over.
        bool radiusFromSettings = false;
        // Radius 7 comes from the current settings, while the field tool_head_radius_down still
        // holds 5 from first.
        for (IDataPostProcessor *p : result->postProcessors()) {
            QVERIFY(!dynamic_cast<GaussFilterProcessor *>(p));
            if (auto *r = dynamic_cast<RadiusTipEliminationProcessor *>(p))
                radiusFromSettings = r->radius == 7;
        }
        QVERIFY(radiusFromSettings);
    }
};

ARDENTIX_TEST_MAIN(TestTraceAverager)
#include "tst_traceaverager.moc"
