#pragma once

#include "Device.h"
#include "SimulatedInstrument.h"

#include <QTest>

#include <memory>

// A device on a simulated contour instrument that never answers, so that every point of
// a recording is one the test emits itself; recordings start on the open port as the
// contour instrument's do. opened: the port is open.
struct QuietDevice
{
    QuietDevice()
        : sim(SimulatedInstrument::ContourInstrument)
    {
        sim.setIdentificationReply(QByteArray());
        sim.setIdleInterval(0);
        opened = sim.open();
        device = std::make_unique<Device>(sim.portLister());
        opened = opened && QTest::qWaitFor([&] { return device->isPortOpen(); }, 5000);
    }

    SimulatedInstrument sim;
    std::unique_ptr<Device> device;
    bool opened = false;
};
