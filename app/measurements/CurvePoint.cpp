/*
 * Reads one picked curve sample by its position in the curve's data, checking curve, emptiness and
 * range first.
 */
#include "CurvePoint.h"

QPointF CurvePoint::toPointF() const
{
    if (!curve)
        return QPointF(0, 0);
    const auto data = curve->data();
    if (data->isEmpty() || index < 0 || index >= data->size())
        return QPointF(0, 0);
    const auto it = data->constBegin() + index;
    return QPointF(it->key, it->value);
}
