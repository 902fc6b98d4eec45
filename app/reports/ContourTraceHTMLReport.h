#pragma once

#include "HTMLReport.h"

// One contour trace: the picture block alone, without head or body.
class ContourTraceHTMLReport : public HTMLReport
{
public:
    ContourTraceHTMLReport(const QVector<QPixmap> &plots, const QString &path);

    // Null, without touching the file, when there is no picture: the report would be empty.
    std::unique_ptr<QFile> generate() override;
};
