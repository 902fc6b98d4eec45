#pragma once

// Reading a file through FileDataProvider's worker, as the tests of its readers do.

#include "FileDataProvider.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QList>
#include <QPair>
#include <QSignalSpy>
#include <QStringList>

namespace FileReadFixtures {

struct ReadOutcome
{
    bool finished = false;
    bool result = false;
    QList<QPair<int, int>> batches;
    QStringList errors;
};

inline ReadOutcome read(AbstractTrace *trace, const QString &path)
{
    ReadOutcome outcome;
    FileDataProvider provider(path);
    QObject::connect(&provider, &DataProvider::dataBatchReady,
                     [&outcome](int from, int count) { outcome.batches << qMakePair(from, count); });
    QObject::connect(&provider, &DataProvider::dataReadError, [&outcome](const QString &s) { outcome.errors << s; });
    QSignalSpy finished(&provider, &DataProvider::dataReadFinished);
    provider.readData(trace);
    outcome.finished = finished.wait(20000);
    outcome.result = provider.result();
    return outcome;
}

// Writes content to name in the working directory; returns its path.
inline QString writeInput(const QString &name, const QByteArray &content)
{
    const QString path = QDir::current().filePath(name);
    TestEnvironment::writeFile(path, content);
    return path;
}

} // namespace FileReadFixtures
