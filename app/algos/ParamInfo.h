#pragma once

#include "ExtraArgs.h"
#include "ProfileKind.h"
#include "Types.h"

#include <QString>

#include <functional>

// One row of the parameter table. A default row (the lookup of an unknown name) has no
// calculation: test calc before calling it.
struct ParamInfo
{
    // Computes the parameter on the profile of the row's kind.
    std::function<double(const TData &, const ExtraArgs &)> calc;
    // An E_PROFILE_KIND: which profile the caller must pass.
    int kind = ROUGHNESS;
    // Unit text shown beside the value; may be empty.
    QString unit;
};
