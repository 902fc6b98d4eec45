/*
 * Isolation helpers for tests. init refuses to run outside CTest's per-test directory. The file
 * helpers create folders as needed, and the stamped-name helper fills the names a new trace file
 * would get. runCopyInOwnFolder re-launches this program from a fresh copy, and the copy knows it
 * is one through an environment variable.
 */
#include "TestEnvironment.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <cstdio>
#include <cstdlib>

namespace TestEnvironment {

void init()
{
    // Test mode must be on before any QStandardPaths lookup so that no path resolves to real user
    // data.
    QStandardPaths::setTestModeEnabled(true);
    const QByteArray home = qgetenv("HOME");
    const QString cwd = QDir::currentPath();
    // HOME must be set and the working directory must contain "/testrun/"; otherwise the process
    // exits with code 2.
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
    // True only when every byte was written; empty content writes 0 bytes and counts as success.
    return file.write(content) == content.size();
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    // A missing or unreadable file gives an empty array, the same as an empty file.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

QString ownTraceFileName()
{
    // For an application "tst_a" with pid 4711 this gives "tst_a_4711_", so runs side by side get
    // different names.
    return QStringLiteral("%1_%2_").arg(QCoreApplication::applicationName()).arg(QCoreApplication::applicationPid());
}

QStringList occupyStampedNames(const QString &folder, const QString &name, int seconds,
                               const QByteArray &content)
{
    // One timestamp is taken so the names cover consecutive seconds: starting at 10:00:59 with
    // seconds = 2 gives the stamps for 10:00:59 and 10:01:00.
    const QDateTime now = QDateTime::currentDateTime();
    QStringList paths;
    for (int second = 0; second < seconds; ++second) {
        const QString path = folder + QLatin1Char('/') + name
                           + now.addSecs(second).toString(QStringLiteral("_yyyy_MM_dd_HH_mm_ss")) + ".txt";
        // Files already written stay on disk when a later one fails; seconds <= 0 also yields an
        // empty list.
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
    // On Unix QDir::tempPath follows TMPDIR, and the comparison confirms that it took effect.
    return QDir::tempPath() == tmp;
}

namespace {

const char copyKey[] = "ARDX_TEST_COPY_IN_OWN_FOLDER";

} // namespace

bool isCopyInOwnFolder()
{
    // Any non-empty value marks the copy.
    return !qEnvironmentVariableIsEmpty(copyKey);
}

bool runCopyInOwnFolder(const QStringList &arguments, QByteArray *output)
{
    const QString folder = QDir::current().absoluteFilePath(QStringLiteral("copy"));
    const QString program = folder + QLatin1Char('/') + QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    const QString run = folder + QStringLiteral("/run");
    // Any copy left by an earlier run is removed, so the child starts from an empty folder.
    QDir(folder).removeRecursively();
    if (!QDir().mkpath(run) || !QFile::copy(QCoreApplication::applicationFilePath(), program)) {
        *output = "could not copy the test program to " + folder.toLocal8Bit() + '\n';
        return false;
    }
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QLatin1String(copyKey), QStringLiteral("1"));
    child.setProcessEnvironment(environment);
    child.setWorkingDirectory(run);
    // stdout and stderr are merged so output holds both in order.
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(program, arguments);
    // A hang guard only: CTest ends a test after 300 s.
    const bool finished = child.waitForFinished(280000);
    *output = child.readAll();
    if (!finished)
        child.kill();
    // A pass needs a normal exit with code 0; a timed-out child was killed above and fails.
    return finished && child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0;
}

} // namespace TestEnvironment
