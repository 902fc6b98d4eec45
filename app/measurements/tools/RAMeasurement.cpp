/*
 * Ra tool: passes ConsoleRoughnessMeasurement the Ra formula, the Ra-based cut-off choice and the
 * raCorrection table, together with the traces.
 */
#include "RAMeasurement.h"

#include "AmplitudeParams.h"
#include "CutoffChoice.h"
#include "MeasurementType.h"

RAMeasurement::RAMeasurement(Plot *plot, QVector<AbstractTrace *> traces)
    : ConsoleRoughnessMeasurement(int(E_MEASUREMENTS::RA), plot, QStringLiteral("Ra"),
                                  std::move(traces), Algos::calcRa, Algos::cutoffByRa, raCorrection)
{
    logInfo(QStringLiteral("RAMeasurement started"));
}
