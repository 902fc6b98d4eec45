/*
 * Fits a straight line z = c0 + c1·x by feeding each point into LineSums, then storing its slope
 * and intercept as coefficients [c0, c1]; value evaluates that line.
 */
#include "RMS.h"

#include <algorithm>
#include <limits>

namespace Algos {

RMS::RMS(const QVector<double> &coefficients)
    : CoeffFitter(coefficients)
{
}

RMS::RMS(const QPointF *begin, const QPointF *end)
{
    LineSums sums;
    for (const QPointF *p = begin; p < end; ++p)
        sums.add(p->x(), p->y());
    setFromSums(sums);
}

RMS::RMS(const QVector<double> &x, const QVector<double> &z)
{
    LineSums sums;
    // Points past the shorter vector are dropped: 5 x values and 3 z values give 3 points.
    const int n = std::min(x.size(), z.size());
    for (int i = 0; i < n; ++i)
        sums.add(x[i], z[i]);
    setFromSums(sums);
}

RMS::RMS(const TData &data)
    : RMS(data.size() >= 2 ? data[0] : QVector<double>(), data.size() >= 2 ? data[1] : QVector<double>())
{
}

double RMS::value(double x) const
{
    // A default-constructed fitter, or one given fewer than two coefficients, has no line.
    if (coefficients.size() < 2)
        return std::numeric_limits<double>::quiet_NaN();
    return coefficients[0] + coefficients[1] * x;
}

void RMS::setFromSums(const LineSums &sums)
{
    // The slope comes first because the intercept is derived from it.
    const double c1 = sums.slope();
    coefficients = {sums.intercept(c1), c1};
}

} // namespace Algos
