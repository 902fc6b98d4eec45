/*
 * Computes surface-texture parameter texts for a ProfileTrace. Each name is looked up in
 * paramsTable for its calculation and profile kind. The calculator's shared args are filled from
 * the trace. The value is computed on the filtered profile of the main trace and of every
 * additional trace, and the results are combined by valueText. When the filtered profile is not
 * longer than the cut-off, the lookup is retried with more mirrored copies. calculateAllParams
 * rebuilds the bearing-ratio curve first, so the parameters that read it see the current profile.
 */
#include "TraceParamsCalculator.h"

#include "DistributionCurves.h"
#include "ParamsTable.h"
#include "ProfileTrace.h"
#include "ScopedTimer.h"
#include "Settings.h"

#include <QDebug>

#include <cmath>

namespace {

// Mirrored copies tried on each side of a profile too short for its cut-off: 0, 1, 2.
constexpr int attempts = 3;

// The one parameter calculateAllVisibleParams refreshes.
const QString dpName = QStringLiteral("Dp");

// The parameters whose calculation reads args.bearingCurve; each additional trace needs its own
// curve for these.
bool readsBearingCurve(const QString &name)
{
    static const QStringList names{QStringLiteral("Rk"), QStringLiteral("Rpk"), QStringLiteral("Rvk"),
                                   QStringLiteral("Mr1(tp1)"), QStringLiteral("Mr2(tp2)")};
    return names.contains(name);
}

// The profile with no mirrored copies (the last argument takes the same place as the attempt count
// in calculateParam).
const TData &roughnessProfile(ProfileTrace *trace, double cutoff)
{
    return trace->filteredProfile(cutoff, ROUGHNESS, 0);
}

} // namespace

const QString TraceParamsCalculator::tooShortText = QStringLiteral("Недостаточная длина измерения");

void TraceParamsCalculator::updateBearingCurve(ProfileTrace *trace)
{
    if (trace)
        args.bearingCurve = Algos::bearingCurve(roughnessProfile(trace, trace->filter));
}

void TraceParamsCalculator::updateHistogram(ProfileTrace *trace)
{
    if (trace)
        args.histogram = Algos::histogram(roughnessProfile(trace, trace->filter),
                                          Settings::instance().preferences.histogramm_density_value);
}

QString TraceParamsCalculator::calculateParam(ProfileTrace *trace, const QString &name)
{
    if (!trace || name.isEmpty())
        return {};
    // The name may come from a hand-edited settings file: a row without a calculation
    // must not be called.
    const ParamInfo info = paramsTable.value(name);
    if (!info.calc)
        return {};
    const ScopedTimer timer(QStringLiteral("Расчёт параметра трассы: %1").arg(name));

    // Each call refills args from the trace, so the histogram of updateHistogram lasts only until
    // the next calculateParam.
    args.histogram = trace->histogram;
    args.samplingLength = trace->filter;
    args.level = trace->level;
    const double cutoff = trace->filter;
    const bool ownCurve = readsBearingCurve(name);

    // Example: with cut-off 0.8, a length of 0.5 with no copies and 0.9 with one copy on each
    // side, attempt 0 fails and attempt 1 computes on the profiles with one mirrored copy.
    double length = trace->filteredProfileLength(cutoff, info.kind, 0);
    for (int attempt = 0; attempt < attempts; ++attempt) {
        qDebug().nospace() << "filtered_trace_length: " << length << " filter: " << cutoff;
        if (length > cutoff) {
            QVector<double> values;
            // One value per additional trace plus one for the main trace.
            values.reserve(trace->additionalTraces.size() + 1);
            for (ProfileTrace *additional : qAsConst(trace->additionalTraces)) {
                // A repeat has its own distribution of heights: only the cut-off and the
                // level are the main trace's. Its histogram is the one kept in it, as for
                // the main trace.
                ExtraArgs own = args;
                // For other parameters the repeat's curve stays the main trace's one copied from
                // args.
                if (ownCurve)
                    own.bearingCurve = Algos::bearingCurve(roughnessProfile(additional, cutoff));
                own.histogram = additional->histogram;
                values.append(info.calc(additional->filteredProfile(cutoff, info.kind, attempt), own));
            }
            // The main trace's value comes last; order does not change the mean or the spread.
            values.append(info.calc(trace->filteredProfile(cutoff, info.kind, attempt), args));
            const QString text = valueText(values);
            trace->paramValues.insert(name, text);
            return text;
        }
        // No length is looked up past the last attempt.
        if (attempt + 1 < attempts)
            length = trace->filteredProfileLength(cutoff, info.kind, attempt + 1);
    }
    return tooShortText;
}

void TraceParamsCalculator::calculateAllParams(ProfileTrace *trace)
{
    calculateAllParams(trace, enabledParamNames());
}

void TraceParamsCalculator::calculateAllParams(ProfileTrace *trace, const QStringList &names)
{
    const ScopedTimer timer(QStringLiteral("Расчёт ВСЕХ параметров трассы (calculateAllParams)"));
    if (!trace)
        return;
    // Built before the loop so Rk, Rpk, Rvk, Mr1 and Mr2 read the curve of the trace as it is now.
    updateBearingCurve(trace);
    // Cleared first, so names no longer asked for disappear from the trace.
    trace->paramValues.clear();
    // The returned text is stored for every name, including the too-short text and the empty text,
    // so the trace lists each name it was asked for.
    for (const QString &name : names)
        trace->paramValues.insert(name, calculateParam(trace, name));
}

QStringList TraceParamsCalculator::enabledParamNames()
{
    const Settings::Preferences &preferences = Settings::instance().preferences;
    QStringList names;
    // value(i) yields an empty name when the count is larger than the list; calculateParam returns
    // an empty text for it.
    for (int i = 0; i < preferences.enabled_params_count; ++i)
        names << preferences.enabled_params.value(i);
    return names;
}

void TraceParamsCalculator::calculateAllVisibleParams(ProfileTrace *trace)
{
    // Only a trace that already shows Dp is refreshed; the others are left untouched.
    if (!trace || !trace->paramValues.contains(dpName))
        return;
    const ScopedTimer timer(QStringLiteral("Расчёт видимых параметров трассы (calculateAllVisibleParams)"));
    trace->paramValues.insert(dpName, calculateParam(trace, dpName));
}

QString TraceParamsCalculator::valueText(const QVector<double> &values)
{
    if (values.isEmpty())
        return {};
    double sum = 0;
    for (double v : values)
        sum += v;
    // Example: values 1 and 3 give mean 2, squares 2, deviation √(2 / 2) = 1 and the text
    // "2.000±1.000(50.00%)".
    const double mean = sum / values.size();
    if (values.size() == 1)
        return QString::number(mean, 'f', 3);

    double squares = 0;
    for (double v : values)
        squares += (v - mean) * (v - mean);
    // The deviation divides by the number of values, not by one less.
    const double deviation = std::sqrt(squares / values.size());
    QString text = QString::number(mean, 'f', 3) + QStringLiteral("±") + QString::number(deviation, 'f', 3);
    // A relative deviation of a zero mean has no value.
    if (mean != 0)
        text += QStringLiteral("(") + QString::number(deviation / mean * 100, 'f', 2) + QStringLiteral("%)");
    return text;
}
