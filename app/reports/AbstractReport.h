#pragma once

#include <QFile>
#include <QMap>
#include <QPixmap>
#include <QString>
#include <QVector>

#include <memory>

// One report run: the variables, pictures and output path it prints from. It holds
// references, not copies; it lives only within one call of generateReport.
class AbstractReport
{
public:
    AbstractReport(const QMap<QString, QString> &data, const QVector<QPixmap> &plots,
                   const QString &path);
    virtual ~AbstractReport();
    AbstractReport(const AbstractReport &) = delete;
    AbstractReport &operator=(const AbstractReport &) = delete;

    // Writes the complete report file at the output path, anew on every call. Returns a
    // closed file on that path, or null when no complete file could be made.
    virtual std::unique_ptr<QFile> generate() = 0;

protected:
    // Stand-ins for the reports that take no variables or no pictures.
    static const QMap<QString, QString> &noVariables();
    static const QVector<QPixmap> &noPlots();

    // A variable's text; fallback for a missing key.
    QString variable(const QString &key, const QString &fallback = QString()) const;
    // A count variable as a decimal integer; missing or not a number gives 0.
    int count(const QString &key) const { return count(m_data, key); }
    static int count(const QMap<QString, QString> &data, const QString &key);

    const QMap<QString, QString> &m_data;
    const QVector<QPixmap> &m_plots;
    const QString &m_path;
};
