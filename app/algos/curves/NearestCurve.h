#pragma once

#include <QPoint>

class QCPCurve;

namespace Algos {

// Index of the data point of curve nearest to pixel (in the curve's own axes), or −1 for a
// null curve or one without data. The first of equally near points wins.
int nearestPointIndex(QCPCurve *curve, const QPoint &pixel);

} // namespace Algos
