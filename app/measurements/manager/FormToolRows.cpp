/*
 * Registers the form tools in a factory. Most read only the plot, while some also take the
 * parameter as a number, as a whole count or as raw text, or take the traces.
 */
#include "FormToolRows.h"

#include "ArcsRadiusMeasurement.h"
#include "AverageDiameter.h"
#include "CircumfAGMeasurement.h"
#include "CircumfAGSpecified.h"
#include "DerivationMeasurement.h"
#include "ErrorPlane.h"
#include "MeasurementFactory.h"
#include "ProfileParameterMeasurement.h"
#include "RAMeasurement.h"
#include "RDEMSpecified.h"
#include "RDEMWithPolarGraph.h"
#include "RDEMeasurement.h"
#include "RadiusDisplacementErrorMeasurementByTwoSegment.h"
#include "RMSEMeasurement.h"
#include "RZMeasurement.h"
#include "RegularRadiusMeasurement.h"

void addFormToolRows(MeasurementFactory &f)
{
    using E = E_MEASUREMENTS;
    f.add(E::REGULAR_RADIUS, [](const ToolArguments &a) { return new RegularRadiusMeasurement(a.plot); });
    f.add(E::ARCS_RADIUS, [](const ToolArguments &a) { return new ArcsRadiusMeasurement(a.plot); });
    f.add(E::CIRCUMF_AG, [](const ToolArguments &a) { return new CircumfAGMeasurement(a.plot); });
    // number() parses the text: a parameter of "12.345" gives 12.345, and an empty one gives 0.
    f.add(E::CIRCUMF_AG_SPECIFIED, [](const ToolArguments &a) { return new CircumfAGSpecified(a.plot, a.number()); });
    f.add(E::RMSE, [](const ToolArguments &a) { return new RMSEMeasurement(a.plot); });
    // Both derivation codes build one class, told apart only by the order argument, 1 or 2.
    f.add(E::DERIVATION_1, [](const ToolArguments &a) { return new DerivationMeasurement(a.plot, 1); });
    f.add(E::DERIVATION_2, [](const ToolArguments &a) { return new DerivationMeasurement(a.plot, 2); });
    f.add(E::RDE, [](const ToolArguments &a) { return new RDEMeasurement(a.plot); });
    f.add(E::RDE_SPECIFIED, [](const ToolArguments &a) { return new RDEMSpecified(a.plot, a.number()); });
    f.add(E::RDE_FILTER, [](const ToolArguments &a) {
        return new RadiusDisplacementFilterErrorMeasurement(a.plot);
    });
    f.add(E::RDE_BY_TWO_SEGMENT, [](const ToolArguments &a) {
        // count() needs an integer text: "3" gives 3, but "3.5" gives 0 because the integer
        // conversion fails.
        return new RadiusDisplacementErrorMeasurementByTwoSegment(a.plot, a.count());
    });
    f.add(E::RDE_FILTER_BY_TWO_SEGMENT, [](const ToolArguments &a) {
        return new RDEMFilterByTwoSegment(a.plot, a.count());
    });
    f.add(E::RDE_WITH_POLAR_GRAPH, [](const ToolArguments &a) { return new RDEMWithPolarGraph(a.plot); });
    f.add(E::ERROR_PLANE, [](const ToolArguments &a) { return new ErrorPlane(a.plot); });
    // These tools get the trace list held in the arguments when they are created.
    f.add(E::RA, [](const ToolArguments &a) { return new RAMeasurement(a.plot, a.traces); });
    f.add(E::RZ, [](const ToolArguments &a) { return new RZMeasurement(a.plot, a.traces); });
    // The parameter text is passed on unparsed.
    f.add(E::PROFILE_PARAMETER, [](const ToolArguments &a) { return new ProfileParameterMeasurement(a.plot, a.parameter); });
    f.add(E::AVERAGE_DIAMETER, [](const ToolArguments &a) { return new AverageDiameter(a.plot); });
}
