#pragma once

#include <QObject>
#include <QProcess>
#include <QStringList>

// The desktop's file manager, stood in for on a private session bus of its own
// (dbus-daemon), keeping the files it is asked to show: no real file manager is reached.
class FileManagerStandIn : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")

public:
    ~FileManagerStandIn() override;

    // Starts the bus, makes it this process's session bus and serves on it. To be called
    // before the process first uses its session bus.
    bool start();
    // Takes the service off the bus (false) or puts it back (true).
    bool setServing(bool serving);

    QList<QStringList> shown;

public slots:
    void ShowItems(const QStringList &uris, const QString &startupId);

private:
    QProcess daemon;
};
