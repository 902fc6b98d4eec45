#pragma once

#include <QList>
#include <QPointF>

#include <cmath>

// True when both lists hold the same points in the same order, each within `tolerance`.
inline bool samePoints(const QList<QPointF> &actual, const QList<QPointF> &expected, double tolerance = 1e-9)
{
    if (actual.size() != expected.size())
        return false;
    for (int i = 0; i < actual.size(); ++i) {
        if (std::hypot(actual[i].x() - expected[i].x(), actual[i].y() - expected[i].y()) > tolerance)
            return false;
    }
    return true;
}
