/*
 * Builds a fitter from given coefficients; isValid reflects whether they are empty.
 */
#include "CoeffFitter.h"

namespace Algos {

CoeffFitter::CoeffFitter(const QVector<double> &coefficients)
    : coefficients(coefficients)
{
}

} // namespace Algos
