#pragma once

#include "CurveRange.h"

#include <QPointF>
#include <QVector>

namespace Algos {

// Circle fit (Algos::fitCircleByPratt over points) through the points (key, value) of every
// range [begins[m], ends[m]). The two lists pair up by index; lists of different lengths fit
// nothing. Centre and radius are written only when there is at least one point.
void fitCircleByPratt(const QVector<CurveDataIterator> &begins,
                      const QVector<CurveDataIterator> &ends, QPointF *centre, double *radius);
// The fit over one range.
void fitCircle(CurveDataIterator begin, CurveDataIterator end, QPointF *centre, double *radius);
// The fit over the points of both ranges together.
void fitCircleToTwoRanges(CurveDataIterator begin1, CurveDataIterator end1,
                          CurveDataIterator begin2, CurveDataIterator end2, QPointF *centre,
                          double *radius);

} // namespace Algos
