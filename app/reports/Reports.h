#pragma once

#include <QMap>
#include <QPixmap>
#include <QString>
#include <QVector>

#include <memory>

class AbstractReport;

// Output format of a report; the callers give the path the matching extension.
enum FileType : int {
    HTML = 0,
    DOCX = 1,
    PDF = 2,
};

// What a report shows. Any other value is printed as a measurement protocol.
enum ReportKind : int {
    SENSOR_TEST = 0,
    PROFILE_TRACE = 1,
    CONTOUR_TRACE = 2,
    MEASUREMENT_PROTOCOL = 3,
};

// Writes the report of the given kind and file type to path. True only when a complete,
// non-empty file was made; every failure (unknown file type, unwritable path, a report
// with nothing to show, a format not available) gives false. Shows nothing, logs nothing.
bool generateReport(const QMap<QString, QString> &data, const QVector<QPixmap> &plots,
                    const QString &path, int kind, int fileType);

// The HTML report object of a kind, writing to path. Never null. The report keeps
// references to the arguments, which must outlive it.
std::unique_ptr<AbstractReport> createHtmlReport(int kind, const QMap<QString, QString> &data,
                                                 const QVector<QPixmap> &plots,
                                                 const QString &path);

// The Word report object of a kind, writing to path: the contour trace, the measurement
// protocol, or the profile trace for any other kind. Null for the sensor test, which has
// no Word form. The report keeps references to the arguments, which must outlive it.
std::unique_ptr<AbstractReport> createDocxReport(int kind, const QMap<QString, QString> &data,
                                                 const QVector<QPixmap> &plots,
                                                 const QString &path);
