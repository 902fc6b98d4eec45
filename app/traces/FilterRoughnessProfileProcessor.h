#pragma once

#include "IDataPostProcessor.h"

// The roughness profile: the band between the short cut-off and the cut-off.
class FilterRoughnessProfileProcessor : public IDataPostProcessor
{
public:
    explicit FilterRoughnessProfileProcessor(double cutoff);

    void process(TData &data) override;
    IDataPostProcessor *clone() const override;

    // The short cut-off that goes with a cut-off (µm).
    static double shortCutoffFor(double cutoff);

    const double cutoff;
};
