#pragma once

#include <QMetaType>
#include <QVector>

// Instrument and trace type; the same numbers are the stored "device/device_type".
enum E_ANALYSIS_TYPE {
    CONTOUR = 0,
    CONTOURPROF = 1,
    PROFILE = 2,
    ADDITIONAL_TRACE = 3,
    PROFILE_MINI = 4,
};
Q_DECLARE_METATYPE(E_ANALYSIS_TYPE)

// Pressing direction of the probe.
enum E_NEEDLE_PRESSING {
    UP = 0,
    DOWN = 1,
};

// A fixed underlying type: callers may hand in any int, and a value other than these two
// must stay a value that the saver can refuse.
enum DataSaveFormat : int {
    LOCAL_FORMAT = 0, // the complete trace file
    POINT_FORMAT = 1, // x and height of the processed table only
};

// A trace table stored by column: column 0 is x (µm), column 1 the height (µm);
// contour traces carry a third column. All columns of one table have one length.
using TData = QVector<QVector<double>>;
