#pragma once

#include "IDataPostProcessor.h"

// Projects x of a trace taken along a thread flank: x × cos(angle).
class ThreadAngleCompensationProcessor : public IDataPostProcessor
{
public:
    explicit ThreadAngleCompensationProcessor(double angle);
    void process(TData &data) override;
    IDataPostProcessor *clone() const override;

private:
    const double m_angle; // degrees
};
