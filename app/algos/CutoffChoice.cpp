#include "CutoffChoice.h"

namespace {

const int cutoffs[] = {80, 250, 800, 2500};
const int longestCutoff = 8000;

// Upper bounds (exclusive) of the value for each cut-off of `cutoffs`, per standard code.
const double raBounds[2][4] = {
    {0.025, 0.4, 3.2, 12.5}, // ГОСТ 2789-73
    {0.02, 0.1, 2, 10},      // ISO 4288
};
const double rzBounds[2][4] = {
    {0.1, 1.6, 12.5, 50}, // ГОСТ 2789-73
    {0.1, 0.5, 10, 50},   // ISO 4288
};

int cutoffFor(double value, int standard, const double (&bounds)[2][4])
{
    if (standard != 0 && standard != 1)
        return 0;
    for (int i = 0; i < 4; ++i)
        if (value < bounds[standard][i])
            return cutoffs[i];
    // Also reached by NaN, which is below no bound.
    return longestCutoff;
}

} // namespace

namespace Algos {

int cutoffByRa(double ra, int standard)
{
    return cutoffFor(ra, standard, raBounds);
}

int cutoffByRz(double rz, int standard)
{
    return cutoffFor(rz, standard, rzBounds);
}

} // namespace Algos
