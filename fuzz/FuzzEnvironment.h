#pragma once

#include <QByteArray>
#include <QtGlobal>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>

#include <cstdint>
#include <cstdlib>

namespace FuzzEnvironment {

// The parsers store instrument calibration in settings.ini: keep it in a throw-away home.
// Their protocol traces are dropped, or printing would be all the fuzzer does.
inline void init()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    static QTemporaryDir home;
    if (home.isValid())
        qputenv("HOME", home.path().toUtf8());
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
