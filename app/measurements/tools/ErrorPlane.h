#pragma once

#include "DrawingGeometry.h"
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

private:
    // What the last graph was made of and its distances: as the base line follows the
    // mouse, the same graph is asked for again.
    DrawingGeometry mDrawing;
    TData mPoints;
    QVector<double> mDistances;
    double mMean = 0;
};
