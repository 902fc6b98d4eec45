/*
 * Tests TraceParamsCalculator, which writes formatted parameter texts into a ProfileTrace's
 * paramValues for the names enabled in the global Settings preferences. Each test builds synthetic
 * traces with makeTrace and sets the enabled names with enableParams. It then recomputes the
 * expected numbers with the same Algos functions on the same filtered profiles. The tests
 * therefore check the calculator's wiring, formatting and choice of traces and profile kinds, not
 * the formulas themselves. Settings is a shared instance, so each test sets what it needs before
 * calculating.
 */
#include "AmplitudeParams.h"
#include "DistributionCurves.h"
#include "MaterialRatioParams.h"
#include "ProfileKind.h"
#include "ProfileTrace.h"
#include "Settings.h"
#include "TestEnvironment.h"
#include "TraceParamsCalculator.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <cmath>
#include <memory>

using namespace Algos;

namespace {

// Used both as the trace's filter and as the evaluation length passed to the calc functions.
const double cutoff = 250;

// A profilometer trace of the given length (µm): roughness of wavelength 40 µm and the
// given amplitude with some noise, on a long wave.
std::unique_ptr<ProfileTrace> makeTrace(double amplitude, quint32 seed, double length = 7 * cutoff)
{
    auto trace = std::make_unique<ProfileTrace>();
    trace->filter = cutoff;
    QRandomGenerator random(seed);
    TData raw(2);
    // With a step of 0.5 µm, the default length 7·250 = 1750 µm gives 3501 points.
    for (double x = 0; x <= length; x += 0.5) {
        raw[0].append(x);
        // The noise is up to 0.4·amplitude and is seeded, so each run is the same. A 3000 µm wave,
        // far longer than the cut-off, sits under it.
        raw[1].append(amplitude * (std::sin(x * 2 * M_PI / 40) + 0.4 * random.generateDouble())
                      + 3 * std::sin(x * 2 * M_PI / 3000));
    }
    trace->setRawData(raw);
    return trace;
}

void enableParams(const QStringList &names)
{
    Settings::Preferences &p = Settings::instance().preferences;
    // Cleared first so that names enabled by an earlier test do not remain in the map from
    // position to name.
    p.enabled_params.clear();
    for (int i = 0; i < names.size(); ++i)
        p.enabled_params.insert(i, names[i]);
    p.enabled_params_count = names.size();
}

const TData &roughness(ProfileTrace *trace, int periods = 0)
{
    // periods counts the mirrored copies added on each side, as the short-trace test uses it.
    return trace->filteredProfile(cutoff, ROUGHNESS, periods);
}

// The main trace last, as the calculator lists the values.
QVector<ProfileTrace *> repeatsThenMain(ProfileTrace *main)
{
    // A copy of the list, so appending does not change the trace's own repeats.
    QVector<ProfileTrace *> traces = main->additionalTraces;
    traces.append(main);
    return traces;
}

double deviationOf(const QString &text)
{
    // Expects "mean±deviation(percent%)" with three decimals and returns the deviation. It returns
    // -1 when the text does not match, so a single-value text fails the > 0 checks.
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("^-?\\d+\\.\\d{3}±(\\d+\\.\\d{3})\\(-?\\d+\\.\\d{2}%\\)$")).match(text);
    return m.hasMatch() ? m.captured(1).toDouble() : -1;
}

} // namespace

class TestTraceParamsCalculator : public QObject
{
    Q_OBJECT

private slots:
    void valueTextShowsMeanAndSpread_data()
    {
        QTest::addColumn<QVector<double>>("values");
        QTest::addColumn<QString>("text");
        QTest::newRow("one value") << QVector<double>{0.5124} << "0.512";
        // The mean is 0.6 and the population deviation is √(0.02/3) ≈ 0.0816, shown as 0.082,
        // which is 13.61 % of the mean.
        QTest::newRow("three values") << QVector<double>{0.5, 0.6, 0.7} << "0.600±0.082(13.61%)";
        QTest::newRow("no spread") << QVector<double>{2, 2} << "2.000±0.000(0.00%)";
        // Mean 0 with deviation 1: the percentage is left out rather than divided by zero.
        QTest::newRow("zero mean has no relative part") << QVector<double>{-1, 1} << "0.000±1.000";
    }

    void valueTextShowsMeanAndSpread()
    {
        QFETCH(QVector<double>, values);
        QFETCH(QString, text);
        QCOMPARE(TraceParamsCalculator::valueText(values), text);
    }

