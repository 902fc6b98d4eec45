#include "RDEMeasurement.h"

#include "CurveCircleFit.h"
#include "MeasurementType.h"
#include "SegmentPoints.h"
#include "ValueMeasurement.h"

RDEMeasurement::RDEMeasurement(Plot *plot, bool filtered)
    : RadiusDisplacementErrorMeasurement(int(E_MEASUREMENTS::RDE), plot,
                                         QStringLiteral("Отклонение от окружности"), 1)
    , mFiltered(filtered)
{
    ValueMeasurement::logInfo(filtered ? QStringLiteral("RadiusDisplacementFilterErrorMeasurement start")
                                       : QStringLiteral("RadiusDisplacementErrorMeasurement start"));
}

QString RDEMeasurement::groupName() const
{
    return mFiltered ? QStringLiteral("Отклонения от радиуса с фильтрацией")
                     : QStringLiteral("Отклонения");
}

void RDEMeasurement::recalculate()
{
    if (!prepareGraphBox())
        return;
    const SegmentPoints range(segments().first());
    QPointF centre(qQNaN(), qQNaN());
    double radius = qQNaN();
    Algos::fitCircle(range.begin, range.end, &centre, &radius);
    showRoundness(centre, radius, circleDeviations(firstCurve(), mSpanBegin, mSpanEnd, centre, radius),
                  mFiltered);
}
