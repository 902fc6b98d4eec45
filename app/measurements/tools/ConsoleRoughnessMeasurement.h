#pragma once

#include "RoughnessMeasurement.h"

// Ra or Rz of a range; on a trace of a roughness console the value is scaled by the
// trace's roughness ratio and corrected by the parameter's table.
class ConsoleRoughnessMeasurement : public RoughnessMeasurement
{
    Q_OBJECT
public:
    // Rows {x, factor} sorted by x.
    using CorrectionTable = QVector<QPair<double, double>>;
    // The parameter of a filtered profile at a sampling length; the cut-off the standard
    // proposes for a value.
    using Parameter = double (*)(const TData &profile, double samplingLength);
    using CutoffChoice = int (*)(double value, int standard);

    ConsoleRoughnessMeasurement(int type, Plot *plot, const QString &name,
                                QVector<AbstractTrace *> traces, Parameter parameter,
                                CutoffChoice cutoff, const CorrectionTable &correction);

    double valueForCutoff(const TData &profile, double cutoff) override;
    double cutoffForValue(double value) override;

    // Linear interpolation in a table, held at its ends.
    static double correctionFactor(const CorrectionTable &table, double h);
    static const CorrectionTable raCorrection;
    static const CorrectionTable rzCorrection;
    // v scaled and corrected when the trace is a roughness-console trace.
    static double consoleCorrected(double v, const AbstractTrace *trace, const CorrectionTable &table);

private:
    QVector<AbstractTrace *> mTraces;
    Parameter mParameter;
    CutoffChoice mCutoff;
    const CorrectionTable &mCorrection;
};
