/*
 * Fits least-squares polynomials by forming the normal equations from power sums of x, reducing
 * them by Gaussian elimination and back substitution, and accepting only finite coefficients. Both
 * public fit methods end in solve; the point-range overload first copies the points into x and y.
 */
#include "PolynomialRegression.h"

#include <cmath>
#include <stdexcept>

namespace {

// True when x holds at least count different values; stops as soon as it has found them.
bool hasDistinctValues(const QVector<double> &x, int count)
{
    // A linear search over the values kept so far, so the cost grows with x.size() times count.
    QVector<double> seen;
    for (double v : x) {
        if (seen.size() >= count)
            break;
        if (!seen.contains(v))
            seen.append(v);
    }
    return seen.size() >= count;
}

bool solve(const QVector<double> &x, const QVector<double> &y, int order,
           QVector<double> &coefficients)
{
    // Too few distinct x make the normal equations singular: there is no unique polynomial.
    if (order < 0 || order >= x.size() || !hasDistinctValues(x, order + 1))
        return false;

    const int n = order;
    // powerSums[i] is the sum of x to the power i for i up to 2·order, so b[i][j] is the sum of x
    // to the power i + j; for order 1 and x = {0, 1, 2} the sums are 3, 3 and 5.
    QVector<double> powerSums(2 * n + 1, 0.0);
    for (double xi : x)
        for (int i = 0; i <= 2 * n; ++i)
            powerSums[i] += std::pow(xi, i);

    // Rows of the normal equations; the last column is the right-hand side.
    QVector<QVector<double>> b(n + 1, QVector<double>(n + 2, 0.0));
    for (int i = 0; i <= n; ++i)
        for (int j = 0; j <= n; ++j)
            b[i][j] = powerSums[i + j];
    // Each right-hand side is the sum of x to the power i times y.
    for (int k = 0; k < x.size(); ++k)
        for (int i = 0; i <= n; ++i)
            b[i][n + 1] += std::pow(x[k], i) * y[k];

    // Before elimination, row i is swapped with any later row that holds a greater entry in column
    // i.
    for (int i = 0; i <= n; ++i)
        for (int k = i + 1; k <= n; ++k)
            if (b[k][i] > b[i][i])
                std::swap(b[i], b[k]);

    for (int i = 0; i < n; ++i)
        for (int k = i + 1; k <= n; ++k) {
            const double t = b[k][i] / b[i][i];
            for (int j = 0; j <= n + 1; ++j)
                b[k][j] -= t * b[i][j];
        }

    QVector<double> a(n + 1, 0.0);
    // Solved from the last unknown upwards: a[j] for j < i is still 0 and b[i][j] below the
    // diagonal has been eliminated, so subtracting over all j ≠ i removes only the terms already
    // solved.
    for (int i = n; i >= 0; --i) {
        a[i] = b[i][n + 1];
        for (int j = 0; j <= n; ++j)
            if (j != i)
                a[i] -= b[i][j] * a[j];
        a[i] /= b[i][i];
    }

    // A zero pivot shows up here as an infinity or NaN; coefficients is written only after every
    // value passes this check.
    for (double v : a)
        if (!std::isfinite(v))
            return false;
    coefficients = a;
    return true;
}

} // namespace

bool PolynomialRegression::fit(const QVector<double> &x, const QVector<double> &y,
                               const int &order, QVector<double> &coefficients)
{
    if (y.size() != x.size())
        throw std::runtime_error("The size of x & y arrays are different");
    if (x.isEmpty())
        return false;
    return solve(x, y, order, coefficients);
}

bool PolynomialRegression::fit(const QPointF *begin, const QPointF *end, const int &order,
                               QVector<double> &coefficients)
{
    QVector<double> x, y;
    for (const QPointF *p = begin; p < end; ++p) {
        x.append(p->x());
        y.append(p->y());
    }
    return fit(x, y, order, coefficients);
}

