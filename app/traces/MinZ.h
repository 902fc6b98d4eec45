#pragma once

#include <QVector>

class AbstractTrace;

namespace Algos {

// The lowest height (µm) over the working tables of the traces. Null traces, traces
// without a working table and tables that are no valid profile are skipped; 0 when
// none is left.
double minZ(const QVector<AbstractTrace *> &traces);

} // namespace Algos
