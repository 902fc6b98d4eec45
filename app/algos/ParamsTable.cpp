/*
 * Fills the name-to-parameter lookup once, during static initialisation, from a fixed list of
 * rows. Four adapters wrap functions of differing signatures into the one Calc signature, taking
 * the sampling length, the level or the bearing curve from ExtraArgs each time the row is
 * evaluated. The Dp row uses its own lambda over args.histogram instead. Each row pairs a name
 * with its calculation, profile kind and unit text. buildParamsTable copies the rows into a QMap
 * that paramsTable keeps for the life of the program.
 */
#include "ParamsTable.h"

#include "AmplitudeParams.h"
#include "MaterialRatioParams.h"
#include "SpacingParams.h"

#include <utility>

namespace {

using Calc = std::function<double(const TData &, const ExtraArgs &)>;

// Adapters from the parameter functions to the one signature of the table.
Calc withLength(double (*f)(const TData &, double))
{
    // Captures the function pointer by value, so the Calc outlives this call; Ra, for example, is
    // evaluated as calcRa(profile, args.samplingLength) with the length read on every call, not
    // when the table is built.
    return [f](const TData &profile, const ExtraArgs &args) { return f(profile, args.samplingLength); };
}

// For functions that need the whole profile and no sampling length, used by the Rt, Wt, Pt and S
// rows; the ExtraArgs are ignored.
Calc profileOnly(double (*f)(const TData &))
{
    return [f](const TData &profile, const ExtraArgs &) { return f(profile); };
}

// Passes the sampling length and then the level, the argument order calcEtaP and calcTp expect.
Calc withLengthAndLevel(double (*f)(const TData &, double, double))
{
    return [f](const TData &profile, const ExtraArgs &args) {
        return f(profile, args.samplingLength, args.level);
    };
}

// The profile argument is ignored: the core-line rows read args.bearingCurve, so a caller must
// fill it even though the row's kind is ROUGHNESS.
Calc onBearingCurve(double (*f)(const TData &))
{
    return [f](const TData &, const ExtraArgs &args) { return f(args.bearingCurve); };
}

// The W and P rows point at the same calcR* functions as their R rows and differ only in kind, so
// the profile the caller passes is what changes the result.
QMap<QString, ParamInfo> buildParamsTable()
{
    // Unit texts as they are shown beside the value; um is the micrometre label used by most rows.
    const QString um = QStringLiteral("мкм");
    const QString percent = QStringLiteral("%");
    const QString degree = QStringLiteral("°");
    // A default QString, so unitless rows such as Rsk, Rku and l0 show no unit text.
    const QString none;

    // Rows in the order of parameterNames; the ids are given for the reader.
    const std::pair<QString, ParamInfo> rows[] = {
        {QStringLiteral("Ra"), {withLength(Algos::calcRa), ROUGHNESS, um}},                   // 0
        {QStringLiteral("Rmax"), {withLength(Algos::calcRmax), ROUGHNESS, um}},               // 1
        {QStringLiteral("Rp"), {withLength(Algos::calcRp), ROUGHNESS, um}},                   // 2
        {QStringLiteral("Rv"), {withLength(Algos::calcRv), ROUGHNESS, um}},                   // 3
        {QStringLiteral("Rz"), {withLength(Algos::calcRz), ROUGHNESS, um}},                   // 4
        {QStringLiteral("R3z"), {withLength(Algos::calcR3z), ROUGHNESS, um}},                 // 5
        {QStringLiteral("Rz10"), {withLength(Algos::calcRz10), ROUGHNESS, um}},               // 6
        {QStringLiteral("Rc"), {withLength(Algos::calcRc), ROUGHNESS, um}},                   // 7
        {QStringLiteral("Rt"), {profileOnly(Algos::calcRt), ROUGHNESS, um}},                  // 8
        {QStringLiteral("Rq"), {withLength(Algos::calcRq), ROUGHNESS, um}},                   // 9
        {QStringLiteral("Rsk"), {withLength(Algos::calcRsk), ROUGHNESS, none}},               // 10
        {QStringLiteral("Rku"), {withLength(Algos::calcRku), ROUGHNESS, none}},               // 11
        {QStringLiteral("RSm"), {withLength(Algos::calcRSm), ROUGHNESS, um}},                 // 12
        {QStringLiteral("Rm"), {withLength(Algos::calcRm), ROUGHNESS, um}},                   // 13
        {QStringLiteral("RΔq(Δq)"), {withLength(Algos::calcRDeltaQ), ROUGHNESS, degree}},     // 14
        {QStringLiteral("RΔa(Δa)"), {withLength(Algos::calcRDeltaA), ROUGHNESS, degree}},     // 15
        {QStringLiteral("S"), {profileOnly(Algos::calcS), ROUGHNESS, um}},                    // 16
        // D counts peaks per 10000 µm, that is per centimetre.
        {QStringLiteral("D"), {withLength(Algos::calcD), ROUGHNESS, QStringLiteral("1/см")}}, // 17
        {QStringLiteral("Dp"),
         {[](const TData &, const ExtraArgs &args) { return Algos::calcDp(args.histogram, args.level); },
          ROUGHNESS, percent}},                                                               // 18
        {QStringLiteral("L0"), {withLength(Algos::calcL0Big), ROUGHNESS, um}},                // 19
        {QStringLiteral("l0"), {withLength(Algos::calcL0Small), ROUGHNESS, none}},            // 20
        {QStringLiteral("λq"), {withLength(Algos::calcLambdaQ), ROUGHNESS, um}},              // 21
        {QStringLiteral("λa"), {withLength(Algos::calcLambdaA), ROUGHNESS, um}},              // 22
        {QStringLiteral("ηp"), {withLengthAndLevel(Algos::calcEtaP), ROUGHNESS, um}},         // 23
        {QStringLiteral("tp"), {withLengthAndLevel(Algos::calcTp), ROUGHNESS, percent}},      // 24
        {QStringLiteral("Rk"), {onBearingCurve(Algos::calcRk), ROUGHNESS, um}},               // 25
        {QStringLiteral("Rpk"), {onBearingCurve(Algos::calcRpk), ROUGHNESS, um}},             // 26
        {QStringLiteral("Rvk"), {onBearingCurve(Algos::calcRvk), ROUGHNESS, um}},             // 27
        {QStringLiteral("Mr1(tp1)"), {onBearingCurve(Algos::calcMr1), ROUGHNESS, percent}},   // 28
        {QStringLiteral("Mr2(tp2)"), {onBearingCurve(Algos::calcMr2), ROUGHNESS, percent}},   // 29
        {QStringLiteral("Wa"), {withLength(Algos::calcRa), WAVINESS, um}},                    // 30
        {QStringLiteral("Wmax"), {withLength(Algos::calcRmax), WAVINESS, um}},                // 31
        {QStringLiteral("Wp"), {withLength(Algos::calcRp), WAVINESS, um}},                    // 32
        {QStringLiteral("Wv"), {withLength(Algos::calcRv), WAVINESS, um}},                    // 33
        {QStringLiteral("Wz"), {withLength(Algos::calcRz), WAVINESS, um}},                    // 34
        {QStringLiteral("Wc"), {withLength(Algos::calcRc), WAVINESS, um}},                    // 35
        {QStringLiteral("Wt"), {profileOnly(Algos::calcRt), WAVINESS, um}},                   // 36
        {QStringLiteral("Wq"), {withLength(Algos::calcRq), WAVINESS, um}},                    // 37
        {QStringLiteral("Wsk"), {withLength(Algos::calcRsk), WAVINESS, none}},                // 38
        {QStringLiteral("Wku"), {withLength(Algos::calcRku), WAVINESS, none}},                // 39
        {QStringLiteral("WSm"), {withLength(Algos::calcRSm), WAVINESS, um}},                  // 40
        {QStringLiteral("WΔq"), {withLength(Algos::calcRDeltaQ), WAVINESS, degree}},          // 41
        {QStringLiteral("WΔa"), {withLength(Algos::calcRDeltaA), WAVINESS, degree}},          // 42
        {QStringLiteral("Pa"), {withLength(Algos::calcRa), PRIMARY, um}},                     // 43
        {QStringLiteral("Pmax"), {withLength(Algos::calcRmax), PRIMARY, um}},                 // 44
        {QStringLiteral("Pp"), {withLength(Algos::calcRp), PRIMARY, um}},                     // 45
        {QStringLiteral("Pv"), {withLength(Algos::calcRv), PRIMARY, um}},                     // 46
        {QStringLiteral("Pz"), {withLength(Algos::calcRz), PRIMARY, um}},                     // 47
        {QStringLiteral("Pc"), {withLength(Algos::calcRc), PRIMARY, um}},                     // 48
        {QStringLiteral("Pt"), {profileOnly(Algos::calcRt), PRIMARY, um}},                    // 49
        {QStringLiteral("Pq"), {withLength(Algos::calcRq), PRIMARY, um}},                     // 50
        {QStringLiteral("Psk"), {withLength(Algos::calcRsk), PRIMARY, none}},                 // 51
        {QStringLiteral("Pku"), {withLength(Algos::calcRku), PRIMARY, none}},                 // 52
        {QStringLiteral("PSm"), {withLength(Algos::calcRSm), PRIMARY, um}},                   // 53
        {QStringLiteral("PΔq"), {withLength(Algos::calcRDeltaQ), PRIMARY, degree}},           // 54
        {QStringLiteral("PΔa"), {withLength(Algos::calcRDeltaA), PRIMARY, degree}},           // 55
    };

    // QMap keeps its keys sorted by QString comparison, so iterating the table does not follow the
    // row order; a repeated name would keep only its last row.
    QMap<QString, ParamInfo> table;
    for (const auto &row : rows)
        table.insert(row.first, row.second);
    return table;
}

} // namespace

// Being const, looking up a name that is not in the table yields a default ParamInfo with no calc
// instead of adding a row.
const QMap<QString, ParamInfo> paramsTable = buildParamsTable();
