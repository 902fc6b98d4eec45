#pragma once

#include "DOCXReport.h"

// The measurement protocol of a contour analysis: device, header and information
// tables, comment, the plot, and the non-empty measurement groups side by side.
class MeasurementDOCXReport : public DOCXReport
{
public:
    using DOCXReport::DOCXReport;

    std::unique_ptr<QFile> generate() override;

    // Organisation and part name in large bold type, 3 : 7.
    static QDomElement headerTable(QDomDocument &document, const QMap<QString, QString> &data,
                                   int usableWidth);
    // Date, controller, and one row per trace, in columns 2 : 3 : 5.
    static QDomElement infoTable(QDomDocument &document, const QMap<QString, QString> &data,
                                 int usableWidth);
    // One group: its title over both columns, then name and value per row.
    static QDomElement groupTable(QDomDocument &document, const QString &title,
                                  const QString &prefix, int rows,
                                  const QMap<QString, QString> &data, int width);
    // Appends the table of one group when it has rows. groupCount is the number of
    // non-empty groups; index counts the non-empty groups handled so far.
    static void addGroupTable(QDomDocument &document, const QMap<QString, QString> &data,
                              int usableWidth, int groupCount, int &index,
                              QVector<QDomElement> &tables, const QString &prefix,
                              const QString &titleKey, const QString &countKey);
    // The tables of the non-empty groups, lengths, deviations, angles, radii, roughness.
    static QVector<QDomElement> groupTables(QDomDocument &document,
                                            const QMap<QString, QString> &data, int usableWidth);
    // The group tables side by side in one row; null for no tables.
    static QDomElement groupsTable(QDomDocument &document, const QVector<QDomElement> &tables,
                                   int usableWidth);
};
