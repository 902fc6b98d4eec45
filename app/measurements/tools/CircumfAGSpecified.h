#pragma once

#include "CurvatureMeasurement.h"

// A construction circle of a radius the user gives (display unit), set into one selected
// range as an inscribed circle: it rests on the points from the side where most of them
// lie, every point outside it.
class CircumfAGSpecified : public CurvatureMeasurement
{
    Q_OBJECT
public:
    CircumfAGSpecified(Plot *plot, double radius);
    void recalculate() override;
    // Converts the given radius to a new display unit before taking its suffix.
    void settingsChanged() override;
};
