/*
 * Gathers the (key, value) points of one or more curve data ranges into one list and hands it to
 * the point-based Pratt fit; the one- and two-range functions only wrap their ranges into the list
 * form.
 */
#include "CurveCircleFit.h"

#include "CircleFit.h"

namespace Algos {

void fitCircleByPratt(const QVector<CurveDataIterator> &begins,
                      const QVector<CurveDataIterator> &ends, QPointF *centre, double *radius)
{
    // Unequal range lists leave centre and radius untouched.
    if (begins.size() != ends.size())
        return;
    // Points of all ranges go into one list, range by range, in data order.
    QVector<QPointF> points;
    for (int m = 0; m < begins.size(); ++m)
        // `<` rather than `!=`: a reversed range is empty instead of running off the data.
        for (CurveDataIterator p = begins[m]; p < ends[m]; ++p)
            points.append(QPointF(p->key, p->value));
    fitCircleByPratt(points, centre, radius);
}

void fitCircle(CurveDataIterator begin, CurveDataIterator end, QPointF *centre, double *radius)
{
    fitCircleByPratt(QVector<CurveDataIterator>{begin}, QVector<CurveDataIterator>{end}, centre,
                     radius);
}

void fitCircleToTwoRanges(CurveDataIterator begin1, CurveDataIterator end1,
                          CurveDataIterator begin2, CurveDataIterator end2, QPointF *centre,
                          double *radius)
{
    // Both ranges feed a single fit, so their points are fitted as one circle.
    fitCircleByPratt(QVector<CurveDataIterator>{begin1, begin2},
                     QVector<CurveDataIterator>{end1, end2}, centre, radius);
}

} // namespace Algos
