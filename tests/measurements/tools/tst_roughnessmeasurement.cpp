#include "AdaptiveCurve.h"
#include "AmplitudeParams.h"
#include "ContourPlotFixture.h"
#include "ContourTrace.h"
#include "CutoffChoice.h"
#include "GaussFilter.h"
#include "ProfileParameterMeasurement.h"
#include "ProfileTransforms.h"
#include "RMS.h"
#include "RAMeasurement.h"
#include "Settings.h"
#include "TestEnvironment.h"

#include <cmath>

namespace {

// z = base + slope·x + Σ amplitude·sin(2πx/period), 1 µm steps; millimetres.
struct Profile
{
    double lengthMm = 4;
    double stepMm = 0.001;
    double base = 0;
    double slope = 0;
    QVector<QPair<double, double>> sines; // amplitude, period (mm)

    // One point past the length: a drag to the last point selects the range before it.
    void fill(QVector<double> *x, QVector<double> *z) const
    {
        const int n = qRound(lengthMm / stepMm);
        for (int i = 0; i <= n + 1; ++i) {
            const double xi = i * stepMm;
            double zi = base + slope * xi;
            for (const auto &s : sines)
                zi += s.first * std::sin(2 * M_PI * xi / s.second);
            x->append(xi);
            z->append(zi);
        }
    }
};

// The tool's range of the contour as the tools take it: µm, two columns.
TData rangeOf(const Measurement *tool, const QVector<double> &x, const QVector<double> &z)
{
    const Segment s = tool->segments().first();
    TData t(2);
    for (int i = int(s.begin); i < int(s.end); ++i) {
        t[0] << x[i] * 1000;
        t[1] << z[i] * 1000;
    }
    return t;
}

// Chooses the tool, drags over the whole contour and places the label above it.
RoughnessMeasurement *measureWhole(ContourPlotFixture &f, AdaptiveCurve *c, E_MEASUREMENTS code,
                                   const QString &parameter = QString())
{
    f.choose(code, parameter);
    const int last = c->dataCount() - 1;
    f.drag(f.pointPixel(c, 0), f.pointPixel(c, last));
    const QPointF top = f.dataPoint(c, last / 2);
    f.click(f.pixel(QPointF(top.x(), f.plot->yAxis->range().upper * 0.9
                                         + f.plot->yAxis->range().lower * 0.1)));
    return qobject_cast<RoughnessMeasurement *>(f.manager->measurements().value(0));
}

// A tool whose value at each cut-off is given, recording the filters it asked for.
class ScriptedRoughness : public RoughnessMeasurement
{
public:
    ScriptedRoughness(Plot *plot, QMap<double, double> values)
        : RoughnessMeasurement(int(E_MEASUREMENTS::RA), plot, QStringLiteral("Ra"), 1)
        , values(std::move(values))
    {
    }
    TData filterProfile(const TData &profile, double lc, double ls) override
    {
        filters << QVector<double>{lc, ls, double(profile.value(0).size())};
        return profile;
    }
    double valueForCutoff(const TData &, double cutoff) override { return values.value(cutoff); }
    double cutoffForValue(double value) override { return Algos::cutoffByRa(value, 0); }

    QMap<double, double> values;
    QVector<QVector<double>> filters;
};

// Draws a profile on the fixture and measures it whole; its points go to x and z (mm).
RoughnessMeasurement *measureProfile(ContourPlotFixture &f, const Profile &p, E_MEASUREMENTS code,
                                     const QString &parameter = QString(),
                                     QVector<double> *x = nullptr, QVector<double> *z = nullptr)
{
    QVector<double> xs, zs;
    p.fill(&xs, &zs);
    AdaptiveCurve *c = f.addContour(xs, zs);
    if (x)
        *x = xs;
    if (z)
        *z = zs;
    return measureWhole(f, c, code, parameter);
}

double relative(double a, double b)
{
    return qAbs(a - b) / qAbs(b);
}

} // namespace

