#pragma once

#include "IDataPostProcessor.h"

// Gaussian filter of a contour trace's x and height (a low-pass when cutoff is DBL_MAX).
// The filter trims the ends; every column keeps the rows that x and height keep.
class GaussFilterProcessor : public IDataPostProcessor
{
public:
    GaussFilterProcessor(double cutoff, double shortCutoff);

    void process(TData &data) override;
    IDataPostProcessor *clone() const override;

    const double cutoff;
    const double shortCutoff;
};
