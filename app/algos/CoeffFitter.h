#pragma once

#include <QVector>

namespace Algos {

// A fitted curve: its coefficients and its value at x. Subclasses are small value classes,
// built on the caller's stack and copied freely.
class CoeffFitter
{
public:
    CoeffFitter() = default;
    explicit CoeffFitter(const QVector<double> &coefficients);
    virtual ~CoeffFitter() = default;

    virtual double value(double x) const = 0;

    // i must be a valid index; there is no range test.
    double coeff(int i) const { return coefficients[i]; }
    void setCoeff(int i, double v) { coefficients[i] = v; }
    // True once there are coefficients (after a fit or when given).
    bool isValid() const { return !coefficients.isEmpty(); }

    QVector<double> coefficients;
};

} // namespace Algos
