#pragma once

#include "IDataPostProcessor.h"

// Running median of the heights over a window of points; the length stays.
class DataMedianFilterProcessor : public IDataPostProcessor
{
public:
    explicit DataMedianFilterProcessor(int window);

    void process(TData &data) override;
    IDataPostProcessor *clone() const override;

    const int window;
};
