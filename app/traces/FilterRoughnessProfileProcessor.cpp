#include "FilterRoughnessProfileProcessor.h"

#include "GaussFilter.h"
#include "ProfileTransforms.h"

FilterRoughnessProfileProcessor::FilterRoughnessProfileProcessor(double cutoff)
    : IDataPostProcessor(QStringLiteral("Filter ") + QString::number(cutoff, 'g', 6))
    , cutoff(cutoff)
{
}

double FilterRoughnessProfileProcessor::shortCutoffFor(double cutoff)
{
    // Exact comparisons: only the standard cut-offs 80 and 250 have their own values.
    if (cutoff == 80)
        return 8.0 / 3.0;
    if (cutoff == 250)
        return 2.5;
    return cutoff / 300;
}

void FilterRoughnessProfileProcessor::process(TData &data)
{
    if (!Algos::isValidProfile(data))
        return;
    TData filtered = Algos::gaussFilter(data, cutoff, shortCutoffFor(cutoff));
    // A table the filter cannot take (a third column) stays as it was.
    if (filtered.size() < 2)
        return;
    data = std::move(filtered);
}

IDataPostProcessor *FilterRoughnessProfileProcessor::clone() const
{
    return new FilterRoughnessProfileProcessor(cutoff);
}
