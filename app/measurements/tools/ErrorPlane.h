#pragma once

#include "ErrorMeasurement.h"

// Mean distance of a range from the drawings placed on its plot, with the distances as a
// graph. Without a drawing the value is unknown and nothing is drawn.
class ErrorPlane : public ErrorMeasurement
{
    Q_OBJECT
public:
    explicit ErrorPlane(Plot *plot);
    void recalculate() override;
    QString groupName() const override { return QStringLiteral("Отклонения от графика"); }
    void setHighlighted(bool on) override;
};
