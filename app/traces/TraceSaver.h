#pragma once

#include "Types.h"

#include <QString>

#include <memory>

class AbstractTrace;
class QIODevice;
class QSaveFile;

// Writes a trace as a trace file (LOCAL_FORMAT: header, raw points, additional traces) or
// as a point export (POINT_FORMAT: x and height of the processed table). A file is
// replaced as a whole or not at all: a failed save leaves the previous file intact.
class TraceSaver
{
public:
    // False when the file could not be written, for a null trace and for a format value
    // other than LOCAL_FORMAT and POINT_FORMAT (then no file is touched).
    bool save(DataSaveFormat format, const QString &path, const AbstractTrace *trace);

    // A file that takes the place of the one at path when committed; null when it cannot
    // be created.
    std::unique_ptr<QSaveFile> openFile(const QString &path);
    bool saveTraceFile(const QString &path, const AbstractTrace *trace);
    bool savePointData(const QString &path, const AbstractTrace *trace);

    void writeTrace(QIODevice *device, const AbstractTrace *trace);
    // The trace's own header text, UTF-8.
    void writeHeader(QIODevice *device, const AbstractTrace *trace);
    // "point_count:" and the rows of the raw table.
    void writePoints(QIODevice *device, const AbstractTrace *trace);
    // Rows 0 to rows - 1 of columns 0 to columns - 1, each value followed by a TAB.
    void writeTable(QIODevice *device, const TData &table, int columns, int rows);
    // x and height of the working table.
    void writePointData(QIODevice *device, const AbstractTrace *trace);

private:
    bool commit(QSaveFile &file, const QString &path);
};
