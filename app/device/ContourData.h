#pragma once

#include <QMetaType>

// One sample of the contour family's data stream.
struct ContourData
{
    int consoleHeight = 0; // µm
    int probeHeight = 0;   // nm
    int x = 0;             // µm along the trace
    int y = 0;             // table position, µm; meaningful only when hasY
    bool hasY = false;
    int batchNotificationSize = 0; // records per batch the data provider announces
};
Q_DECLARE_METATYPE(ContourData)
