/*
 * Copies the keys and values of a curve range into two vectors and returns the result of the base
 * class's fit on them.
 */
#include "CurvePolynomialRegression.h"

bool CurvePolynomialRegression::fit(CurveDataIterator begin, CurveDataIterator end,
                                    const int &order, QVector<double> &coefficients)
{
    QVector<double> x, y;
    for (CurveDataIterator p = begin; p < end; ++p) {
        x.append(p->key);
        y.append(p->value);
    }
    return PolynomialRegression::fit(x, y, order, coefficients);
}
