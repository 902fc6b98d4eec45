#pragma once

#include <qcustomplot.h>

// One selected data range [begin, end) of one curve; {0, 0, null} is an empty placeholder.
struct Segment
{
    quint64 begin = 0;
    quint64 end = 0;
    QCPCurve *curve = nullptr;
};

// Ranges travel in signals of the segment selection; the library declares only selections.
Q_DECLARE_METATYPE(QCPDataRange)
