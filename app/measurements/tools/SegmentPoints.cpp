#include "SegmentPoints.h"

#include <algorithm>

SegmentPoints::SegmentPoints(const Segment &segment)
{
    if (!segment.curve) {
        // Two equal iterators of an empty container make an empty range.
        static const QCPCurveDataContainer empty;
        begin = end = empty.constBegin();
        return;
    }
    const auto data = segment.curve->data();
    const quint64 n = quint64(data->size());
    const quint64 b = std::min(segment.begin, n);
    const quint64 e = std::max(b, std::min(segment.end, n));
    begin = data->constBegin() + int(b);
    end = data->constBegin() + int(e);
}

QVector<QPointF> SegmentPoints::points() const
{
    QVector<QPointF> result;
    result.reserve(size());
    for (auto it = begin; it != end; ++it)
        result.append(QPointF(it->key, it->value));
    return result;
}
