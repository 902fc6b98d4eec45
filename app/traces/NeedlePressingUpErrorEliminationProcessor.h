#pragma once

#include "IDataPostProcessor.h"

// Removes the offset of a double-sided probe that presses upward: shifts x by the needle
// bias and the heights by the probe height (both given in mm).
class NeedlePressingUpErrorEliminationProcessor : public IDataPostProcessor
{
public:
    NeedlePressingUpErrorEliminationProcessor(double needleBias, double doubleSidedProbeHigh);
    void process(TData &data) override;
    IDataPostProcessor *clone() const override;

private:
    const double m_needleBias;
    const double m_doubleSidedProbeHigh;
};
