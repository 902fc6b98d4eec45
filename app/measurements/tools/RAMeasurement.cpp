#include "RAMeasurement.h"

#include "AmplitudeParams.h"
#include "ContourTrace.h"
#include "CutoffChoice.h"
#include "MeasurementType.h"
#include "Settings.h"

const QVector<QPair<double, double>> RAMeasurement::raCorrection = {
    {0, 1}, {0.298, 1}, {1.08, 1}, {2.636, 1}, {4.19, 1.038}, {5.42, 1}, {10.12, 1}};
const QVector<QPair<double, double>> RAMeasurement::rzCorrection = {
    {0, 1}, {0.62, 1.02}, {2.31, 1}, {5.04, 1.094}, {9.7, 1.038}, {12.75, 0.917}, {24.09, 0.921}};

RAMeasurement::RAMeasurement(Plot *plot, QVector<AbstractTrace *> traces)
    : RoughnessMeasurement(int(E_MEASUREMENTS::RA), plot, QStringLiteral("Ra"), 1)
    , mTraces(std::move(traces))
{
    logInfo(QStringLiteral("RAMeasurement started"));
}

double RAMeasurement::correctionFactor(const QVector<QPair<double, double>> &table, double h)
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

double RAMeasurement::consoleCorrected(double v, const AbstractTrace *trace,
                                       const QVector<QPair<double, double>> &table)
{
    const auto *contour = dynamic_cast<const ContourTrace *>(trace);
    if (!contour || contour->type != CONTOURPROF)
        return v;
    const double h = v * contour->roughness_ratio;
    return h * correctionFactor(table, h);
}

double RAMeasurement::valueForCutoff(const TData &profile, double cutoff)
{
    return consoleCorrected(Algos::calcRa(profile, cutoff), traceOfRange(mTraces), raCorrection);
}

double RAMeasurement::cutoffForValue(double value)
{
    return Algos::cutoffByRa(value, Settings::instance().preferences.standartisation_value);
}
