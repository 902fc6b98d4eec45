/*
 * Measures roundness over exactly n selected ranges. It fits one Pratt circle to the points of all
 * the ranges together, then hands the base's showRoundness the deviations of every range and of
 * the span that joins them, measured in the first curve's data. Until n ranges, each with a curve,
 * exist, recalculate only shows a status prompt. It stops without drawing when any range is empty.
 */
#include "RadiusDisplacementErrorMeasurementByTwoSegment.h"

#include "CurveCircleFit.h"
#include "MeasurementType.h"
#include "SegmentPoints.h"
#include "ValueMeasurement.h"

RadiusDisplacementErrorMeasurementByTwoSegment::RadiusDisplacementErrorMeasurementByTwoSegment(
    Plot *plot, int n)
    : RadiusDisplacementErrorMeasurementByTwoSegment(plot, n, false)
{
}

RadiusDisplacementErrorMeasurementByTwoSegment::RadiusDisplacementErrorMeasurementByTwoSegment(
    Plot *plot, int n, bool filtered)
    : RadiusDisplacementErrorMeasurement(int(E_MEASUREMENTS::RDE), plot,
                                         QStringLiteral("Отклонение от окружности"), n)
    , mCount(n)
    , mFiltered(filtered)
{
    ValueMeasurement::logInfo(QStringLiteral("RadiusDisplacementErrorMeasurementByTwoSegment start"));
}

void RadiusDisplacementErrorMeasurementByTwoSegment::recalculate()
{
    // Fewer ranges than the count given at construction, or a range without a curve, leaves the
    // previous drawing untouched.
    if (!allSegmentsHaveCurve() || segmentCount() != mCount) {
        emit statusText(QStringLiteral("Продолжите выделения"));
        return;
    }
    QVector<CurveDataIterator> begins, ends;
    QVector<quint64> beginIndices, endIndices;
    for (const Segment &s : segments()) {
        const SegmentPoints range(s);
        if (range.isEmpty())
            return;
        begins << range.begin;
        ends << range.end;
        beginIndices << s.begin;
        endIndices << s.end;
    }
    // Starting from NaN means that a fit which sets nothing gives a non-finite circle, and
    // showRoundness rejects it.
    QPointF centre(qQNaN(), qQNaN());
    double radius = qQNaN();
    Algos::fitCircleByPratt(begins, ends, &centre, &radius);
    if (!prepareGraphBox())
        return;
    // The index ranges are read from firstCurve(), so every range is taken as indices into that
    // curve.
    showRoundness(centre, radius,
                  multiRangeCircleDeviations(firstCurve(), beginIndices, endIndices, centre, radius),
                  mFiltered);
}