class TestRoughnessMeasurement : public QObject
{
    Q_OBJECT

private slots:
    void init() { Settings::instance().preferences.standartisation_value = 0; }

    // A sine of amplitude A: Ra 2A/π, Rz about 2A, Rq A/√2 (the sampling lengths' mean
    // lines take about 1 %).
    void sineParameters_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("parameter");
        QTest::addColumn<double>("expected");
        const double a = 1.0; // µm
        QTest::newRow("Ra") << int(E_MEASUREMENTS::RA) << QString() << 2 * a / M_PI;
        // Rz: 2A plus what the tilt of each 800 µm mean line adds (8 whole periods).
        TData window(2);
        for (int i = 0; i <= 800; ++i) {
            window[0] << i;
            window[1] << a * std::sin(2 * M_PI * i / 100.0);
        }
        const Algos::RMS line(window);
        double lo = 1e300, hi = -1e300;
        for (int i = 0; i <= 800; ++i) {
            const double r = window[1][i] - line.value(i);
            lo = qMin(lo, r);
            hi = qMax(hi, r);
        }
        QTest::newRow("Rz") << int(E_MEASUREMENTS::RZ) << QString() << hi - lo;
        QTest::newRow("Rq") << int(E_MEASUREMENTS::PROFILE_PARAMETER) << QStringLiteral("Rq")
                            << a / std::sqrt(2.0);
    }
    void sineParameters()
    {
        QFETCH(int, code);
        QFETCH(QString, parameter);
        QFETCH(double, expected);
        ContourPlotFixture f;
        Profile p;
        p.sines = {{0.001, 0.1}};
        RoughnessMeasurement *tool = measureProfile(f, p, E_MEASUREMENTS(code), parameter);
        QVERIFY(tool && tool->isFinished());
        QVERIFY2(relative(tool->value(), expected) < 0.02, qPrintable(QString::number(tool->value())));
        QCOMPARE(tool->proposedCutoff(), 800.0);
        QCOMPARE(tool->resultText(), tool->valueText() + QStringLiteral("\nОтсечка шага: 800 мкм"));
        QVERIFY(tool->valueText().endsWith(QStringLiteral(" мкм")));
        QVERIFY(f.logHas(QStringLiteral("Result - ") + tool->name() + QStringLiteral(": ")
                         + tool->valueText()));
    }

    // The correction follows the trace drawn by the range's curve, though the window
    // draws it lifted by 150 µm.
    void consoleCorrectionOnARoughnessTrace()
    {
        ContourPlotFixture f;
        Profile plain;
        plain.sines = {{0.001, 0.1}};
        Profile lifted = plain;
        lifted.base = 0.15;
        QVector<double> x1, z1, x2, z2;
        plain.fill(&x1, &z1);
        lifted.fill(&x2, &z2);
        AdaptiveCurve *c1 = f.addContour(x1, z1);
        AdaptiveCurve *c2 = f.addContour(x2, z2);
        f.setRangeMm(-0.5, 4.5, -0.05, 0.25);
        ContourTrace contour(CONTOUR);
        ContourTrace console(CONTOURPROF);
        console.roughness_ratio = 6.2;
        f.manager->setTraces({&contour, &console});

        RoughnessMeasurement *raw = measureWhole(f, c1, E_MEASUREMENTS::RA);
        QVERIFY(raw);
        const double r = raw->value();
        f.choose(E_MEASUREMENTS::RA);
        f.drag(f.pointPixel(c2, 0), f.pointPixel(c2, c2->dataCount() - 1));
        f.click(f.pixel(QPointF(2, 0.22)));
        auto *corrected = qobject_cast<RoughnessMeasurement *>(f.manager->measurements().value(1));
        QVERIFY(corrected);
        // The table's row pair around h, interpolated here.
        // The plain trace keeps its raw value; the corrected one proposes 2500 µm and is
        // evaluated there.
        QCOMPARE(r, Algos::calcRa(Algos::gaussFilter(Algos::extendByMirroring(rangeOf(raw, x1, z1), 1),
                                                     800, 800.0 / 300),
                                  800));
        QCOMPARE(corrected->proposedCutoff(), 2500.0);
        const double raw2500 = Algos::calcRa(
            Algos::gaussFilter(Algos::extendByMirroring(rangeOf(corrected, x2, z2), 1), 2500, 2500.0 / 300),
            2500);
        const double h = 6.2 * raw2500;
        QVERIFY(h > 2.636 && h < 4.19);
        const double k = 1 + (h - 2.636) / (4.19 - 2.636) * 0.038;
        QVERIFY2(relative(corrected->value(), h * k) < 1e-3,
                 qPrintable(QString("%1 vs %2").arg(corrected->value()).arg(h * k)));
    }

    // Every pass filters the range itself: the result at 2500 µm is that of one filter of
    // the mirrored range, not of a filter of the 800 µm pass's output.
    void eachPassFiltersThePrimaryProfile()
    {
        ContourPlotFixture f;
        Profile p;
        p.lengthMm = 6;
        p.sines = {{0.0063, 0.2}, {0.005, 1.5}};
        QVector<double> x, z;
        RoughnessMeasurement *tool = measureProfile(f, p, E_MEASUREMENTS::RA, QString(), &x, &z);
        QVERIFY(tool);
        QCOMPARE(tool->proposedCutoff(), 2500.0);
        const TData expected = Algos::gaussFilter(
            Algos::extendByMirroring(rangeOf(tool, x, z), 1), 2500, 2500.0 / 300);
        QCOMPARE(tool->lastFilteredProfile().value(1).size(), expected.value(1).size());
        double worst = 0;
        for (int i = 0; i < expected[1].size(); ++i)
            worst = qMax(worst, qAbs(tool->lastFilteredProfile()[1][i] - expected[1][i]));
        QVERIFY2(worst < 1e-9, qPrintable(QString::number(worst)));
        QCOMPARE(tool->value(), Algos::calcRa(expected, 2500));
        QVERIFY2(qAbs(tool->value() - 4.3774) < 0.01, qPrintable(QString::number(tool->value())));
    }

    // 3 mm: the 800 µm pass proposes 2500, the 2500 µm pass (one mirrored copy a side, since
    // 3·3000 > 2·2500) proposes 800 again, which was tried: the loop ends there, at 800.
    void proposalTriedBeforeEndsTheLoop()
    {
        ContourPlotFixture f;
        QVector<double> x, z;
        for (int i = 0; i <= 3000; ++i) {
            x << i * 0.001;
            z << 0.0;
        }
        AdaptiveCurve *c = f.addContour(x, z);
        ScriptedRoughness tool(f.plot, {{800, 5.0}, {2500, 1.0}});
        tool.setSegment(0, 3001, c);
        tool.recalculate();
        TData range(2);
        range[0] = x;
        range[1] = z;
        const double mirrored = Algos::extendByMirroring(range, 1)[0].size();
        QVERIFY(mirrored > 2.9 * 3001);
        QCOMPARE(tool.filters.size(), 2);
        QCOMPARE(tool.filters[0], (QVector<double>{800, 800.0 / 300, mirrored}));
        QCOMPARE(tool.filters[1], (QVector<double>{2500, 2500.0 / 300, mirrored}));
        QCOMPARE(tool.value(), 1.0);
        QCOMPARE(tool.proposedCutoff(), 800.0);
        QCOMPARE(tool.resultText(), tool.valueText() + QStringLiteral("\nОтсечка шага: 800 мкм"));
    }

    // A 1 mm range of Ra 1 µm: one pass at 800 µm, the value is approximate and 0.6 mm
    // more would make it exact.
    void shortRangeIsApproximate_data()
    {
        QTest::addColumn<int>("unit");
        QTest::addColumn<QString>("missing");
        QTest::newRow("mm") << 0 << QStringLiteral("0.6");
        QTest::newRow("µm") << 1 << QStringLiteral("600");
    }
    void shortRangeIsApproximate()
    {
        QFETCH(int, unit);
        QFETCH(QString, missing);
        ContourPlotFixture f(unit);
        Profile p;
        p.lengthMm = 1;
        p.sines = {{0.001 * M_PI / 2, 0.05}};
        RoughnessMeasurement *tool = measureProfile(f, p, E_MEASUREMENTS::RA);
        QVERIFY(tool);
        QVERIFY(relative(tool->value(), 1.0) < 0.03);
        QCOMPARE(tool->resultText(),
                 tool->valueText()
                     + QStringLiteral("\nОтсечка шага: 800 мкм\nРасчёт приблизительный\n Для точного выделите ещё ")
                     + missing);
        QVERIFY(tool->label()->text().contains(QStringLiteral("Ra: ") + tool->valueText()));
    }

    // Too short for a pass: the label asks for the length still missing.
    void tooShortAsksForMore()
    {
        ContourPlotFixture f;
        Profile p;
        p.lengthMm = 0.2;
        p.sines = {{0.001, 0.05}};
        RoughnessMeasurement *tool = measureProfile(f, p, E_MEASUREMENTS::RA);
        QVERIFY(tool);
        QCOMPARE(tool->value(), 0.0);
        QCOMPARE(tool->resultText(), QStringLiteral("Выделите ещё 0.12мм"));
    }

    // A value that rounds to 0 after a pass never asks for a zero or negative length.
    void zeroValueNeverAsksForANegativeLength_data()
    {
        QTest::addColumn<QString>("parameter");
        QTest::addColumn<double>("stepMm");
        QTest::newRow("flat Ra") << QString() << 0.001;
        QTest::newRow("R3z, 5 points a sampling length") << QStringLiteral("R3z") << 0.2;
    }
    void zeroValueNeverAsksForANegativeLength()
    {
        QFETCH(QString, parameter);
        QFETCH(double, stepMm);
        ContourPlotFixture f;
        Profile p;
        p.lengthMm = 1;
        p.stepMm = stepMm;
        if (!parameter.isEmpty())
            p.sines = {{0.001, 0.3}};
        RoughnessMeasurement *tool = measureProfile(
            f, p, parameter.isEmpty() ? E_MEASUREMENTS::RA : E_MEASUREMENTS::PROFILE_PARAMETER,
            parameter);
        QVERIFY(tool);
        QCOMPARE(tool->value(), 0.0);
        QVERIFY2(!tool->resultText().contains(QStringLiteral("Выделите ещё")),
                 qPrintable(tool->resultText()));
        QVERIFY(tool->resultText().startsWith(tool->valueText() + QStringLiteral("\n")));
    }

    // A primary parameter: no filter, its own caption, the cut-off of its Ra.
    void primaryParameter()
    {
        ContourPlotFixture f;
        Profile p;
        p.lengthMm = 4;
        p.sines = {{0.001, 0.1}};
        QVector<double> x, z;
        RoughnessMeasurement *tool = measureProfile(f, p, E_MEASUREMENTS::PROFILE_PARAMETER,
                                                    QStringLiteral("Pa"), &x, &z);
        QVERIFY(tool);
        const TData mirrored = Algos::extendByMirroring(rangeOf(tool, x, z), 1);
        QCOMPARE(tool->value(), Algos::calcRa(mirrored, 800));
        QVERIFY(tool->resultText().contains(QStringLiteral("Длина базового участка: 800 мкм")));
        QCOMPARE(tool->name(), QStringLiteral("Pa"));
    }

    void consoleCorrectionTable()
    {
        const auto &t = RAMeasurement::raCorrection;
        QCOMPARE(RAMeasurement::correctionFactor(t, -1), 1.0);
        QCOMPARE(RAMeasurement::correctionFactor(t, 20), 1.0);
        QCOMPARE(RAMeasurement::correctionFactor(t, 4.19), 1.038);
        QVERIFY(qAbs(3.1 * RAMeasurement::correctionFactor(t, 3.1) - 3.13517) < 1e-5);
    }
};

ARDENTIX_TEST_MAIN(TestRoughnessMeasurement)
#include "tst_roughnessmeasurement.moc"
