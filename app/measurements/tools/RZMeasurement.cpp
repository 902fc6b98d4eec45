/*
 * Rz tool: passes ConsoleRoughnessMeasurement the Rz formula, the Rz cut-off choice and the
 * rzCorrection table, together with the traces.
 */
#include "RZMeasurement.h"

#include "AmplitudeParams.h"
#include "CutoffChoice.h"
#include "MeasurementType.h"

RZMeasurement::RZMeasurement(Plot *plot, QVector<AbstractTrace *> traces)
    : ConsoleRoughnessMeasurement(int(E_MEASUREMENTS::RZ), plot, QStringLiteral("Rz"),
                                  std::move(traces), Algos::calcRz, Algos::cutoffByRz, rzCorrection)
{
}
