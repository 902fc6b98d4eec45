/*
 * Passes the instrument's events on to the rest of the application and its requests back to the
 * instrument. setDevice links each relayed Device signal to the signal of the same name here, so
 * listeners connect only to this object. The three operations go to the Device named in the last
 * setDevice call, and do nothing while there is none.
 */
#include "DeviceSignalMediator.h"

#include "Device.h"

DeviceSignalMediator::DeviceSignalMediator(QObject *parent)
    : QObject(parent)
{
}

void DeviceSignalMediator::setDevice(Device *device)
{
    // Stored before the null check, so setDevice(nullptr) stops the three operations. Connections
    // already made to an earlier device are not removed here.
    m_device = device;
    if (!device)
        return;
    // Each connection links a signal to a signal: every emission by the Device is emitted again
    // here with the same arguments.
    connect(device, &Device::contourDataReceived, this, &DeviceSignalMediator::contourDataReceived);
    connect(device, &Device::findingMinMaxFinished, this, &DeviceSignalMediator::findingMinMaxFinished);
    connect(device, &Device::deviceLost, this, &DeviceSignalMediator::deviceLost);
    connect(device, &Device::deviceOpened, this, &DeviceSignalMediator::deviceOpened);
    connect(device, &Device::setStatusBarText, this, &DeviceSignalMediator::setStatusBarText);
    connect(device, &Device::newDeviceType, this, &DeviceSignalMediator::newDeviceType);
    connect(device, &Device::moveXFinished, this, &DeviceSignalMediator::moveXFinished);
    connect(device, &Device::moveTableFinished, this, &DeviceSignalMediator::moveTableFinished);
    connect(device, &Device::moveConsoleFinished, this, &DeviceSignalMediator::moveConsoleFinished);
    connect(device, &Device::lowerUntilTouchesFinished, this, &DeviceSignalMediator::lowerUntilTouchesFinished);
    connect(device, &Device::macrosFinished, this, &DeviceSignalMediator::macrosFinished);
}

void DeviceSignalMediator::autoMaxCalib()
{
    if (m_device)
        m_device->autoMaxCalib();
}

void DeviceSignalMediator::runMacros(const QVector<MacroCommand> &commands)
{
    if (m_device)
        m_device->runMacros(QVector<MacroCommand>(commands));
}

void DeviceSignalMediator::calibration()
{
    if (m_device)
        m_device->calibration();
}
