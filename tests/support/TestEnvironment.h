#pragma once

#include <QApplication>
#include <QString>
#include <QtTest>

#include <cstdio>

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

// A test that puts files beside its program (Word templates in "doctemplates") runs in a
// copy of the program in a folder of its own under the working directory, so that copies
// of it running side by side never meet each other's files. True in that copy.
bool isCopyInOwnFolder();
// Runs a copy of this test program in a folder of its own with the arguments (test
// functions, options) and waits for it; false when it could not run or did not pass.
// Its output goes to output.
bool runCopyInOwnFolder(const QStringList &arguments, QByteArray *output);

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

// ARDENTIX_TEST_MAIN for a test whose every function runs in a copy of the program in a
// folder of its own (see runCopyInOwnFolder); the copy's output is this program's.
#define ARDENTIX_TEST_MAIN_IN_OWN_FOLDER(TestObject)                                             \
    int main(int argc, char *argv[])                                                             \
    {                                                                                            \
        TestEnvironment::init();                                                                 \
        QApplication app(argc, argv);                                                            \
        if (!TestEnvironment::isCopyInOwnFolder()) {                                             \
            QByteArray output;                                                                   \
            const bool passed = TestEnvironment::runCopyInOwnFolder(app.arguments().mid(1), &output); \
            std::fwrite(output.constData(), 1, size_t(output.size()), stdout);                   \
            return passed ? 0 : 1;                                                               \
        }                                                                                        \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                 \
        TestObject tc;                                                                           \
        QTEST_SET_MAIN_SOURCE_PATH                                                               \
        return QTest::qExec(&tc, argc, argv);                                                    \
    }
