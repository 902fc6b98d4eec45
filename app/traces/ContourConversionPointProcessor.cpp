#include "ContourConversionPointProcessor.h"

#include "Settings.h"

#include <cmath>

// Works on the calibration values read from the settings at each call, not on the values stored in
// the trace.
void ContourConversionPointProcessor::process(QVector<double> &point)
{
    // Points with fewer than three values pass through unchanged.
    if (point.size() < 3)
        return; // not a contour reading
    const Settings &settings = Settings::instance();
    const double xRatio = settings.x_axis_compression_ratio;
    const double yRatio = settings.y_axis_compression_ratio;
    const double displacement = settings.displacement_coefficient;
    const double rack = settings.rack_prpendicular * 0.017453292519943295;

    // Example with both ratios 1, displacement 0 and a rack value of 0: {100, 50, 2000} becomes
    // {100, 52, 2000}.
    point[1] = point[1] * yRatio;
    point[0] = point[0] * xRatio;
    point[0] = point[0] - point[2] * displacement;
    point[1] = point[1] + point[2] / 1000;
    // The x correction uses the height after the probe term has been added, so these last two
    // lines must stay in this order.
    point[0] = point[0] - std::sin(rack) * point[1];
    point[1] = std::cos(rack) * point[1];
}

IDataSinglePointProcessor *ContourConversionPointProcessor::clone() const
{
    return new ContourConversionPointProcessor;
}
