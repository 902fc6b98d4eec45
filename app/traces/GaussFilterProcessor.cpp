#include "GaussFilterProcessor.h"

#include "GaussFilter.h"
#include "ProfileTransforms.h"
#include <algorithm>

GaussFilterProcessor::GaussFilterProcessor(double cutoff, double shortCutoff)
    : IDataPostProcessor(QStringLiteral("GaussFilter: ") + QString::number(cutoff, 'g', 6))
    , cutoff(cutoff)
    , shortCutoff(shortCutoff)
{
}

void GaussFilterProcessor::process(TData &data)
{
    if (!Algos::isValidProfile(data))
        return;
    const TData filtered = Algos::gaussFilter(TData{data[0], data[1]}, cutoff, shortCutoff);
    if (filtered.size() < 2)
        return;
    const QVector<double> &x = data[0];
    const int rows = x.size();
    if (filtered[0].size() != rows && data.size() > 2) {
        // The filter keeps the rows whose x lies in a closed range and returns them at
        // their own x, so the smallest and largest kept x select the same rows.
        double lo = 1;
        double hi = 0;
        if (!filtered[0].isEmpty()) {
            const auto range = std::minmax_element(filtered[0].cbegin(), filtered[0].cend());
            lo = *range.first;
            hi = *range.second;
        }
        for (int c = 2; c < data.size(); ++c) {
            QVector<double> kept;
            kept.reserve(filtered[0].size());
            for (int i = 0; i < rows && i < data[c].size(); ++i) {
                if (x[i] >= lo && x[i] <= hi)
                    kept.append(data[c][i]);
            }
            data[c] = kept;
        }
    }
    data[0] = filtered[0];
    data[1] = filtered[1];
}

IDataPostProcessor *GaussFilterProcessor::clone() const
{
    return new GaussFilterProcessor(cutoff, shortCutoff);
}