    void eachKindIsComputedOnItsOwnProfile_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("kind");
        QTest::newRow("Ra") << "Ra" << int(ROUGHNESS);
        QTest::newRow("Wa") << "Wa" << int(WAVINESS);
        QTest::newRow("Pa") << "Pa" << int(PRIMARY);
    }

    void eachKindIsComputedOnItsOwnProfile()
    {
        QFETCH(QString, name);
        QFETCH(int, kind);
        auto trace = makeTrace(1, 1);
        TraceParamsCalculator calculator;
        const QString text = calculator.calculateParam(trace.get(), name);
        // The text must be calcRa of that kind's profile to three decimals, and it must be stored
        // under its name.
        QCOMPARE(text, QString::number(calcRa(trace->filteredProfile(cutoff, kind, 0), cutoff), 'f', 3));
        QCOMPARE(trace->paramValues.value(name), text);
    }

    // Each repeat is filtered and has its own heights: its own bearing-ratio curve and
    // histogram, with the main trace's cut-off and level.
    void repeatsOfDifferentRoughnessGiveASpread()
    {
        auto main = makeTrace(1, 1);
        // release() hands the raw pointer to the main trace, and the unique_ptr no longer deletes
        // it.
        main->addAdditionalTrace(makeTrace(0.6, 2).release());
        main->addAdditionalTrace(makeTrace(1.5, 3).release());
        for (ProfileTrace *t : repeatsThenMain(main.get()))
            t->histogram = histogram(roughness(t), 10);
        // A level from the main trace's histogram serves every repeat, as the expected Dp below
        // uses main->level.
        main->level = main->histogram[0][60];
        enableParams({QStringLiteral("Ra"), QStringLiteral("Rk"), QStringLiteral("Mr2(tp2)"), QStringLiteral("Dp")});

        TraceParamsCalculator calculator;
        calculator.calculateAllParams(main.get());

        QVector<double> ra, rk, mr2, dp;
        for (ProfileTrace *t : repeatsThenMain(main.get())) {
            const TData curve = bearingCurve(roughness(t));
            ra.append(calcRa(roughness(t), cutoff));
            rk.append(calcRk(curve));
            mr2.append(calcMr2(curve));
            dp.append(calcDp(t->histogram, main->level));
        }
        // The expected lists are built in the calculator's order: repeats first, then the main
        // trace.
        QCOMPARE(main->paramValues.value("Ra"), TraceParamsCalculator::valueText(ra));
        QCOMPARE(main->paramValues.value("Rk"), TraceParamsCalculator::valueText(rk));
        QCOMPARE(main->paramValues.value("Mr2(tp2)"), TraceParamsCalculator::valueText(mr2));
        QCOMPARE(main->paramValues.value("Dp"), TraceParamsCalculator::valueText(dp));
        // The amplitudes 0.6, 1 and 1.5 differ, so Ra and Rk must show a real spread.
        QVERIFY2(deviationOf(main->paramValues.value("Ra")) > 0.05, qPrintable(main->paramValues.value("Ra")));
        QVERIFY2(deviationOf(main->paramValues.value("Rk")) > 0.05, qPrintable(main->paramValues.value("Rk")));
        QVERIFY2(deviationOf(main->paramValues.value("Dp")) > 0, qPrintable(main->paramValues.value("Dp")));
    }

    // 200 µm of a 250 µm cut-off: one mirrored copy on each side makes it long enough, for
    // the main trace and its repeat alike.
    void shortTraceIsComputedWithOneMirroredCopy()
    {
        auto main = makeTrace(1, 1, 200);
        main->addAdditionalTrace(makeTrace(2, 2, 200).release());
        // Without a mirrored copy the roughness profile is no longer than the cut-off; with one
        // copy on each side it is.
        QVERIFY(main->filteredProfileLength(cutoff, ROUGHNESS, 0) <= cutoff);
        QVERIFY(main->filteredProfileLength(cutoff, ROUGHNESS, 1) > cutoff);

        TraceParamsCalculator calculator;
        QVector<double> expected;
        for (ProfileTrace *t : repeatsThenMain(main.get()))
            expected.append(calcRa(roughness(t, 1), cutoff));
        // Every trace, the repeat included, must use the profile with one mirrored copy.
        QCOMPARE(calculator.calculateParam(main.get(), "Ra"), TraceParamsCalculator::valueText(expected));
    }

    void traceTooShortForItsCutoffGetsNoValue()
    {
        // 0.15·250 = 37.5 µm is too short even with mirroring.
        auto trace = makeTrace(1, 1, 0.15 * cutoff);
        trace->paramValues.insert("Ra", "earlier");
        TraceParamsCalculator calculator;
        QCOMPARE(calculator.calculateParam(trace.get(), "Ra"), TraceParamsCalculator::tooShortText);
        // A too-short result is only returned; the value stored earlier stays.
        QCOMPARE(trace->paramValues.value("Ra"), QStringLiteral("earlier"));

        const QStringList names{QStringLiteral("Ra"), QStringLiteral("Wa"), QStringLiteral("Pa"),
                                QStringLiteral("Rk"), QStringLiteral("Dp")};
        enableParams(names);
        calculator.calculateAllParams(trace.get());
        // calculateAllParams stores the too-short text under every enabled name and under no other
        // key.
        QCOMPARE(trace->paramValues.size(), names.size());
        for (const QString &name : names)
            QCOMPARE(trace->paramValues.value(name), QStringLiteral("Недостаточная длина измерения"));
    }

    void allParamsHoldExactlyTheEnabledOnes()
    {
        auto trace = makeTrace(1, 1);
        // A stale value the next calculation must remove, since Rz is not enabled.
        trace->paramValues.insert("Rz", "earlier");
        TraceParamsCalculator calculator;

        enableParams({QStringLiteral("Ra"), QStringLiteral("Wq"), QStringLiteral("Pt")});
        calculator.calculateAllParams(trace.get());
        // QMap returns keys sorted, not in enabled order.
        QCOMPARE(trace->paramValues.keys(), (QStringList{"Pt", "Ra", "Wq"}));

        // None enabled: no values, but the bearing-ratio curve is built all the same.
        enableParams({});
        TraceParamsCalculator fresh;
        fresh.calculateAllParams(trace.get());
        QVERIFY(trace->paramValues.isEmpty());
        // The bearing-ratio curve's first row has 100 entries even when no parameter is enabled.
        QCOMPARE(fresh.extraArgs().bearingCurve.value(0).size(), 100);
    }

    void visibleParamsRefreshOnlyDp()
    {
        auto trace = makeTrace(1, 1);
        // Levels inside the heights: the tip-radius step lowers the profile by about its radius.
        trace->histogram = histogram(roughness(trace.get()), 10);
        // Histogram rows 40 and 70 give two levels inside the range of heights.
        const double lower = trace->histogram[0][40];
        const double upper = trace->histogram[0][70];
        trace->level = lower;
        enableParams({QStringLiteral("Ra"), QStringLiteral("Dp"), QStringLiteral("tp")});
        TraceParamsCalculator calculator;
        calculator.calculateAllParams(trace.get());
        const QMap<QString, QString> before = trace->paramValues;

        trace->level = upper;
        // Only Dp is recomputed for the new level; Ra and tp keep their texts.
        calculator.calculateAllVisibleParams(trace.get());
        QCOMPARE(trace->paramValues.value("Dp"), QString::number(calcDp(trace->histogram, upper), 'f', 3));
        QVERIFY(trace->paramValues.value("Dp") != before.value("Dp"));
        QCOMPARE(trace->paramValues.value("Ra"), before.value("Ra"));
        QCOMPARE(trace->paramValues.value("tp"), before.value("tp"));

        // Without Dp shown nothing changes, whatever the level.
        trace->paramValues.remove("Dp");
        trace->level = lower;
        const QMap<QString, QString> withoutDp = trace->paramValues;
        // With Dp absent from paramValues, the call must add or change nothing.
        calculator.calculateAllVisibleParams(trace.get());
        QCOMPARE(trace->paramValues, withoutDp);
    }

    void histogramOfTheRoughnessProfileLastsUntilTheNextCalculation()
    {
        auto trace = makeTrace(1, 1);
        // Written to the shared settings, where updateHistogram reads the density.
        Settings::instance().preferences.histogramm_density_value = 20;
        TraceParamsCalculator calculator;
        calculator.updateHistogram(trace.get());
        QCOMPARE(calculator.extraArgs().histogram, histogram(roughness(trace.get()), 20));
        calculator.calculateParam(trace.get(), "Ra");
        // After a calculation, the calculator's histogram matches the one stored on the trace.
        QCOMPARE(calculator.extraArgs().histogram, trace->histogram);
    }

    void noTraceOrNoKnownNameGivesAnEmptyText()
    {
        TraceParamsCalculator calculator;
        QCOMPARE(calculator.calculateParam(nullptr, "Ra"), QString());
        auto trace = makeTrace(1, 1);
        QCOMPARE(calculator.calculateParam(trace.get(), QString()), QString());
        // A name from a hand-edited settings file the table does not know.
        QCOMPARE(calculator.calculateParam(trace.get(), "ra"), QString());
        // Neither a missing trace nor an unknown name stores any value.
        QVERIFY(trace->paramValues.isEmpty());
        calculator.calculateAllParams(nullptr);
        // Both calls with a null trace must simply return.
        calculator.calculateAllVisibleParams(nullptr);
    }
};

ARDENTIX_TEST_MAIN(TestTraceParamsCalculator)
#include "tst_traceparamscalculator.moc"
