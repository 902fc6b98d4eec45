#pragma once

#include "Types.h"

// What a parameter calculation takes besides the profile; each row of the parameter table
// reads the fields it needs and ignores the others.
struct ExtraArgs
{
    // Sampling length, µm: the trace's filter cut-off.
    double samplingLength = 0;
    // Bearing-ratio curve of the roughness profile (column 0 ratio %, column 1 level µm).
    TData bearingCurve;
    // Amplitude histogram (column 0 level µm, column 1 %).
    TData histogram;
    // Section level, µm.
    double level = 0;
};
