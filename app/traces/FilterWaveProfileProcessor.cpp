/*
 * Low-passing chain step: process() hands the whole table to gaussFilter with DBL_MAX as the long
 * cut-off and this cut-off as the short one, and replaces the table only with a result of two or
 * more columns.
 */
#include "FilterWaveProfileProcessor.h"

#include "GaussFilter.h"
#include "ProfileTransforms.h"
#include <cfloat>

FilterWaveProfileProcessor::FilterWaveProfileProcessor(double cutoff)
    : IDataPostProcessor(QStringLiteral("Filter ") + QString::number(cutoff, 'g', 6))
    , cutoff(cutoff)
{
}

void FilterWaveProfileProcessor::process(TData &data)
{
    if (!Algos::isValidProfile(data))
        return;
    TData filtered = Algos::gaussFilter(data, DBL_MAX, cutoff);
    // A table the filter cannot take (a third column) stays as it was.
    if (filtered.size() < 2)
        return;
    data = std::move(filtered);
}

IDataPostProcessor *FilterWaveProfileProcessor::clone() const
{
    return new FilterWaveProfileProcessor(cutoff);
}
