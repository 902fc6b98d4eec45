#pragma once

#include "DOCXReport.h"

// One profile trace: organisation and part name, the table of the trace and its
// additional traces, the plot fitted into the picture frame, the parameter table.
class ProfileTraceDOCXReport : public DOCXReport
{
public:
    using DOCXReport::DOCXReport;

    std::unique_ptr<QFile> generate() override;

    // Sizes every picture extent to the plot's aspect ratio, as large as both the
    // usable width and the template's picture height allow.
    static void fitPicture(QDomDocument &document, const QPixmap &plot, int usableWidth);
};
