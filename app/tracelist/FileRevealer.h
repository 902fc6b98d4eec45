#pragma once

#include <QDBusConnection>
#include <QString>

// Shows a file selected in the desktop's file manager: asks the file manager service on
// the session bus (org.freedesktop.FileManager1.ShowItems) with the file's URL, and when
// there is no bus or no such service, opens the file's folder with the desktop's handler.
// The path only ever travels as a URL: no shell or command line is built from it.
class FileRevealer
{
public:
    explicit FileRevealer(const QDBusConnection &bus = QDBusConnection::sessionBus());

    // Nothing for a path where no file exists. Returns at once; the file manager's answer
    // (or its absence) is handled by the event loop.
    void reveal(const QString &path);

    static QString fileManagerService();

private:
    QDBusConnection bus;
};
