/*
 * Scans each trace's working-table snapshot and keeps the smallest value of column 1.
 */
#include "MinZ.h"

#include "AbstractTrace.h"
#include "ProfileTransforms.h"

#include <algorithm>

namespace Algos {

double minZ(const QVector<AbstractTrace *> &traces)
{
    bool found = false;
    double lowest = 0;
    for (const AbstractTrace *trace : traces) {
        if (!trace || !trace->data)
            continue;
        const TData table = trace->dataSnapshot();
        if (!isValidProfile(table))
            continue;
        const double m = *std::min_element(table[1].cbegin(), table[1].cend());
        // The first usable table seeds the result, so the initial 0 cannot undercut heights that
        // are all positive.
        lowest = found ? std::min(lowest, m) : m;
        found = true;
    }
    return lowest;
}

} // namespace Algos
