#pragma once

#include <QPoint>

class Plot;
class QCPCurve;

namespace Algos {

// Index of the data point of curve nearest to pixel (in the curve's own axes), or −1 for a
// null curve or one without data. The first of equally near points wins.
int nearestPointIndex(QCPCurve *curve, const QPoint &pixel);
// The same answer from a scan of every point: for curves on other than linear axes,
// and for tests of the search.
int nearestPointIndexByScan(QCPCurve *curve, const QPoint &pixel);

// Of the plot's registered curves 0 to count − 1, the one whose nearest data point lies
// nearest to pixel, measured on the plot's main axes; the lower index wins a tie. Null
// when no curve has data.
QCPCurve *nearestCurve(Plot *plot, int count, const QPoint &pixel);

} // namespace Algos
