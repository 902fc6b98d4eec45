#pragma once

#include "ConsoleRoughnessMeasurement.h"

// Rz of a range, corrected on a roughness-console trace by its own table.
class RZMeasurement : public ConsoleRoughnessMeasurement
{
    Q_OBJECT
public:
    RZMeasurement(Plot *plot, QVector<AbstractTrace *> traces);
};
