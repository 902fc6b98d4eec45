#pragma once

#include "HTMLReport.h"

// The measurement protocol of a contour window: device, organisation, part, date,
// controller, traces, comment, the plot and the measurement groups side by side.
class MeasurementHTMLReport : public HTMLReport
{
public:
    using HTMLReport::HTMLReport;

    std::unique_ptr<QFile> generate() override;

private:
    // The table of one group, or empty text for a count below 1.
    QString groupTable(const QString &prefix, const QString &title, int rows) const;
};
