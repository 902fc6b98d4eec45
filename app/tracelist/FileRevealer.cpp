/*
 * Checks that the path names an existing file, then sends ShowItems over the stored bus without
 * waiting for the reply. When the bus is not connected, or the reply is an error, it opens the
 * file's folder with the desktop's handler instead.
 */
#include "FileRevealer.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

namespace {

void openFolder(const QString &folder)
{
    QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}

} // namespace

FileRevealer::FileRevealer(const QDBusConnection &bus)
    : bus(bus)
{
}

QString FileRevealer::fileManagerService()
{
    return QStringLiteral("org.freedesktop.FileManager1");
}

void FileRevealer::reveal(const QString &path)
{
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists() || !info.isFile())
        return;
    const QString file = info.absoluteFilePath();
    const QString folder = info.absolutePath();
    if (!bus.isConnected()) {
        openFolder(folder);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        fileManagerService(), QStringLiteral("/org/freedesktop/FileManager1"),
        fileManagerService(), QStringLiteral("ShowItems"));
    // The list holds only the file's fully encoded URL; the empty string fills the call's second
    // argument.
    call << QStringList{QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded)} << QString();
    // Asynchronous: a slow or absent file manager never holds up the window.
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 5000));
    // The folder is captured by value because reveal has already returned when the reply arrives;
    // the watcher deletes itself in either case.
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, [folder](QDBusPendingCallWatcher *w) {
        if (w->isError())
            openFolder(folder);
        w->deleteLater();
    });
}
