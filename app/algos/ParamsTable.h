#pragma once

#include "ParamInfo.h"

#include <QMap>
#include <QString>

// The 56 surface-texture parameters by exact name (case and Greek letters count). The
// names and their order are those of parameterNames (ids 0 to 55); the W and P rows reuse
// the R calculations and differ only in kind. Built before main and only read afterwards.
extern const QMap<QString, ParamInfo> paramsTable;
