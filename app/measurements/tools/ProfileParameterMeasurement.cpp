/*
 * Measures any named parameter of paramsTable. The row's kind chooses how the profile is filtered,
 * and the row's calc gives the value. Each evaluation also proposes the next cut-off from the Ra
 * of the same profile, which cutoffForValue then returns.
 */
#include "ProfileParameterMeasurement.h"

#include "AmplitudeParams.h"
#include "CutoffChoice.h"
#include "DistributionCurves.h"
#include "GaussFilter.h"
#include "MeasurementType.h"
#include "ParamsTable.h"
#include "SamplingLengths.h"
#include "Settings.h"

#include <QtMath>

ProfileParameterMeasurement::ProfileParameterMeasurement(Plot *plot, const QString &parameterName)
    : RoughnessMeasurement(int(E_MEASUREMENTS::PROFILE_PARAMETER), plot, parameterName, 1)
    , mParameterName(parameterName)
    , mProfileKind(paramsTable.value(parameterName).kind)
{
    // For an unknown name, value() returned a default row, so the kind is set to ROUGHNESS here.
    if (!paramsTable.contains(parameterName))
        mProfileKind = ROUGHNESS;
    logInfo(QStringLiteral("ProfileParameterMeasurement started: ") + parameterName);
}

QString ProfileParameterMeasurement::unitText() const
{
    return paramsTable.value(mParameterName).unit;
}

QString ProfileParameterMeasurement::cutoffCaption() const
{
    return mProfileKind == PRIMARY ? QStringLiteral("Длина базового участка")
                                   : QStringLiteral("Отсечка шага");
}

TData ProfileParameterMeasurement::filterProfile(const TData &profile, double lc, double ls)
{
    switch (mProfileKind) {
    case WAVINESS:
        // The waviness filter gets lc and 2·lc − ls; for lc 800 and ls 2.5 that is 1597.5.
        return Algos::gaussFilter(profile, lc, 2 * lc - ls);
    case PRIMARY:
        return profile;
    default:
        return Algos::gaussFilter(profile, lc, ls);
    }
}

double ProfileParameterMeasurement::valueForCutoff(const TData &profile, double cutoff)
{
    const auto row = paramsTable.constFind(mParameterName);
    // A missing row or calc gives 0 and leaves mCutoff unchanged.
    if (row == paramsTable.constEnd() || !row->calc)
        return 0;
    ExtraArgs args;
    args.samplingLength = cutoff;
    static const QStringList bearing{QStringLiteral("Rk"), QStringLiteral("Rpk"),
                                     QStringLiteral("Rvk"), QStringLiteral("Mr1(tp1)"),
                                     QStringLiteral("Mr2(tp2)")};
    // The bearing curve is built only for the parameters that read it.
    if (bearing.contains(mParameterName))
        args.bearingCurve = Algos::bearingCurve(profile);
    if (mParameterName == QLatin1String("R3z")) {
        // R3z gives 0 if any sampling length holds fewer than 6 points; value(0) yields an empty
        // row for a part with no rows.
        for (const TData &part : Algos::splitIntoSamplingLengths(profile, cutoff)) {
            if (part.value(0).size() < 6)
                return 0;
        }
    }
    const double v = row->calc(profile, args);
    const int proposed =
        Algos::cutoffByRa(Algos::calcRa(profile, cutoff),
                          Settings::instance().preferences.standartisation_value);
    // A proposal below 1 keeps the cut-off just used.
    mCutoff = proposed < 1 ? cutoff : proposed;
    return qIsFinite(v) ? v : 0;
}
