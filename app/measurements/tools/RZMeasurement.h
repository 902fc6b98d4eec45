#pragma once

#include "RoughnessMeasurement.h"

// Rz of a range, with the console correction of Ra's tool and its own table.
class RZMeasurement : public RoughnessMeasurement
{
    Q_OBJECT
public:
    RZMeasurement(Plot *plot, QVector<AbstractTrace *> traces);
    double valueForCutoff(const TData &profile, double cutoff) override;
    double cutoffForValue(double value) override;

private:
    QVector<AbstractTrace *> mTraces;
};
