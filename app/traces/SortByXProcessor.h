#pragma once

#include "IDataPostProcessor.h"

// Reorders every column so that x ascends.
class SortByXProcessor : public IDataPostProcessor
{
public:
    SortByXProcessor();
    void process(TData &data) override;
    IDataPostProcessor *clone() const override;
};
