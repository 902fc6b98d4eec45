#pragma once

#include "RadiusDisplacementErrorMeasurement.h"

// Roundness of one range about its fitted circle, the deviations drawn around the circle:
// the largest deviation on the circle, the smallest one box height outside it.
class RDEMWithPolarGraph : public RadiusDisplacementErrorMeasurement
{
    Q_OBJECT
public:
    explicit RDEMWithPolarGraph(Plot *plot);
    void recalculate() override;
    QString groupName() const override
    {
        return QStringLiteral("Отклонения от окружности с полярной осью");
    }

protected:
    void drawDeviations(const QVector<double> &xs, const QVector<double> &deviations,
                        double height) override;

private:
    // Graph points along the rays from the centre through the range's points.
    void buildPolarGraph(const QVector<double> &deviations, const QPointF &centre, double radius,
                         double height);
    // Axis lines from the span's ends outwards along their rays, as long as the box.
    void setRadialAxisLines(const QPointF &centre);
};
