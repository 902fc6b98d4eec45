#pragma once

#include "Device.h"
#include "SimulatedInstrument.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

// A device on a simulated contour instrument that names itself and then says nothing, so
// that every point of a recording is one the test emits itself; recordings start on the
// open port as the contour instrument's do. It does name itself: a port whose instrument
// stays silent is given up after a while. opened: the port is open and identified.
struct QuietDevice
{
    QuietDevice()
        : sim(SimulatedInstrument::ContourInstrument)
    {
        // Padded to the 20 bytes identification decides on; no set-up reply, no idle reports.
        QByteArray reply = SimulatedInstrument::identificationReply(SimulatedInstrument::ContourInstrument);
        reply.append(qMax(0, 20 - reply.size()), ' ');
        sim.setIdentificationReply(reply);
        sim.setReply("CO", QByteArray());
        sim.setIdleInterval(0);
        opened = sim.open();
        device = std::make_unique<Device>(sim.portLister());
        QSignalSpy identified(device.get(), &Device::newDeviceType);
        opened = opened && (!identified.isEmpty() || identified.wait(5000)) && device->isPortOpen();
    }

    SimulatedInstrument sim;
    std::unique_ptr<Device> device;
    bool opened = false;
};
