#pragma once

#include <QPointF>
#include <QVector>

namespace Algos {

// Algebraic circle fit (Pratt's characteristic polynomial, solved by Newton's iteration)
// through the given points. Writes centre and radius when there is at least one point and
// leaves them untouched otherwise, so callers initialise them. Collinear or coincident
// points give an infinite, NaN or very large circle.
void fitCircleByPratt(const QVector<QPointF> &points, QPointF *centre, double *radius);

} // namespace Algos
