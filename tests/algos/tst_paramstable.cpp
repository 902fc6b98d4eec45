/*
 * Checks the table that maps parameter names to a kind, a unit and a calc callable against the
 * parameter name list. Each id's name must be present with the kind its id range implies. Names
 * spelt any other way must give a default row. Each row's calc must return exactly what its
 * underlying function returns, and W and P rows must match their R counterparts. A seeded random
 * profile and an ExtraArgs built from it feed every calculation, so results repeat between the
 * data and test functions.
 */
#include "AmplitudeParams.h"
#include "DistributionCurves.h"
#include "MaterialRatioParams.h"
#include "ParamsTable.h"
#include "Settings.h"
#include "SpacingParams.h"
#include "TestEnvironment.h"

#include <QRandomGenerator>
#include <cmath>

using namespace Algos;

namespace {

// Irregular profile with peaks and valleys, 4 sampling lengths of 250 µm.
TData roughProfile(quint32 seed)
{
    // The fixed seed makes the noise, and so every computed parameter, identical each time the
    // profile is rebuilt with the same seed.
    QRandomGenerator random(seed);
    TData profile(2);
    for (int i = 0; i < 4000; ++i) {
        // Step 0.25 over 4000 points gives x from 0 to 999.75.
        const double x = i * 0.25;
        profile[0].append(x);
        // Two sines of different periods plus up to 0.2 of noise give many peaks and valleys in
        // each sampling length.
        profile[1].append(std::sin(x / 9) + 0.3 * std::sin(x / 2.3) + 0.2 * random.generateDouble());
    }
    return profile;
}

// Builds the inputs that some rows read instead of the profile; the bearing curve and histogram
// come from the same profile, so curve rows agree with direct calls on it.
ExtraArgs argsFor(const TData &profile)
{
    ExtraArgs args;
    args.samplingLength = 250;
    args.bearingCurve = bearingCurve(profile);
    args.histogram = histogram(profile, 10);
    args.level = 0.3;
    return args;
}

// The R row a W or P row reuses: "WΔq" -> "RΔq(Δq)", "Pmax" -> "Rmax".
QString roughnessCounterpart(const QString &name)
{
    // Only the first letter is swapped, so "Wa" gives "Ra" and "PΔa" gives "RΔa", which the next
    // line turns into "RΔa(Δa)".
    QString r = QLatin1Char('R') + name.mid(1);
    if (r == QStringLiteral("RΔq") || r == QStringLiteral("RΔa"))
        r += QStringLiteral("(") + name.mid(1) + QStringLiteral(")");
    return r;
}

} // namespace

class TestParamsTable : public QObject
{
    Q_OBJECT

private slots:
    // The settings store parameters by these names and the ids fix the kind.
    void holdsEveryParameterNameWithTheKindOfItsId()
    {
        // Equal counts plus the contains check below leave no row that no id names, as long as the
        // names are distinct.
        QCOMPARE(paramsTable.size(), 56);
        QCOMPARE(parameterNames.size(), 56);
        for (auto it = parameterNames.cbegin(); it != parameterNames.cend(); ++it) {
            QVERIFY2(paramsTable.contains(it.value()), qPrintable(it.value()));
            // Id ranges fix the kind: 0 to 29 roughness, 30 to 42 waviness, 43 to 55 primary; for
            // example, id 42 is WAVINESS and id 43 is PRIMARY.
            const int kind = it.key() < 30 ? ROUGHNESS : it.key() < 43 ? WAVINESS : PRIMARY;
            QCOMPARE(paramsTable.value(it.value()).kind, kind);
            // A real row must carry a callable; the default rows checked below do not.
            QVERIFY(paramsTable.value(it.value()).calc);
        }
    }

