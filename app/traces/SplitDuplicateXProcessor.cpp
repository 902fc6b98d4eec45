/*
 * Chain step that replaces a valid profile with the result of Algos::splitDuplicateX, leaving
 * other tables untouched.
 */
#include "SplitDuplicateXProcessor.h"

#include "ProfileTransforms.h"

SplitDuplicateXProcessor::SplitDuplicateXProcessor()
    : IDataPostProcessor(QStringLiteral("SplitDuplicateXProcessor"))
{
}

void SplitDuplicateXProcessor::process(TData &data)
{
    if (!Algos::isValidProfile(data))
        return;
    data = Algos::splitDuplicateX(data);
}

IDataPostProcessor *SplitDuplicateXProcessor::clone() const
{
    return new SplitDuplicateXProcessor;
}
