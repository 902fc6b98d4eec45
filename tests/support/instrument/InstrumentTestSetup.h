#pragma once

#include "DevicePort.h"
#include "SimulatedInstrument.h"

#include <memory>

// Common set-up of the tests that drive the serial link.
namespace InstrumentTestSetup {

// A DevicePort that finds the simulated instrument; null when it did not open within 3 s.
std::unique_ptr<DevicePort> openPortOn(SimulatedInstrument &sim);

// Puts the instrument settings a recording depends on back to known values: a contour
// instrument in mode 0, pressing down with force 1, the first filter and speed, no test mode.
void resetInstrumentSettings();

} // namespace InstrumentTestSetup
