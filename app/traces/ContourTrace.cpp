/*
 * Builds the contour trace type on top of the base trace with three columns. Construction copies
 * the probe and calibration values from the settings into the trace, installs the point
 * conversion, and then sets the type before building the post-processor chain. The stored values
 * decide which contour-specific processors are appended and what they are given. The same values
 * are written into the trace file header, and the copy constructor carries them over next to the
 * base class copy.
 */
#include "ContourTrace.h"

#include "Console.h"
#include "ContourConversionPointProcessor.h"
#include "GaussFilterProcessor.h"
#include "NeedlePressingUpErrorEliminationProcessor.h"
#include "RadiusTipEliminationProcessor.h"
#include "Settings.h"
#include "TraceFileFormat.h"

#include <cfloat>

namespace {

QString number(double value)
{
    // Header values read back exactly, like the rows.
    return TraceFileFormat::number(value);
}

} // namespace

// Three columns match the three values a contour point carries.
ContourTrace::ContourTrace(int type)
    : AbstractTrace(3)
{
    const Settings &s = Settings::instance();
    tool_head_radius_down = s.tool_head_radius_down;
    tool_head_radius_up = s.tool_head_radius_up;
    double_sided_probe_high = s.double_sided_probe_high;
    rack_perpendicular = s.rack_prpendicular;
    roughness_ratio = s.roughness_ratio;
    needle_bias = s.needle_bias;
    x_axis_compression_ratio = s.x_axis_compression_ratio;
    y_axis_compression_ratio = s.y_axis_compression_ratio;
    displacement_coefficient = s.displacement_coefficient;
    measurement_mode = s.measurement_mode;
    needle_pressing = s.needle_pressing;
    // Only the constructor adds the conversion processor; the copy constructor gets its chain by
    // cloning the source's.
    addConversionProcessor(new ContourConversionPointProcessor);
    // The type must be set before initPostProcessors, which reads it when choosing its processors.
    setType(type);
    initPostProcessors();
}

ContourTrace::ContourTrace(const ContourTrace &other)
    : AbstractTrace(other)
{
    copyProbeParameters(other);
}

AbstractTrace *ContourTrace::clone() const
{
    return new ContourTrace(*this);
}

// Takes over six of the probe fields; the chain already built is not rebuilt here.
void ContourTrace::setConsole(const Console &console)
{
    tool_head_radius_down = console.tool_head_radius_down;
    tool_head_radius_up = console.tool_head_radius_up;
    double_sided_probe_high = console.double_sided_probe_high;
    needle_bias = console.needle_bias;
    roughness_ratio = console.roughness_ratio;
    displacement_coefficient = console.displacement_coefficient;
}

QString ContourTrace::specificHeader() const
{
    // Every value other than UP is written as "d"; the closing newline lets the base header's next
    // line follow directly.
    return QStringLiteral("needle_pressing:") + (needle_pressing == UP ? QStringLiteral("u") : QStringLiteral("d"))
         + QStringLiteral("\ntool_head_radius_down:") + number(tool_head_radius_down)
         + QStringLiteral("\ntool_head_radius_up:") + number(tool_head_radius_up)
         + QStringLiteral("\ndouble_sided_probe_high:") + number(double_sided_probe_high)
         + QStringLiteral("\nneedle_bias:") + number(needle_bias)
         + QStringLiteral("\nrack_perpendicular:") + number(rack_perpendicular)
         + QStringLiteral("\nx_axis_compression_ratio:") + number(x_axis_compression_ratio)
         + QStringLiteral("\ny_axis_compression_ratio:") + number(y_axis_compression_ratio)
         + QStringLiteral("\ndisplacement_coefficient:") + number(displacement_coefficient)
         + QStringLiteral("\nroughness_ratio:") + number(roughness_ratio)
         + QStringLiteral("\nmeasurement_mode:") + QString::number(measurement_mode)
         + QLatin1Char('\n');
}

double ContourTrace::activeTipRadius() const
{
    // Every value other than DOWN picks the upward radius.
    return needle_pressing == DOWN ? tool_head_radius_down : tool_head_radius_up;
}

void ContourTrace::addSpecificPostProcessors()
{
    const Settings &s = Settings::instance();
    const double r = activeTipRadius();
    // Both settings switch their step on when true, whatever their names say.
    if (s.is_disabled_gauss_filter && measurement_mode == 0)
        addPostProcessor(new GaussFilterProcessor(DBL_MAX, r > 20 ? 20 : r));
    if (s.is_disabled_radius_elimination)
        addPostProcessor(new RadiusTipEliminationProcessor(r, needle_pressing));
    // Only upward pressing gets this correction, built from the trace's stored needle bias and
    // probe height.
    if (needle_pressing == UP)
        addPostProcessor(new NeedlePressingUpErrorEliminationProcessor(needle_bias, double_sided_probe_high));
}

void ContourTrace::copyProbeParameters(const ContourTrace &other)
{
    tool_head_radius_down = other.tool_head_radius_down;
    tool_head_radius_up = other.tool_head_radius_up;
    double_sided_probe_high = other.double_sided_probe_high;
    rack_perpendicular = other.rack_perpendicular;
    roughness_ratio = other.roughness_ratio;
    needle_bias = other.needle_bias;
    x_axis_compression_ratio = other.x_axis_compression_ratio;
    y_axis_compression_ratio = other.y_axis_compression_ratio;
    displacement_coefficient = other.displacement_coefficient;
    measurement_mode = other.measurement_mode;
    needle_pressing = other.needle_pressing;
}
