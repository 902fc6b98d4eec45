#pragma once

#include <qcustomplot.h>

#include <QPointF>
#include <QPointer>

// One picked data point of a curve; the curve is guarded, so a deleted curve reads as none.
struct CurvePoint
{
    qint64 index = -1;
    QPointer<QCPCurve> curve;

    // (key, value) of the point; (0, 0) for a deleted or empty curve or an index outside it.
    QPointF toPointF() const;
};
