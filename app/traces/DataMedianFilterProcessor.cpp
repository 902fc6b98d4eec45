/*
 * Post-processor that applies Algos::medianFilter over window points, named "Median" plus the
 * window, e.g. "Median5"; tables failing Algos::isValidProfile pass through unchanged.
 */
#include "DataMedianFilterProcessor.h"

#include "ProfileTransforms.h"

DataMedianFilterProcessor::DataMedianFilterProcessor(int window)
    : IDataPostProcessor(QStringLiteral("Median") + QString::number(window, 10))
    , window(window)
{
}

void DataMedianFilterProcessor::process(TData &data)
{
    if (!Algos::isValidProfile(data))
        return;
    Algos::medianFilter(window, &data);
}

IDataPostProcessor *DataMedianFilterProcessor::clone() const
{
    return new DataMedianFilterProcessor(window);
}
