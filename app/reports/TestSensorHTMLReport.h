#pragma once

#include "HTMLReport.h"

// The sensor test: header values, then one row per standard with its reference value,
// the measured value and whether it lies in tolerance. No picture.
class TestSensorHTMLReport : public HTMLReport
{
public:
    TestSensorHTMLReport(const QMap<QString, QString> &data, const QString &path);

    // Null, without touching the file, when the three lists differ in length.
    std::unique_ptr<QFile> generate() override;
};
