#pragma once

#include "IDataPostProcessor.h"

// Moves the lowest point of the profile to height 0.
class YZeronator : public IDataPostProcessor
{
public:
    YZeronator();
    void process(TData &data) override;
    IDataPostProcessor *clone() const override;
};
