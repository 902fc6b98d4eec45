#pragma once

#include "ConsoleRoughnessMeasurement.h"

// Ra of a range, corrected on a roughness-console trace.
class RAMeasurement : public ConsoleRoughnessMeasurement
{
    Q_OBJECT
public:
    RAMeasurement(Plot *plot, QVector<AbstractTrace *> traces);
};
