/*
 * Stores the given name for name(); a Measurement without snap points.
 */
#include "ComparePlaneMeasurement.h"

ComparePlaneMeasurement::ComparePlaneMeasurement(int type, Plot *plot, QString name)
    : Measurement(type, plot, 0)
    , measurementName(std::move(name))
{
}
