/*
 * Fits straight lines to the points (key, value) of one or two curve ranges. forEachCurvePoint
 * visits the first range and then the second, and each fitter works through it. RMS feeds every
 * point into LineSums and builds itself from the totals. orthogonalRegression makes two passes:
 * the first finds the count and centroid, and the second sums the products of deviations from that
 * centroid. principalDirection turns those sums into the unit direction of the major axis, and
 * fitLine packs centroid and direction into a Line.
 */
#include "CurveFitters.h"

#include <cmath>

namespace Algos {

namespace {

// Calls f on every point of range 1 and, when given and not empty, of range 2.
template <class F>
void forEachCurvePoint(CurveDataIterator begin1, CurveDataIterator end1, CurveDataIterator begin2,
                       CurveDataIterator end2, F &&f)
{
    // The loop runs while p < end1, so an empty range (or one whose begin is not before its end)
    // visits nothing.
    for (CurveDataIterator p = begin1; p < end1; ++p)
        f(*p);
    // Range 2 is visited only when both pointers are set and differ; the default null pointers of
    // the header leave it out.
    if (begin2 && end2 && begin2 != end2) {
        for (CurveDataIterator p = begin2; p < end2; ++p)
            f(*p);
    }
}

} // namespace

RMS::RMS(const QCPCurveData *begin1, const QCPCurveData *end1, const QCPCurveData *begin2,
         const QCPCurveData *end2)
{
    LineSums sums;
    // Every point of both ranges is added to one set of sums, so the two ranges count as a single
    // point set.
    forEachCurvePoint(begin1, end1, begin2, end2, [&](const QCPCurveData &p) { sums.add(p.key, p.value); });
    setFromSums(sums);
}

QPair<QPointF, QPointF> orthogonalRegression(CurveDataIterator begin1, CurveDataIterator end1,
                                             CurveDataIterator begin2, CurveDataIterator end2)
{
    int n = 0;
    double sx = 0;
    double sy = 0;
    forEachCurvePoint(begin1, end1, begin2, end2, [&](const QCPCurveData &p) {
        ++n;
        sx += p.key;
        sy += p.value;
    });
    // With no point the mean would divide by zero; centroid and direction are both (0, 0).
    if (n == 0)
        return {QPointF(0, 0), QPointF(0, 0)};

    const double mx = sx / n;
    const double my = sy / n;
    double sxx = 0;
    double syy = 0;
    double sxy = 0;
    // The second pass sums products of deviations from the mean rather than raw Σx² − n·mx², so
    // large coordinates (far from the origin) do not cancel each other away.
    forEachCurvePoint(begin1, end1, begin2, end2, [&](const QCPCurveData &p) {
        const double dx = p.key - mx;
        const double dy = p.value - my;
        sxx += dx * dx;
        syy += dy * dy;
        sxy += dx * dy;
    });

    return {QPointF(mx, my), principalDirection(sxx, syy, sxy)};
}

QPointF principalDirection(double sxx, double syy, double sxy)
{
    // Larger eigenvalue of the scatter matrix.
    const double lambda = (std::hypot(sxx - syy, 2 * sxy) + sxx + syy) / 2;
    // Lambda is 0 when all sums are 0, that is when every point coincides: there is no axis to
    // report.
    if (!std::isfinite(lambda) || lambda <= 0)
        return QPointF(0, 0);
    // Uncorrelated sums: the axis is x or y itself; a tie (a round cloud) picks x.
    if (sxy == 0)
        return sxx >= syy ? QPointF(1, 0) : QPointF(0, 1);

    // Eigenvector from the better-conditioned row of (S − λI).
    const QPointF v = syy <= sxx ? QPointF(lambda - syy, sxy) : QPointF(sxy, lambda - sxx);
    const double length = std::hypot(v.x(), v.y());
    if (!std::isfinite(length) || !(length > 0))
        return QPointF(0, 0);
    return v / length;
}

Line fitLine(CurveDataIterator begin1, CurveDataIterator end1, CurveDataIterator begin2,
             CurveDataIterator end2)
{
    const QPair<QPointF, QPointF> fit = orthogonalRegression(begin1, end1, begin2, end2);
    Line line;
    line.point = fit.first;
    // The direction is narrowed to float for QVector2D and normalised again in that precision.
    line.direction = QVector2D(float(fit.second.x()), float(fit.second.y()));
    line.direction.normalize();
    return line;
}

} // namespace Algos
