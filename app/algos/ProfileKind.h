#pragma once

// Which filtered profile of a trace a parameter is computed on; the same numbers select
// the profile in ProfileTrace::filteredProfile.
enum E_PROFILE_KIND {
    ROUGHNESS = 0, // R parameters, and those without a prefix (S, D, Dp, ηp, tp, …)
    WAVINESS = 1,  // W parameters
    PRIMARY = 2,   // P parameters
};
