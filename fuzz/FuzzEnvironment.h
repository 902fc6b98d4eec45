#pragma once

#include "Logger.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>

#include <cstdint>
#include <cstdlib>

namespace FuzzEnvironment {

// One throw-away folder for the whole run: the home of the settings and the files the
// targets write. Removed at a normal end; a crash may leave it in the temporary folder.
inline QTemporaryDir &scratch()
{
    static QTemporaryDir dir;
    return dir;
}

// A file of that name in the throw-away folder.
inline QString scratchPath(const QString &name)
{
    return scratch().filePath(name);
}

// Once per process, before the first input (LLVMFuzzerInitialize in FuzzEnvironment.cpp,
// linked into every target, calls it; so does the corpus replay). A fuzz run leaves nothing
// in the folder it runs in but what it finds, and prints nothing but the fuzzer's report:
// - the parsers store instrument calibration in settings.ini: kept in a throw-away home
//   (which serves as Qt's runtime folder too, where none is set);
// - the program's log, which every library writes to logs/ under the working directory, is
//   removed with its folder (the logger opened it before main) and written no more;
// - Qt's messages (the parsers' protocol traces, the zip reader's warnings) are dropped, or
//   printing would be all the fuzzer does.
inline void init()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    logger.discard();
    if (scratch().isValid()) {
        qputenv("HOME", scratch().path().toUtf8());
        // Without one, Qt's GUI targets make a runtime folder in the temporary folder.
        if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
            qputenv("XDG_RUNTIME_DIR", scratch().path().toUtf8());
    }
    QStandardPaths::setTestModeEnabled(true);
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
}

// Feeds data in pieces of the given size and calls check after each piece.
template <typename Feed>
void feedInPieces(const uint8_t *data, size_t size, int piece, Feed feed)
{
    const char *bytes = reinterpret_cast<const char *>(data);
    for (size_t i = 0; i < size; i += static_cast<size_t>(piece)) {
        const size_t n = std::min(static_cast<size_t>(piece), size - i);
        feed(QByteArray(bytes + i, static_cast<int>(n)));
    }
}

inline void require(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace FuzzEnvironment
