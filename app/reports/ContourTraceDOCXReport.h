#pragma once

#include "DOCXReport.h"

// The plot of a contour trace: the template as it is, with the plot as its picture.
class ContourTraceDOCXReport : public DOCXReport
{
public:
    using DOCXReport::DOCXReport;

    std::unique_ptr<QFile> generate() override;
};
