#pragma once

// Helpers shared by the trace file reader's tests and its fuzz target.

#include "ContourTrace.h"
#include "ProfileMiniTrace.h"
#include "ProfileTrace.h"
#include "TraceFileFormat.h"

#include <QByteArray>
#include <QVector>

#include <cmath>
#include <memory>

namespace TraceFileFixtures {

// The trace the main window creates for a file's first line.
inline std::unique_ptr<AbstractTrace> traceForFirstLine(const QByteArray &content)
{
    const int type = TraceFileFormat::typeOfFirstLine(content);
    if (type == PROFILE || type == ADDITIONAL_TRACE) {
        auto trace = std::make_unique<ProfileTrace>();
        trace->setType(type);
        return trace;
    }
    if (type == PROFILE_MINI)
        return std::make_unique<ProfileMiniTrace>();
    return std::make_unique<ContourTrace>(type == CONTOURPROF ? CONTOURPROF : CONTOUR);
}

// Equal value for value, a NaN matching a NaN.
inline bool sameValues(const QVector<double> &a, const QVector<double> &b)
{
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i) {
        if (a[i] != b[i] && !(std::isnan(a[i]) && std::isnan(b[i])))
            return false;
    }
    return true;
}

} // namespace TraceFileFixtures
