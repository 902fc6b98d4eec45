#pragma once

#include "IDataPostProcessor.h"

// Replaces the heights by the envelope the probe tip traces: the lower envelope in
// mode 1, the upper one in any other mode. The length stays.
class RadiusTipEliminationProcessor : public IDataPostProcessor
{
public:
    RadiusTipEliminationProcessor(double radius, int mode);

    void process(TData &data) override;
    IDataPostProcessor *clone() const override;

    const double radius;
    const int mode;
};
