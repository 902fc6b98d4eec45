#pragma once

#include "ErrorMeasurement.h"

// The first or second derivative of a range, smoothed, as a graph; the value is its spread.
class DerivationMeasurement : public ErrorMeasurement
{
    Q_OBJECT
public:
    DerivationMeasurement(Plot *plot, unsigned degree);
    void recalculate() override;
    QString groupName() const override { return QStringLiteral("Производная "); }
    void setHighlighted(bool on) override;

private:
    unsigned mDegree;
};
