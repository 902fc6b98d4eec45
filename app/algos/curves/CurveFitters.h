#pragma once

#include "CurveRange.h"
#include "Line.h"
#include "RMS.h"

#include <QPair>
#include <QPointF>

namespace Algos {

// Orthogonal (total least squares) line through the points (key, value) of
// [begin1, end1) and, when both pointers are set and differ, of [begin2, end2).
// Result: the centroid and the unit direction (its sign is arbitrary). The direction is
// (0, 0) when there is no point or all points coincide; no point gives centroid (0, 0).
QPair<QPointF, QPointF> orthogonalRegression(CurveDataIterator begin1, CurveDataIterator end1,
                                             CurveDataIterator begin2 = nullptr,
                                             CurveDataIterator end2 = nullptr);

// Unit direction of the larger principal axis of the centred scatter sums
// (Σdx², Σdy², Σdx·dy); (0, 0) when there is none.
QPointF principalDirection(double sxx, double syy, double sxy);

// The orthogonal regression as a Line: centroid and unit direction in single precision.
Line fitLine(CurveDataIterator begin1, CurveDataIterator end1, CurveDataIterator begin2 = nullptr,
             CurveDataIterator end2 = nullptr);

} // namespace Algos
