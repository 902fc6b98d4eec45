#pragma once

#include "CurveRange.h"
#include "PolynomialRegression.h"

// PolynomialRegression that also fits plot curve ranges.
class CurvePolynomialRegression : public PolynomialRegression
{
public:
    using PolynomialRegression::fit;
    // Fits the points (key, value) of [begin, end); results as for the other forms.
    bool fit(CurveDataIterator begin, CurveDataIterator end, const int &order,
             QVector<double> &coefficients);
};
