#pragma once

#include "ContourTrace.h"
#include "Device.h"
#include "FileDataProvider.h"
#include "Logger.h"
#include "ProfileTrace.h"
#include "QuietDevice.h"
#include "Settings.h"
#include "SimulatedInstrument.h"
#include "ModalAnswer.h"
#include "TestEnvironment.h"
#include "TraceList.h"

#include <QSignalSpy>
#include <QTreeWidget>
#include <QtMath>

#include <memory>

// Traces, settings and the instrument rig shared by the trace list tests.
namespace TraceListTestSupport {

inline void resetSettings()
{
    Settings &s = Settings::instance();
    s.axis_unit = 0;
    s.spinbox_filter_length_index = 1;
    s.current_speed = 0;
    s.test_sensor_mode = false;
    s.device_type = CONTOUR;
    s.measurement_mode = 0;
    s.preferences.enabled_params_count = 1;
    s.preferences.enabled_params = {{0, QStringLiteral("Ra")}};
    s.preferences.meadian_filter = false;
    s.preferences.profile_filter_mode = 0;
    s.consoles = {Console()};
    s.current_console = Console();
}

// A sine profile of that length (µm), one point per µm, processed.
inline void fillProfile(ProfileTrace *trace, double length, double amplitude = 1)
{
    QVector<double> x, z;
    for (int i = 0; i <= int(length); ++i) {
        x << i;
        z << amplitude * qSin(i * 2 * M_PI / 100);
    }
    trace->setRawData({x, z});
    trace->recalculate();
}

inline ProfileTrace *profileTrace(double length, const QString &path)
{
    auto *trace = new ProfileTrace;
    trace->setFilePath(path);
    fillProfile(trace, length);
    return trace;
}

inline ProfileTrace *additionalTrace(double length)
{
    auto *trace = new ProfileTrace;
    trace->setType(ADDITIONAL_TRACE);
    fillProfile(trace, length, 2);
    return trace;
}

// A contour trace rising by 1 µm per 10 µm over 2 mm, with an offset.
inline ContourTrace *contourTrace(const QString &path, double offset = 0, int type = CONTOUR)
{
    auto *trace = new ContourTrace(type);
    trace->setFilePath(path);
    QVector<double> x, z, probe;
    for (int i = 0; i <= 200; ++i) {
        x << 10.0 * i;
        z << offset + i;
        probe << 0;
    }
    trace->setRawData({x, z, probe});
    trace->recalculate();
    return trace;
}

inline QTreeWidget *tracesTree(TraceList *list)
{
    return list->findChild<QTreeWidget *>(QStringLiteral("tracesListTreeWidget"));
}

// Reads a trace file back into a new trace of the given kind; null when the read failed.
template <typename Trace = ProfileTrace>
Trace *readTraceFile(const QString &path, Trace *trace = new Trace)
{
    FileDataProvider provider(path);
    QSignalSpy finished(&provider, &DataProvider::dataReadFinished);
    provider.readData(trace);
    if (!finished.wait(5000) || !provider.result()) {
        delete trace;
        return nullptr;
    }
    return trace;
}

inline ProfileTrace *readProfileFile(const QString &path)
{
    return readTraceFile<ProfileTrace>(path);
}

inline QString logText()
{
    return QString::fromUtf8(TestEnvironment::readFile(QString::fromStdString(logger.fileName())));
}

} // namespace TraceListTestSupport

