/*
 * Small value helpers.
 */
#include "ValueHelpers.h"

namespace Algos {

void addToEach(QVector<double> &values, double c)
{
    for (double &v : values)
        v += c;
}

bool isPowerOfTwo(int n)
{
    // 8 & 7 is 0; 6 & 5 is 4.
    return n > 0 && (n & (n - 1)) == 0;
}

} // namespace Algos
