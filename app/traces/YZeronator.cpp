/*
 * Shifts every height in column 1 by the same amount so the lowest becomes 0, but only for tables
 * that Algos::isValidProfile accepts; clone returns a fresh instance.
 */
#include "YZeronator.h"

#include "ProfileTransforms.h"

#include <algorithm>

YZeronator::YZeronator()
    : IDataPostProcessor(QStringLiteral("YZeronator"))
{
}

void YZeronator::process(TData &data)
{
    if (!Algos::isValidProfile(data))
        return;
    QVector<double> &z = data[1];
    // Example: heights {3, -2, 5} become {5, 0, 7}.
    const double lowest = *std::min_element(z.cbegin(), z.cend());
    for (double &value : z)
        value -= lowest;
}

IDataPostProcessor *YZeronator::clone() const
{
    return new YZeronator;
}
