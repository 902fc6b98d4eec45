/*
 * Writes an HTML report with no variables from the pictures alone, refusing when the first picture
 * is missing.
 */
#include "ContourTraceHTMLReport.h"

ContourTraceHTMLReport::ContourTraceHTMLReport(const QVector<QPixmap> &plots, const QString &path)
    : HTMLReport(noVariables(), plots, path)
{
}

std::unique_ptr<QFile> ContourTraceHTMLReport::generate()
{
    if (m_plots.isEmpty() || m_plots.first().isNull())
        return nullptr;
    return writeHtml(m_path, plotsHtml(m_plots));
}
