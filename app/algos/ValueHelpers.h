#pragma once

#include <QVector>

namespace Algos {

// Adds c to every element, in place.
void addToEach(QVector<double> &values, double c);

// n > 0 and a power of two.
bool isPowerOfTwo(int n);

} // namespace Algos
