#include "Reports.h"

#include "ContourTraceHTMLReport.h"
#include "MeasurementHTMLReport.h"
#include "PdfExport.h"
#include "ProfileTraceHTMLReport.h"
#include "TestSensorHTMLReport.h"

#include <QDir>
#include <QTemporaryFile>

namespace {

// Runs one report; a missing report object or a report that made no file is a failure.
bool runReport(std::unique_ptr<AbstractReport> report)
{
    return report && report->generate() != nullptr;
}

} // namespace

std::unique_ptr<AbstractReport> createHtmlReport(int kind, const QMap<QString, QString> &data,
                                                 const QVector<QPixmap> &plots,
                                                 const QString &path)
{
    switch (kind) {
    case SENSOR_TEST:
        return std::make_unique<TestSensorHTMLReport>(data, path);
    case PROFILE_TRACE:
        return std::make_unique<ProfileTraceHTMLReport>(data, plots, path);
    case CONTOUR_TRACE:
        return std::make_unique<ContourTraceHTMLReport>(plots, path);
    default:
        return std::make_unique<MeasurementHTMLReport>(data, plots, path);
    }
}

std::unique_ptr<AbstractReport> createDocxReport(int, const QMap<QString, QString> &,
                                                 const QVector<QPixmap> &, const QString &)
{
    // No Word report classes yet: the Word format fails rather than pass for written.
    return nullptr;
}

bool generateReport(const QMap<QString, QString> &data, const QVector<QPixmap> &plots,
                    const QString &path, int kind, int fileType)
{
    switch (fileType) {
    case HTML:
        return runReport(createHtmlReport(kind, data, plots, path));
    case DOCX:
        return runReport(createDocxReport(kind, data, plots, path));
    case PDF: {
        // The HTML goes to a temporary file that lives only as long as this call.
        QTemporaryFile html(QDir::tempPath() + QStringLiteral("/ardx-report-XXXXXX.html"));
        if (!html.open())
            return false;
        const QString htmlPath = html.fileName();
        html.close();
        const std::unique_ptr<AbstractReport> report = createHtmlReport(kind, data, plots, htmlPath);
        return exportPdf(report.get(), path);
    }
    default:
        return false;
    }
}
