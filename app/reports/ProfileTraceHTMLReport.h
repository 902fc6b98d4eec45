#pragma once

#include "HTMLReport.h"

// One profile trace: organisation and part name, the trace rows (the main trace and its
// additional traces), the plot and the parameter table.
class ProfileTraceHTMLReport : public HTMLReport
{
public:
    using HTMLReport::HTMLReport;

    std::unique_ptr<QFile> generate() override;
};
