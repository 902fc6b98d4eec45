#pragma once

// Shared by the fuzz targets of FileDataProvider's readers.

#include "FileDataProvider.h"
#include "FuzzEnvironment.h"
#include "Types.h"

#include <QCoreApplication>
#include <QFile>

namespace FileReaderFuzzing {

// Runs the reading steps of the worker on this thread, without the pool.
class Reader : public FileDataProvider
{
public:
    using FileDataProvider::FileDataProvider;
    bool run(AbstractTrace *trace)
    {
        setTrace(trace);
        prepare();
        return obtainData();
    }
};

// Once per process. A trace takes its default file folder from the program's folder, so
// the readers need an application object.
inline void init(const char *name)
{
    static int argc = 1;
    static char *argv[] = {const_cast<char *>(name), nullptr};
    static QCoreApplication app(argc, argv);
}

// The input as a file of that name in the run's throw-away folder; an empty path when it
// cannot be written.
inline QString writeInput(const QString &name, const QByteArray &content)
{
    const QString path = FuzzEnvironment::scratchPath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(content) != content.size())
        return QString();
    return path;
}

// Every column of the table has the first column's length.
inline void requireEvenColumns(const TData &table)
{
    for (const QVector<double> &column : table)
        FuzzEnvironment::require(column.size() == table.first().size());
}

} // namespace FileReaderFuzzing
