#include "CurvatureMeasurement.h"

CurvatureMeasurement::CurvatureMeasurement(int type, Plot *plot, int reperPointCount)
    : Measurement(type, plot, reperPointCount)
{
}
