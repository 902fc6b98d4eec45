#pragma once

#include "ContourData.h"
#include "DataProvider.h"
#include "ProfilePoint.h"

#include <QMetaObject>
#include <QVector>

#include <atomic>
#include <condition_variable>
#include <mutex>

class Device;

// Fills a trace while the instrument records it. The points arrive on the GUI thread
// with the device's signals and are appended there, announced batch by batch; the worker
// only waits for the recording to end, after which the base class post-processes the
// trace.
//
// Create it right after Device::startTrace: it takes the points of that recording only,
// so a recording started before its worker noticed the end goes to the next provider.
// Deleting it ends the wait at once and waits for the worker (see DataProvider).
class DeviceDataProvider : public DataProvider
{
    Q_OBJECT
public:
    // The device is not owned and must outlive the provider.
    explicit DeviceDataProvider(Device *device);
    ~DeviceDataProvider() override;

    // Points appended since construction or the last reset.
    int pointCount() const { return m_pointCount; }

protected:
    void prepare() override;
    bool obtainData() override;

private:
    void appendPoint(QVector<double> point, int batchSize);
    void onContourData(const ContourData &data);
    void onProfilePoint(const ProfilePoint &point, int batchSize);
    void onReset();
    // The device records, and it is still the recording this provider was made for.
    bool recording() const;

    Device *device;
    int m_pointCount = 0;
    const int m_recording;
    QMetaObject::Connection contourConnection;
    QMetaObject::Connection profileConnection;
    std::atomic<bool> waiting{false};
    // Set by the destructor only (waiting is set again by each wait).
    std::atomic<bool> m_deleting{false};
    std::mutex m_waitMutex;
    std::condition_variable m_wake;
};
