#pragma once

#include "ProfileTrace.h"

// A trace of the small profilometer: a profile trace of type PROFILE_MINI.
class ProfileMiniTrace : public ProfileTrace
{
public:
    ProfileMiniTrace();
    ProfileMiniTrace(const ProfileMiniTrace &other) = default;

    AbstractTrace *clone() const override;
};
