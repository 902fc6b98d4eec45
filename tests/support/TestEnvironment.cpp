#include "TestEnvironment.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cstdio>
#include <cstdlib>

namespace TestEnvironment {

void init()
{
    QStandardPaths::setTestModeEnabled(true);
    const QByteArray home = qgetenv("HOME");
    const QString cwd = QDir::currentPath();
    if (home.isEmpty() || !cwd.contains(QStringLiteral("/testrun/"))) {
        // Run outside CTest: refuse rather than write into a real folder.
        std::fprintf(stderr, "tests must run through ctest (isolated working directory)\n");
        std::exit(2);
    }
}

QString settingsPath()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
                         + QStringLiteral("/Ardentix");
    QDir().mkpath(folder);
    return folder + QStringLiteral("/settings.ini");
}

bool writeFile(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return file.write(content) == content.size();
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

QString ownTraceFileName()
{
    return QStringLiteral("%1_%2_").arg(QCoreApplication::applicationName()).arg(QCoreApplication::applicationPid());
}

QStringList occupyStampedNames(const QString &folder, const QString &name, int seconds,
                               const QByteArray &content)
{
    const QDateTime now = QDateTime::currentDateTime();
    QStringList paths;
    for (int second = 0; second < seconds; ++second) {
        const QString path = folder + QLatin1Char('/') + name
                           + now.addSecs(second).toString(QStringLiteral("_yyyy_MM_dd_HH_mm_ss")) + ".txt";
        if (!writeFile(path, content))
            return {};
        paths << path;
    }
    return paths;
}

bool usePrivateTempDir()
{
    const QString tmp = QDir::current().filePath(QStringLiteral("tmp"));
    if (!QDir().mkpath(tmp))
        return false;
    qputenv("TMPDIR", tmp.toLocal8Bit());
    return QDir::tempPath() == tmp;
}

} // namespace TestEnvironment
