#pragma once

#include "CoeffFitter.h"
#include "LineSums.h"
#include "Types.h"

#include <QPointF>

class QCPCurveData;

namespace Algos {

// Least-squares straight line z = c0 + c1·x; after a fit the coefficients are [c0, c1].
// The fits have no guard: no point gives NaN coefficients, fewer than two distinct x an
// infinite or NaN slope. Callers that need a usable line check their points first.
class RMS : public CoeffFitter
{
public:
    RMS() = default;
    // Takes the coefficients as they are; no fit.
    explicit RMS(const QVector<double> &coefficients);
    // Fit through the points (key, value) of [begin1, end1) and, when both pointers are set
    // and differ, of [begin2, end2). Defined in ardentix_algos_curves, which links the
    // plotting library; this library stays free of it.
    RMS(const QCPCurveData *begin1, const QCPCurveData *end1, const QCPCurveData *begin2 = nullptr,
        const QCPCurveData *end2 = nullptr);
    RMS(const QPointF *begin, const QPointF *end);
    // Fit through (x[i], z[i]) for every i both vectors have.
    RMS(const QVector<double> &x, const QVector<double> &z);
    // Fit over columns 0 and 1; a table with fewer columns has no point.
    explicit RMS(const TData &data);

    // NaN for a line that was never fitted.
    double value(double x) const override;

private:
    // Coefficients [c0, c1] from the sums of a fit.
    void setFromSums(const LineSums &sums);
};

} // namespace Algos
