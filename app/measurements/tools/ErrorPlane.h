#pragma once

#include "ErrorMeasurement.h"

#include <functional>

// Mean distance of a range from the drawings placed on the plots, with the distances as
// a graph. Without a drawing the value is unknown and nothing is drawn.
class ErrorPlane : public ErrorMeasurement
{
    Q_OBJECT
public:
    // Distance of a plot point to the nearest drawing item; 1e50 or more when there is none.
    using DistanceToDrawing = std::function<double(double x, double y)>;

    ErrorPlane(Plot *plot, DistanceToDrawing distance);
    void recalculate() override;
    QString groupName() const override { return QStringLiteral("Отклонения от графика"); }
    void setHighlighted(bool on) override;

private:
    DistanceToDrawing mDistance;
};
