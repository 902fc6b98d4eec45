#pragma once

#include "IDataSinglePointProcessor.h"

// Turns a contour instrument's raw point {x µm, console height µm, probe reading nm} into
// {x, height z, probe reading} with the calibration values of the settings, read at every
// call so that a recalculation picks up changed settings.
class ContourConversionPointProcessor : public IDataSinglePointProcessor
{
public:
    ContourConversionPointProcessor() = default;
    void process(QVector<double> &point) override;
    IDataSinglePointProcessor *clone() const override;
};
