#pragma once

#include <QtGlobal>

class QCPCurve;

// One selected data range [begin, end) of one curve; {0, 0, null} is an empty placeholder.
struct Segment
{
    quint64 begin = 0;
    quint64 end = 0;
    QCPCurve *curve = nullptr;
};
