/*
 * Test set-up helpers: one builds a DevicePort on the simulated instrument's port list and waits
 * for it to open, the other restores the settings recordings depend on.
 */
#include "InstrumentTestSetup.h"

#include "Settings.h"
#include "Types.h"

#include <QSignalSpy>

namespace InstrumentTestSetup {

std::unique_ptr<DevicePort> openPortOn(SimulatedInstrument &sim)
{
    auto port = std::make_unique<DevicePort>(sim.portLister());
    QSignalSpy opened(port.get(), &DevicePort::portOpened);
    // The caller gets null, not a closed port, when portOpened has not fired within 3 s.
    if (!opened.wait(3000))
        return nullptr;
    return port;
}

void resetInstrumentSettings()
{
    Settings &s = Settings::instance();
    s.device_type = CONTOUR;
    s.measurement_mode = 0;
    s.needle_pressing = DOWN;
    s.power_pressing = 1;
    s.spinbox_filter_length_index = 1;
    s.trace_length = 1;
    s.current_speed = 0;
    s.test_sensor_mode = false;
}

} // namespace InstrumentTestSetup
