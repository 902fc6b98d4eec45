#pragma once

#include "IDataPostProcessor.h"

// The waviness profile: the Gaussian mean line at the cut-off (a low-pass at the
// cut-off), trimmed by half the cut-off at each end.
class FilterWaveProfileProcessor : public IDataPostProcessor
{
public:
    explicit FilterWaveProfileProcessor(double cutoff);

    void process(TData &data) override;
    IDataPostProcessor *clone() const override;

    const double cutoff;
};
