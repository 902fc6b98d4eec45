#pragma once

#include "RoughnessMeasurement.h"

// Ra of a range; on a trace of a roughness console the value is scaled by the trace's
// roughness ratio and corrected by the console's table.
class RAMeasurement : public RoughnessMeasurement
{
    Q_OBJECT
public:
    RAMeasurement(Plot *plot, QVector<AbstractTrace *> traces);
    double valueForCutoff(const TData &profile, double cutoff) override;
    double cutoffForValue(double value) override;

    // Linear interpolation in a table of rows {x, factor} sorted by x, held at the ends.
    static double correctionFactor(const QVector<QPair<double, double>> &table, double h);
    static const QVector<QPair<double, double>> raCorrection;
    static const QVector<QPair<double, double>> rzCorrection;
    // v scaled and corrected when the range lies on a roughness-console trace.
    static double consoleCorrected(double v, const AbstractTrace *trace,
                                   const QVector<QPair<double, double>> &table);

private:
    QVector<AbstractTrace *> mTraces;
};
