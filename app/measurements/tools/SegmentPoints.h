#pragma once

#include "CurveRange.h"
#include "Segment.h"

#include <QPointF>
#include <QVector>

// The data of a selected range: iterators into its curve with both indices clamped to the
// data, so a range that reaches past the last point ends with the data.
struct SegmentPoints
{
    CurveDataIterator begin;
    CurveDataIterator end;

    explicit SegmentPoints(const Segment &segment);
    bool isEmpty() const { return begin == end; }
    int size() const { return int(end - begin); }
    QVector<QPointF> points() const;
};
