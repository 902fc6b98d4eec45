#pragma once

// Helpers of the parameter tests.

#include "Types.h"

#include <cmath>
#include <functional>

namespace SampledProfiles {

// Samples z(x) from 0 to length in steps of step.
inline TData sampled(double length, double step, const std::function<double(double)> &z)
{
    TData profile(2);
    for (int i = 0; i * step <= length + 1e-9; ++i) {
        profile[0].append(i * step);
        profile[1].append(z(i * step));
    }
    return profile;
}

inline bool near(double a, double b, double tolerance)
{
    return std::abs(a - b) <= tolerance;
}

} // namespace SampledProfiles
