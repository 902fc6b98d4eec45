#pragma once

#include <QObject>
#include <QString>

// What the reports have to tell the operator while they still make their file: the
// reports themselves show nothing, the window that owns the menus does.
class ReportNotices : public QObject
{
    Q_OBJECT
public:
    static ReportNotices &instance();

signals:
    // A Word template beside the program failed its check; the built-in one was used
    // and the file was left as it was.
    void templateRefused(const QString &path);

private:
    ReportNotices() = default;
};