    void lookupGivesKindAndUnit_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("unit");
        // Kinds are written as plain numbers, so these rows pass only while ROUGHNESS, WAVINESS
        // and PRIMARY are 0, 1 and 2.
        QTest::newRow("Ra") << "Ra" << 0 << "мкм";
        QTest::newRow("Wa") << "Wa" << 1 << "мкм";
        QTest::newRow("Pt") << "Pt" << 2 << "мкм";
        QTest::newRow("RΔq(Δq)") << "RΔq(Δq)" << 0 << "°";
        QTest::newRow("PΔa") << "PΔa" << 2 << "°";
        // Rsk and l0 have an empty unit, like a default row, so only kind and calc tell them apart
        // from unknown names.
        QTest::newRow("Rsk") << "Rsk" << 0 << "";
        QTest::newRow("l0") << "l0" << 0 << "";
        QTest::newRow("D per centimetre") << "D" << 0 << "1/см";
        QTest::newRow("Dp") << "Dp" << 0 << "%";
        QTest::newRow("Mr2(tp2)") << "Mr2(tp2)" << 0 << "%";
        QTest::newRow("ηp") << "ηp" << 0 << "мкм";
    }

    void lookupGivesKindAndUnit()
    {
        QFETCH(QString, name);
        QFETCH(int, kind);
        QFETCH(QString, unit);
        // value() gives a default ParamInfo for a missing name, so a misspelt row fails on kind or
        // unit instead of crashing.
        const ParamInfo info = paramsTable.value(name);
        QCOMPARE(info.kind, kind);
        QCOMPARE(info.unit, unit);
    }

    void lookupOfAnotherNameGivesADefaultRow_data()
    {
        QTest::addColumn<QString>("name");
        // Lookup is exact, so case must match.
        QTest::newRow("lower case") << "ra";
        QTest::newRow("upper case") << "RA";
        // The alias exists only inside the full row name "RΔq(Δq)".
        QTest::newRow("bare alias") << "Δq";
        // The R row "Rz10" exists, but no W row is looked up under this name.
        QTest::newRow("no W variant") << "Wz10";
        QTest::newRow("empty") << "";
    }

    void lookupOfAnotherNameGivesADefaultRow()
    {
        QFETCH(QString, name);
        const ParamInfo info = paramsTable.value(name);
        QVERIFY(!info.calc);
        QCOMPARE(info.kind, 0);
        QVERIFY(info.unit.isEmpty());
    }

    void rowsForwardToTheirFunction_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<double>("expected");
        // Expected values come from direct calls; the test function rebuilds the same seeded
        // profile, so the two sides see equal inputs.
        const TData p = roughProfile(3);
        const ExtraArgs a = argsFor(p);
        const double l = a.samplingLength;
        QTest::newRow("Ra") << "Ra" << calcRa(p, l);
        QTest::newRow("Rmax") << "Rmax" << calcRmax(p, l);
        QTest::newRow("Rp") << "Rp" << calcRp(p, l);
        QTest::newRow("Rv") << "Rv" << calcRv(p, l);
        QTest::newRow("Rz") << "Rz" << calcRz(p, l);
        QTest::newRow("R3z") << "R3z" << calcR3z(p, l);
        QTest::newRow("Rz10") << "Rz10" << calcRz10(p, l);
        QTest::newRow("Rc") << "Rc" << calcRc(p, l);
        // Rt and, below, S take no sampling length.
        QTest::newRow("Rt") << "Rt" << calcRt(p);
        QTest::newRow("Rq") << "Rq" << calcRq(p, l);
        QTest::newRow("Rsk") << "Rsk" << calcRsk(p, l);
        QTest::newRow("Rku") << "Rku" << calcRku(p, l);
        QTest::newRow("RSm") << "RSm" << calcRSm(p, l);
        // Rm has no function of its own; its row must give calcRz's result.
        QTest::newRow("Rm is Rz") << "Rm" << calcRz(p, l);
        QTest::newRow("RΔq(Δq)") << "RΔq(Δq)" << calcRDeltaQ(p, l);
        QTest::newRow("RΔa(Δa)") << "RΔa(Δa)" << calcRDeltaA(p, l);
        QTest::newRow("S") << "S" << calcS(p);
        QTest::newRow("D") << "D" << calcD(p, l);
        // Dp reads only the histogram and level from the extra args.
        QTest::newRow("Dp") << "Dp" << calcDp(a.histogram, a.level);
        QTest::newRow("L0") << "L0" << calcL0Big(p, l);
        QTest::newRow("l0") << "l0" << calcL0Small(p, l);
        QTest::newRow("λq") << "λq" << calcLambdaQ(p, l);
        QTest::newRow("λa") << "λa" << calcLambdaA(p, l);
        QTest::newRow("ηp") << "ηp" << calcEtaP(p, l, a.level);
        QTest::newRow("tp") << "tp" << calcTp(p, l, a.level);
        QTest::newRow("Rk") << "Rk" << calcRk(a.bearingCurve);
        QTest::newRow("Rpk") << "Rpk" << calcRpk(a.bearingCurve);
        QTest::newRow("Rvk") << "Rvk" << calcRvk(a.bearingCurve);
        QTest::newRow("Mr1(tp1)") << "Mr1(tp1)" << calcMr1(a.bearingCurve);
        QTest::newRow("Mr2(tp2)") << "Mr2(tp2)" << calcMr2(a.bearingCurve);
    }

    void rowsForwardToTheirFunction()
    {
        QFETCH(QString, name);
        QFETCH(double, expected);
        const TData p = roughProfile(3);
        // Goes through the row's calc with fresh args built from the same profile.
        QCOMPARE(paramsTable.value(name).calc(p, argsFor(p)), expected);
    }

    void wavinessAndPrimaryRowsReuseTheRoughnessCalculation()
    {
        const TData p = roughProfile(5);
        const ExtraArgs a = argsFor(p);
        // Ids 30 to 55 are the W and P names; each is mapped to its R row and must give the same
        // value and unit on the same profile.
        for (int id = 30; id < 56; ++id) {
            const QString name = parameterNames.value(id);
            const QString r = roughnessCounterpart(name);
            // Without this guard, a missing R row would silently compare against a default row.
            QVERIFY2(paramsTable.contains(r), qPrintable(r));
            QCOMPARE(paramsTable.value(name).calc(p, a), paramsTable.value(r).calc(p, a));
            QCOMPARE(paramsTable.value(name).unit, paramsTable.value(r).unit);
        }
    }

    void curveAndHistogramRowsIgnoreTheProfile()
    {
        const TData p = roughProfile(3);
        const ExtraArgs a = argsFor(p);
        // These rows read only the bearing curve or histogram in the args, so another profile or
        // an empty table must not change their result.
        for (const char *name : {"Dp", "Rk", "Rpk", "Rvk", "Mr1(tp1)", "Mr2(tp2)"}) {
            const ParamInfo info = paramsTable.value(QString::fromUtf8(name));
            // a still holds p's curve and histogram while a different profile is passed.
            QCOMPARE(info.calc(roughProfile(9), a), info.calc(p, a));
            QCOMPARE(info.calc(TData(), a), info.calc(p, a));
        }
    }
};

ARDENTIX_TEST_MAIN(TestParamsTable)
#include "tst_paramstable.moc"
