#pragma once

#include <QApplication>
#include <QString>
#include <QtTest>

// Test isolation. CTest starts every test in a fresh working directory of its own
// with HOME pointing inside it; on top of that QStandardPaths' test mode keeps
// settings.ini away from any real data folder.
namespace TestEnvironment {

// Turns on QStandardPaths' test mode and checks that the working directory is not
// the user's home (where logs/ and non_linearity/ would land).
void init();

// Path of settings.ini for this test run (folder created).
QString settingsPath();

// Writes text as UTF-8 to a file, creating folders; returns false on failure.
bool writeFile(const QString &path, const QByteArray &content);
QByteArray readFile(const QString &path);

// A name for the recordings of this test run ("servise/default_trace_file_name"): they are
// saved, named by the second, to a folder beside the program that copies of it and the
// other programs of its folder share when they run side by side.
QString ownTraceFileName();
// Files holding content under every name the program stamps a new trace file with
// (folder/name_yyyy_MM_dd_HH_mm_ss.txt) for the coming seconds; their paths, empty
// when one could not be written.
QStringList occupyStampedNames(const QString &folder, const QString &name, int seconds,
                               const QByteArray &content);

// Points QDir::tempPath() at a folder "tmp" of this test run, so temporary files the
// code under test leaves behind can be counted; returns false when that failed.
bool usePrivateTempDir();

} // namespace TestEnvironment

// QTEST_MAIN with the isolation applied before the test object exists.
#define ARDENTIX_TEST_MAIN(TestObject)                                                           \
    int main(int argc, char *argv[])                                                             \
    {                                                                                            \
        TestEnvironment::init();                                                                 \
        QApplication app(argc, argv);                                                            \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                 \
        TestObject tc;                                                                           \
        QTEST_SET_MAIN_SOURCE_PATH                                                               \
        return QTest::qExec(&tc, argc, argv);                                                    \
    }
