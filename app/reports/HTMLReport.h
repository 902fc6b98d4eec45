#pragma once

#include "AbstractReport.h"

// A self-contained HTML report: inline style sheet, the picture as a PNG data URI.
// Every value taken from the report variables is escaped before it enters the page.
class HTMLReport : public AbstractReport
{
public:
    using AbstractReport::AbstractReport;

    // The opening text up to and including <body>; title escaped, extra style as given.
    static QString htmlHead(const QString &title, const QString &extraStyle);
    static QString htmlTail();
    // One <img> whose source is the image as a PNG data URI; empty style, no attribute.
    static QString imageTag(const QPixmap &image, const QString &style);
    // The picture block of the first image, or empty text without images.
    static QString plotsHtml(const QVector<QPixmap> &plots);
    static QString profileReportStyle();
    // Writes html as UTF-8 (no byte-order mark). Null when the file cannot be opened or
    // not every byte reached it.
    static std::unique_ptr<QFile> writeHtml(const QString &path, const QString &html);

protected:
    // A variable, HTML-escaped.
    QString escaped(const QString &key, const QString &fallback = QString()) const;
};
