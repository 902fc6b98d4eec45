#pragma once

#include <qcustomplot.h>

// A range [begin, end) of the data of one plot curve, as the measurement tools select it.
using CurveDataIterator = QCPCurveDataContainer::const_iterator;
