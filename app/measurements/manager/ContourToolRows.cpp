#include "ContourToolRows.h"

#include "AngleMeasurement.h"
#include "DistanceMeasurement.h"
#include "MeasurementFactory.h"

void addContourToolRows(MeasurementFactory &f)
{
    using E = E_MEASUREMENTS;
    f.add(E::VERTICAL_DISTANCE, [](const ToolArguments &a) { return new VerticalDistanceMeasurement(a.plot); });
    f.add(E::HORIZONTAL_DISTANCE, [](const ToolArguments &a) { return new HorizontalDistanceMeasurement(a.plot); });
    f.add(E::MAX_MIN_DISTANCE, [](const ToolArguments &a) { return new MaxMinDistanceMeasurement(a.plot); });
    f.add(E::DIRECT_DISTANCE, [](const ToolArguments &a) { return new DirectDistanceMeasurement(a.plot); });
    f.add(E::MEAN_HEIGHT, [](const ToolArguments &a) { return new MeanHeightMeasurement(a.plot); });
    f.add(E::VERTICAL_ANGLE, [](const ToolArguments &a) { return new VerticalAngleMeasurement(a.plot); });
    f.add(E::HORIZONTAL_ANGLE, [](const ToolArguments &a) { return new HorizontalAngleMeasurement(a.plot); });
    f.add(E::REGULAR_ANGLE, [](const ToolArguments &a) { return new RegularAngleMeasurement(a.plot); });
}
