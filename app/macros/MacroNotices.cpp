#include "MacroNotices.h"

// One instance, built on the first call and shared by every sender and listener.
MacroNotices &MacroNotices::instance()
{
    static MacroNotices notices;
    return notices;
}
