/*
 * Holds the single notices object, created on first use and shared.
 */
#include "ReportNotices.h"

ReportNotices &ReportNotices::instance()
{
    static ReportNotices notices;
    return notices;
}
