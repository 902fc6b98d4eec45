#pragma once

#include <QPointF>
#include <QVector>

// Least-squares polynomial y = a0 + a1·x + … + an·xⁿ through a set of points, by the normal
// equations. Holds no state between fits.
class PolynomialRegression
{
public:
    PolynomialRegression() = default;
    virtual ~PolynomialRegression() = default;

    // Fits a polynomial of the given order to (x[i], y[i]); on success coefficients holds
    // order + 1 values, a0 first. Throws std::runtime_error when x and y differ in size.
    // Returns false, leaving coefficients untouched, when there are fewer distinct x than
    // order + 1 (no unique polynomial), when the order is negative or when the solution is
    // not finite.
    bool fit(const QVector<double> &x, const QVector<double> &y, const int &order,
             QVector<double> &coefficients);
    // The same over the points [begin, end).
    bool fit(const QPointF *begin, const QPointF *end, const int &order,
             QVector<double> &coefficients);
};
