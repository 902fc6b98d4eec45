/*
 * Saves a trace through QSaveFile, so the target file is replaced only when commit succeeds. save
 * dispatches on the format to saveTraceFile or savePointData. Each of these opens the file with
 * openFile, fills it with writeTrace or writePointData, then commits. writeTrace writes the header
 * and, for profile types, an additional-trace count, then the raw points, then each additional
 * trace's header and points. writeTable formats every row as TAB-terminated numbers through
 * TraceFileFormat.
 */
#include "TraceSaver.h"

#include "AbstractTrace.h"
#include "ProfileTrace.h"
#include "SaveTarget.h"
#include "TraceFileFormat.h"

#include <QDebug>
#include <QSaveFile>

namespace {

int rowCount(const TData &table)
{
    // Rows are counted on the first column only; shorter columns are padded with 0 by writeTable.
    return table.isEmpty() ? 0 : table.first().size();
}

void writeLine(QIODevice *device, const QString &key, int value)
{
    // Example: key "point_count" with 42 gives the line "point_count:42\n".
    device->write(QString(key + QLatin1Char(':') + QString::number(value) + QLatin1Char('\n')).toUtf8());
}

} // namespace

bool TraceSaver::save(DataSaveFormat format, const QString &path, const AbstractTrace *trace)
{
    if (!trace)
        return false;
    switch (format) {
    case LOCAL_FORMAT:
        return saveTraceFile(path, trace);
    case POINT_FORMAT:
        return savePointData(path, trace);
    }
    // Reached only for a format value outside the two handled cases; no file is opened.
    return false;
}

std::unique_ptr<QSaveFile> TraceSaver::openFile(const QString &path)
{
    auto file = std::make_unique<QSaveFile>(path);
    // Binary: LF only, on every platform.
    if (!SaveTarget::accepts(path) || !file->open(QIODevice::WriteOnly)) {
        qWarning().nospace() << "TraceSaver: Cannot open file for writing: " << path;
        return nullptr;
    }
    return file;
}

bool TraceSaver::saveTraceFile(const QString &path, const AbstractTrace *trace)
{
    std::unique_ptr<QSaveFile> file = openFile(path);
    // When opening fails, nothing is written and the file already at path stays as it was.
    if (!file)
        return false;
    writeTrace(file.get(), trace);
    return commit(*file, path);
}

bool TraceSaver::savePointData(const QString &path, const AbstractTrace *trace)
{
    std::unique_ptr<QSaveFile> file = openFile(path);
    if (!file)
        return false;
    writePointData(file.get(), trace);
    return commit(*file, path);
}

bool TraceSaver::commit(QSaveFile &file, const QString &path)
{
    // A write that failed on the way makes the commit fail and keeps the old file.
    if (file.commit())
        return true;
    qWarning().nospace() << "TraceSaver: Cannot write file: " << path << " (" << file.errorString() << ")";
    return false;
}

void TraceSaver::writeTrace(QIODevice *device, const AbstractTrace *trace)
{
    if (!device || !trace)
        return;
    writeHeader(device, trace);
    // Null when the trace is not a ProfileTrace. A profile-typed trace of another class is then
    // written with a count of 0 and no additional traces.
    const auto *profile = dynamic_cast<const ProfileTrace *>(trace);
    // Only these two types get the count line. It follows the main header and precedes the main
    // points, and the reader must expect that order.
    if (trace->type == PROFILE || trace->type == PROFILE_MINI) {
        const QVector<ProfileTrace *> additional = profile ? profile->additionalTraces : QVector<ProfileTrace *>();
        writeLine(device, TraceFileFormat::additionalTraceCountKey, additional.size());
        writePoints(device, trace);
        for (const ProfileTrace *each : additional) {
            // Additional traces get their header and points but no count line of their own, so any
            // further traces they carry are not written.
            writeHeader(device, each);
            writePoints(device, each);
        }
        return;
    }
    writePoints(device, trace);
}

void TraceSaver::writeHeader(QIODevice *device, const AbstractTrace *trace)
{
    if (!device || !trace)
        return;
    device->write(trace->header().toUtf8());
}

void TraceSaver::writePoints(QIODevice *device, const AbstractTrace *trace)
{
    if (!device || !trace)
        return;
    // The rows come from the raw table and the number of columns from the working table. Raw
    // columns beyond that number are dropped, and missing ones are written as 0.
    const TData raw = trace->rawDataSnapshot();
    const int rows = rowCount(raw);
    writeLine(device, TraceFileFormat::pointCountKey, rows);
    writeTable(device, raw, trace->dataSnapshot().size(), rows);
}

void TraceSaver::writeTable(QIODevice *device, const TData &table, int columns, int rows)
{
    if (!device)
        return;
    QByteArray line;
    // Each value takes at most maxNumberLength bytes plus a TAB, plus one newline per row, so a
    // row never grows the buffer.
    line.reserve(qMax(columns, 0) * (TraceFileFormat::maxNumberLength + 1) + 1);
    for (int r = 0; r < rows; ++r) {
        line.clear();
        for (int c = 0; c < columns; ++c) {
            // A missing value (a short or absent column) is written as 0.
            const double value = c < table.size() ? table[c].value(r) : 0;
            TraceFileFormat::appendNumber(line, value);
            line.append('\t');
        }
        line.append('\n');
        // Write results are not checked per row; a failed write shows up when commit fails.
        device->write(line);
    }
}

void TraceSaver::writePointData(QIODevice *device, const AbstractTrace *trace)
{
    if (!device || !trace)
        return;
    const TData data = trace->dataSnapshot();
    // Always exactly two columns (x and height); the row count is taken from column 0.
    writeTable(device, data, 2, rowCount(data));
}
