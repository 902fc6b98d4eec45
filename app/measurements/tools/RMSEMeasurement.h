#pragma once

#include "ErrorMeasurement.h"

// Straightness: vertical deviations of a range from its least-squares line.
class RMSEMeasurement : public ErrorMeasurement
{
    Q_OBJECT
public:
    explicit RMSEMeasurement(Plot *plot);
    void recalculate() override;
    QString groupName() const override { return QStringLiteral("Отклонения от окружности"); }
};

// {xs, value − fit(x)} of the points [begin, end) of a curve about their least-squares line.
TData lineDeviations(const QCPCurve *curve, quint64 begin, quint64 end);
