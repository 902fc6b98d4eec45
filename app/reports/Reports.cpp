#include "Reports.h"

#include "ContourTraceDOCXReport.h"
#include "ContourTraceHTMLReport.h"
#include "MeasurementDOCXReport.h"
#include "MeasurementHTMLReport.h"
#include "PdfExport.h"
#include "ProfileTraceDOCXReport.h"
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

std::unique_ptr<AbstractReport> createDocxReport(int kind, const QMap<QString, QString> &data,
                                                 const QVector<QPixmap> &plots,
                                                 const QString &path)
{
    switch (kind) {
    case SENSOR_TEST:
        // There is no Word form of the sensor test; an empty profile report is no answer.
        return nullptr;
    case CONTOUR_TRACE:
        return std::make_unique<ContourTraceDOCXReport>(data, plots, path);
    case MEASUREMENT_PROTOCOL:
        return std::make_unique<MeasurementDOCXReport>(data, plots, path);
    default:
        return std::make_unique<ProfileTraceDOCXReport>(data, plots, path);
    }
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
