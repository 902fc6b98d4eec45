/*
 * Stands in for the desktop file manager on a private bus. start launches dbus-daemon and takes
 * the bus address from the first line it prints. It makes that the process's session bus, exports
 * this object's slots and then claims the service name. Each ShowItems call is recorded in shown,
 * and setServing drops or reclaims the name so a test can make the service vanish.
 */
#include "FileManagerStandIn.h"

#include <QDBusConnection>

namespace {

const QString connectionName = QStringLiteral("file-manager-stand-in");
const QString service = QStringLiteral("org.freedesktop.FileManager1");

} // namespace

FileManagerStandIn::~FileManagerStandIn()
{
    // The named connection is closed before the daemon it talks to is killed.
    QDBusConnection::disconnectFromBus(connectionName);
    if (daemon.state() != QProcess::NotRunning) {
        daemon.kill();
        daemon.waitForFinished(3000);
    }
}

bool FileManagerStandIn::start()
{
    daemon.start(QStringLiteral("dbus-daemon"),
                 {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
    if (!daemon.waitForStarted(5000) || !daemon.waitForReadyRead(5000)) {
        qWarning("dbus-daemon (package dbus) is needed");
        return false;
    }
    // With --print-address=1 the daemon writes its address to stdout, so the first line read is
    // that address.
    const QString address = QString::fromUtf8(daemon.readLine()).trimmed();
    if (address.isEmpty())
        return false;
    qputenv("DBUS_SESSION_BUS_ADDRESS", address.toUtf8());

    QDBusConnection serving = QDBusConnection::connectToBus(address, connectionName);
    // Short-circuiting keeps the service name unclaimed unless the connection is up and the object
    // is exported.
    return serving.isConnected()
        && serving.registerObject(QStringLiteral("/org/freedesktop/FileManager1"), this,
                                  QDBusConnection::ExportAllSlots)
        && setServing(true);
}

bool FileManagerStandIn::setServing(bool serving)
{
    // This looks up the connection opened in start by name; before start it is not connected, so
    // either call returns false.
    QDBusConnection bus(connectionName);
    return serving ? bus.registerService(service) : bus.unregisterService(service);
}

void FileManagerStandIn::ShowItems(const QStringList &uris, const QString &)
{
    // Each call adds one list, in call order; the startup id is ignored.
    shown << uris;
}
