#pragma once

#include "IDataPostProcessor.h"

// Spreads runs of equal x towards the next x; a run at the end keeps its first point only.
class SplitDuplicateXProcessor : public IDataPostProcessor
{
public:
    SplitDuplicateXProcessor();
    void process(TData &data) override;
    IDataPostProcessor *clone() const override;
};
