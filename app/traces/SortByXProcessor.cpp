/*
 * Chain step that replaces a valid profile with its x-sorted copy from Algos::sortByX.
 */
#include "SortByXProcessor.h"

#include "ProfileTransforms.h"

SortByXProcessor::SortByXProcessor()
    : IDataPostProcessor(QStringLiteral("SortByXProcessor"))
{
}

void SortByXProcessor::process(TData &data)
{
    if (!Algos::isValidProfile(data))
        return;
    data = Algos::sortByX(data);
}

IDataPostProcessor *SortByXProcessor::clone() const
{
    return new SortByXProcessor;
}
