/*
 * Registers the contour tools in a factory. Each code gets a creator that builds its tool from the
 * tool arguments, and three codes also get line creators that build the line from coefficients.
 * Every creator returns a new tool that the factory's caller then owns.
 */
#include "ContourToolRows.h"

#include "AngleMeasurement.h"
#include "AgTextPlacement.h"
#include "ConstructionElements.h"
#include "DistanceMeasurement.h"
#include "ExtremePointMeasurement.h"
#include "LayFlatMeasurement.h"
#include "MeasurementFactory.h"

// add inserts by code, so calling this twice on one factory replaces each row with an equal one.
void addContourToolRows(MeasurementFactory &f)
{
    using E = E_MEASUREMENTS;
    // These rows read only the plot from the arguments; the window, parameter and traces are
    // ignored.
    f.add(E::VERTICAL_DISTANCE, [](const ToolArguments &a) { return new VerticalDistanceMeasurement(a.plot); });
    f.add(E::HORIZONTAL_DISTANCE, [](const ToolArguments &a) { return new HorizontalDistanceMeasurement(a.plot); });
    f.add(E::MAX_MIN_DISTANCE, [](const ToolArguments &a) { return new MaxMinDistanceMeasurement(a.plot); });
    f.add(E::DIRECT_DISTANCE, [](const ToolArguments &a) { return new DirectDistanceMeasurement(a.plot); });
    f.add(E::MEAN_HEIGHT, [](const ToolArguments &a) { return new MeanHeightMeasurement(a.plot); });
    f.add(E::VERTICAL_ANGLE, [](const ToolArguments &a) { return new VerticalAngleMeasurement(a.plot); });
    f.add(E::HORIZONTAL_ANGLE, [](const ToolArguments &a) { return new HorizontalAngleMeasurement(a.plot); });
    f.add(E::REGULAR_ANGLE, [](const ToolArguments &a) { return new RegularAngleMeasurement(a.plot); });
    f.add(E::FIND_MAX_POINT, [](const ToolArguments &a) { return new FindMaxPoint(a.plot); });
    f.add(E::FIND_MIN_POINT, [](const ToolArguments &a) { return new FindMinPoint(a.plot); });
    // The only row in this file that also passes the window.
    f.add(E::TEXT_PLACEMENT, [](const ToolArguments &a) { return new AgTextPlacement(a.window, a.plot); });
    f.add(E::LAY_FLAT_BY_ONE, [](const ToolArguments &a) { return new LayFlatByOneMeasurement(a.plot); });
    f.add(E::LAY_FLAT_BY_TWO, [](const ToolArguments &a) { return new LayFlatByTwoMeasurement(a.plot); });
    f.add(E::CLICK_HORIZONTAL_LINE, [](const ToolArguments &a) { return new ClickHorizontalLine(a.plot); });
    f.add(E::CLICK_VERTICAL_LINE, [](const ToolArguments &a) { return new ClickVerticalLine(a.plot); });
    f.add(E::CLICK_DOUBLE_LINE, [](const ToolArguments &a) { return new ClickDoubleLine(a.plot); });
    f.add(E::CLICK_POINT, [](const ToolArguments &a) { return new ClickPoint(a.plot); });
    f.add(E::MIDDLE_POINT, [](const ToolArguments &a) { return new MiddlePoint(a.plot); });
    f.add(E::CLICK_PERPENDICULAR_LINE, [](const ToolArguments &a) { return new ClickPerpendicularLine(a.plot); });
    // Line creators live in a table of their own, so a code keeps both its press-built and its
    // coefficient-built creator without one replacing the other.
    f.addLine(E::CLICK_HORIZONTAL_LINE, [](Plot *p, const QVector<double> &c) { return new ClickHorizontalLine(p, c); });
    f.addLine(E::CLICK_VERTICAL_LINE, [](Plot *p, const QVector<double> &c) { return new ClickVerticalLine(p, c); });
    f.addLine(E::CLICK_DOUBLE_LINE, [](Plot *p, const QVector<double> &c) { return new ClickDoubleLine(p, c); });
}
