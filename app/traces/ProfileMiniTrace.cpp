#include "ProfileMiniTrace.h"

ProfileMiniTrace::ProfileMiniTrace()
{
    // The chain is built while the type is still PROFILE; it is the same for this type.
    setType(PROFILE_MINI);
}

AbstractTrace *ProfileMiniTrace::clone() const
{
    return new ProfileMiniTrace(*this);
}
