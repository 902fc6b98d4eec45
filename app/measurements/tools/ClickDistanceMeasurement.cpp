#include "ClickDistanceMeasurement.h"

ClickDistanceMeasurement::ClickDistanceMeasurement(int type, Plot *plot, const QString &name)
    : Measurement(type, plot, 0)
    , mName(name)
{
    mPlacesLabel = false;
}
