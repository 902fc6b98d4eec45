/*
 * Fills a trace with the points of one device recording and blocks a worker in obtainData until
 * that recording ends. The device's point signals are connected directly, so each handler runs on
 * the thread that emits them. Each handler first checks that the device still records the
 * recording number captured at construction, then appends to the trace and announces full batches.
 * obtainData wakes every 500 ms to check that, and returns early when the destructor sets
 * m_deleting. The destructor therefore has to wake the wait before stopWorker can finish.
 */
#include "DeviceDataProvider.h"

#include "AbstractTrace.h"
#include "Device.h"

#include <chrono>
#include <thread>

namespace {

constexpr std::chrono::milliseconds pollInterval(500);

} // namespace

DeviceDataProvider::DeviceDataProvider(Device *device)
    : DataProvider(device->portName())
    , device(device)
    , m_recording(device->recordingNumber())
{
    // The connections are kept so that obtainData can cut both feeds once the wait ends, before
    // the trace is post-processed.
    profileConnection = connect(device, &Device::profiloDataReceived, this, &DeviceDataProvider::onProfilePoint,
                                Qt::DirectConnection);
    contourConnection =
        connect(device, &Device::contourDataReceived, this, &DeviceDataProvider::onContourData, Qt::DirectConnection);
    connect(device, &Device::dataReset, this, &DeviceDataProvider::onReset);
}

DeviceDataProvider::~DeviceDataProvider()
{
    {
        std::lock_guard<std::mutex> lock(m_waitMutex);
        waiting = false;
        m_deleting = true;
    }
    m_wake.notify_all();
    // Before this object's members go: the worker may still be inside obtainData.
    stopWorker();
}

void DeviceDataProvider::prepare()
{
    trace()->setName(device->portName());
}

bool DeviceDataProvider::obtainData()
{
    waiting = true;
    std::unique_lock<std::mutex> lock(m_waitMutex);
    // The end of a recording raises no signal here, so recording() is polled; the predicate only
    // cuts a poll short for the destructor.
    while (recording() && waiting && !m_deleting)
        m_wake.wait_for(lock, pollInterval, [this] { return !waiting || m_deleting; });
    lock.unlock();
    disconnect(contourConnection);
    disconnect(profileConnection);
    // Woken by the destructor: let the base class see it is stopping before it returns,
    // so that an abandoned recording is not post-processed for nobody.
    while (m_deleting && !isStopping())
        std::this_thread::yield();
    return true;
}

bool DeviceDataProvider::recording() const
{
    // A new recording has a new number, so a provider made for recording 3 stops taking points
    // once the device is on recording 4, even while it still traces.
    return device->isTracing() && device->recordingNumber() == m_recording;
}

void DeviceDataProvider::appendPoint(QVector<double> point, int batchSize)
{
    AbstractTrace *filled = trace();
    if (!filled)
        return;
    filled->addPoint(point);
    ++m_pointCount;
    // With batchSize 50, the 100th point emits (50, 50): the index of the batch's first point and
    // its size. A batchSize of zero or less never emits.
    if (batchSize > 0 && m_pointCount % batchSize == 0)
        emit dataBatchReady(m_pointCount - batchSize, batchSize);
}

void DeviceDataProvider::onContourData(const ContourData &data)
{
    if (!recording())
        return;
    appendPoint({double(data.x), double(data.consoleHeight), double(data.probeHeight)}, data.batchNotificationSize);
}

void DeviceDataProvider::onProfilePoint(const ProfilePoint &point, int batchSize)
{
    if (!recording())
        return;
    appendPoint({point.x, point.y}, batchSize);
}

void DeviceDataProvider::onReset()
{
    if (!recording())
        return;
    // Batch numbering starts again from zero after a reset.
    m_pointCount = 0;
    emit dataReset();
}
