/*
 * Computes Ra or Rz of a range through the parameter function given at construction. On a
 * roughness-console contour trace the result is scaled by the trace's roughness ratio and
 * multiplied by a factor interpolated from a table. valueForCutoff runs the parameter and then
 * consoleCorrected; cutoffForValue asks the cut-off function, passing the standard set in the
 * preferences.
 */
#include "ConsoleRoughnessMeasurement.h"

#include "ContourTrace.h"
#include "Settings.h"

const ConsoleRoughnessMeasurement::CorrectionTable ConsoleRoughnessMeasurement::raCorrection = {
    {0, 1}, {0.298, 1}, {1.08, 1}, {2.636, 1}, {4.19, 1.038}, {5.42, 1}, {10.12, 1}};
const ConsoleRoughnessMeasurement::CorrectionTable ConsoleRoughnessMeasurement::rzCorrection = {
    {0, 1}, {0.62, 1.02}, {2.31, 1}, {5.04, 1.094}, {9.7, 1.038}, {12.75, 0.917}, {24.09, 0.921}};

// mCorrection binds to the caller's table, so that table must outlive the measurement; the static
// raCorrection and rzCorrection do.
ConsoleRoughnessMeasurement::ConsoleRoughnessMeasurement(int type, Plot *plot, const QString &name,
                                                         QVector<AbstractTrace *> traces,
                                                         Parameter parameter, CutoffChoice cutoff,
                                                         const CorrectionTable &correction)
    : RoughnessMeasurement(type, plot, name, 1)
    , mTraces(std::move(traces))
    , mParameter(parameter)
    , mCutoff(cutoff)
    , mCorrection(correction)
{
}

// Assumes a non-empty table sorted by x. Two rows whose x differ by less than 1e-12 relative give
// the left factor instead of a division by almost zero. Example with raCorrection and h = 3.413:
// rows 2.636 and 4.19 bracket it, the fraction is 0.5, and the factor is 1 + 0.5 × 0.038 = 1.019.
double ConsoleRoughnessMeasurement::correctionFactor(const CorrectionTable &table, double h)
{
    if (h <= table.first().first)
        return table.first().second;
    if (h >= table.last().first)
        return table.last().second;
    for (int i = 0; i + 1 < table.size(); ++i) {
        const double x0 = table[i].first;
        const double x1 = table[i + 1].first;
        if (h < x0 || h > x1)
            continue;
        if (qAbs(x0 - x1) * 1e12 <= qMin(qAbs(x0), qAbs(x1)))
            return table[i].second;
        return table[i].second + (h - x0) / (x1 - x0) * (table[i + 1].second - table[i].second);
    }
    return table.last().second;
}

double ConsoleRoughnessMeasurement::consoleCorrected(double v, const AbstractTrace *trace,
                                                     const CorrectionTable &table)
{
    const auto *contour = dynamic_cast<const ContourTrace *>(trace);
    if (!contour || contour->type != CONTOURPROF)
        return v;
    // The table is looked up with the scaled value h, not with v, and the scaled value is what
    // gets corrected and returned.
    const double h = v * contour->roughness_ratio;
    return h * correctionFactor(table, h);
}

double ConsoleRoughnessMeasurement::valueForCutoff(const TData &profile, double cutoff)
{
    return consoleCorrected(mParameter(profile, cutoff), traceOfRange(mTraces), mCorrection);
}

double ConsoleRoughnessMeasurement::cutoffForValue(double value)
{
    return mCutoff(value, Settings::instance().preferences.standartisation_value);
}
