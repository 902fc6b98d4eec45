/*
 * Keeps references to the caller's variables, pictures and path, and offers shared empty
 * containers plus lookups that tolerate missing keys.
 */
#include "AbstractReport.h"

AbstractReport::AbstractReport(const QMap<QString, QString> &data, const QVector<QPixmap> &plots,
                               const QString &path)
    : m_data(data)
    , m_plots(plots)
    , m_path(path)
{
}

AbstractReport::~AbstractReport() = default;

const QMap<QString, QString> &AbstractReport::noVariables()
{
    // A function-local static lives until the program ends, so m_data may safely refer to it from
    // any report.
    static const QMap<QString, QString> empty;
    return empty;
}

const QVector<QPixmap> &AbstractReport::noPlots()
{
    static const QVector<QPixmap> empty;
    return empty;
}

QString AbstractReport::variable(const QString &key, const QString &fallback) const
{
    return m_data.value(key, fallback);
}

int AbstractReport::count(const QMap<QString, QString> &data, const QString &key)
{
    bool ok = false;
    // Base 10 only: "007" gives 7, while "1e3" or "" fail and give 0.
    const int n = data.value(key).toInt(&ok, 10);
    return ok ? n : 0;
}
