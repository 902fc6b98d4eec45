/*
 * Finds which data point of a curve lies nearest to a pixel, and which of a plot's curves has the
 * nearest point. Distances are squared pixel distances throughout. nearestPointIndex first asks
 * CurvePointSearch and falls back to nearestPointIndexByScan. nearestCurve calls nearestPointIndex
 * for each curve and then measures that point again on the plot's main axes.
 */
#include "NearestCurve.h"

#include "CurvePointSearch.h"
#include "Plot.h"

#include <cmath>

#include <qcustomplot.h>

namespace Algos {

int nearestPointIndexByScan(QCPCurve *curve, const QPoint &pixel);

int nearestPointIndex(QCPCurve *curve, const QPoint &pixel)
{
    if (!curve || curve->data()->isEmpty())
        return -1;
    // The first point is taken before any comparison: a NaN one stays the answer.
    const auto first = curve->data()->constBegin();
    const QPointF p0 = curve->coordsToPixels(first->key, first->value);
    const double dx0 = pixel.x() - p0.x();
    const double dy0 = pixel.y() - p0.y();
    // A NaN distance for the first point matches the scan's answer: there best stays 0, because
    // every comparison d < NaN is false.
    if (std::isnan(dx0 * dx0 + dy0 * dy0))
        return 0;
    CurvePointSearch::Result found;
    // Nothing nearer than DBL_MAX is left to the scan, which keeps the first point then.
    if (CurvePointSearch::search(curve, QPointF(pixel), false, &found)
        && found.index < curve->data()->size())
        return found.index;
    return nearestPointIndexByScan(curve, pixel);
}

int nearestPointIndexByScan(QCPCurve *curve, const QPoint &pixel)
{
    if (!curve || curve->data()->isEmpty())
        return -1;
    int best = -1;
    double bestDistance = 0;
    int index = 0;
    for (auto it = curve->data()->constBegin(); it != curve->data()->constEnd(); ++it, ++index) {
        const QPointF p = curve->coordsToPixels(it->key, it->value);
        const double dx = pixel.x() - p.x();
        const double dy = pixel.y() - p.y();
        const double d = dx * dx + dy * dy;
        // The strict < keeps the earlier of equally near points; best < 0 takes the first point
        // whatever its distance.
        if (best < 0 || d < bestDistance) {
            best = index;
            bestDistance = d;
        }
    }
    return best;
}

QCPCurve *nearestCurve(Plot *plot, int count, const QPoint &pixel)
{
    if (!plot)
        return nullptr;
    QCPCurve *best = nullptr;
    double bestDistance = 0;
    for (int i = 0; i < count; ++i) {
        QCPCurve *curve = plot->curve(i);
        if (!curve)
            continue;
        const int k = nearestPointIndex(curve, pixel);
        if (k < 0)
            continue;
        // Container iterators are random access: k steps on from the first point.
        const QCPCurveData &point = *(curve->data()->constBegin() + k);
        // The plot's main axes, whatever axes the curve is drawn on.
        const double dx = pixel.x() - plot->xAxis->coordToPixel(point.key);
        const double dy = pixel.y() - plot->yAxis->coordToPixel(point.value);
        const double d = dx * dx + dy * dy;
        // The first curve with data is taken unconditionally; the strict < gives a tie to the
        // lower index.
        if (!best || d < bestDistance) {
            best = curve;
            bestDistance = d;
        }
    }
    return best;
}

} // namespace Algos
