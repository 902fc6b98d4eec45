#include "RZMeasurement.h"

#include "AmplitudeParams.h"
#include "CutoffChoice.h"
#include "MeasurementType.h"
#include "RAMeasurement.h"
#include "Settings.h"

RZMeasurement::RZMeasurement(Plot *plot, QVector<AbstractTrace *> traces)
    : RoughnessMeasurement(int(E_MEASUREMENTS::RZ), plot, QStringLiteral("Rz"), 1)
    , mTraces(std::move(traces))
{
}

double RZMeasurement::valueForCutoff(const TData &profile, double cutoff)
{
    return RAMeasurement::consoleCorrected(Algos::calcRz(profile, cutoff), traceOfRange(mTraces),
                                           RAMeasurement::rzCorrection);
}

double RZMeasurement::cutoffForValue(double value)
{
    return Algos::cutoffByRz(value, Settings::instance().preferences.standartisation_value);
}
