#pragma once

#include "Types.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVector>

#include <atomic>
#include <mutex>

class IDataPostProcessor;
class IDataSinglePointProcessor;
struct Console;

// One measured line across a part: the raw points as received, the converted points and
// the working table (converted points after the post-processor chain), with the chain
// that links them.
//
// Threads: a data provider may fill a trace on a worker thread (addPoint,
// applyPostProcessing, setName, setFilePath) while the GUI thread reads it. The three
// tables are guarded by one mutex inside the trace:
//  - every operation of this class that changes a table takes the mutex;
//  - a thread that reads while another may still write uses rawDataSnapshot(),
//    convertedDataSnapshot() and dataSnapshot(): each returns a consistent copy (all
//    columns of one length), cheap because the containers share storage until written;
//  - the table pointers (rawData, convertedData, data) are for the thread that fills
//    the trace, and for everyone once no provider works on it any more (after
//    dataReadFinished). They never change for the life of the trace.
// Post-processing runs on a copy of the working table outside that mutex and swaps the
// result in, so readers are never held up for the duration of the filters. A second
// mutex guards the processor lists, so a chain rebuilt on the GUI thread waits for a
// worker that is still running it (lock order: chain, then tables).
class AbstractTrace
{
public:
    explicit AbstractTrace(int columns);
    AbstractTrace(const AbstractTrace &other);
    AbstractTrace &operator=(const AbstractTrace &) = delete;
    virtual ~AbstractTrace();

    // A copy of the same class, owned by the caller.
    virtual AbstractTrace *clone() const = 0;
    virtual void setConsole(const Console &console) = 0;
    // Type-specific header lines of the trace file.
    virtual QString specificHeader() const = 0;
    // Appends the class's own post-processors to the end of the chain.
    virtual void addSpecificPostProcessors() = 0;

    // Header of a trace file: type, specific lines, controller and creation date.
    QString header() const;

    // Replaces the raw table; the caller recalculates.
    void setRawData(const TData &table);

    QString name() const;
    void setName(const QString &name);
    QString filePath() const;
    void setFilePath(const QString &path);
    void setType(int type);
    void makeDefaultFilePath();

    // Takes ownership of the processor.
    void addConversionProcessor(IDataSinglePointProcessor *processor);
    // Takes ownership of the processor.
    void addPostProcessor(IDataPostProcessor *processor);
    // Appends the standard chain for the current settings and type.
    void initPostProcessors();
    void clearConversionProcessors();
    void clearPostProcessors();
    // The chain as it stands (the trace keeps ownership).
    QList<IDataPostProcessor *> postProcessors() const;

    // Last x minus first x of the working table, 0 without points.
    double traceLength() const;
    // Empties every column of the three tables; the columns stay.
    void clearData();
    void convertPoint(QVector<double> &point) const;
    // Appends the point to the raw table, converts it in place and appends it to the
    // converted and working tables.
    void addPoint(QVector<double> &point);
    // Makes room for that many further points in every table, for a reader that knows
    // how many follow.
    void reserve(int points);
    void applyPostProcessing();
    // Rebuilds the converted and working tables from the raw table and post-processes.
    void recalculate();
    // Keeps the raw points [from, to) and recalculates; ignores an empty range or one
    // that ends beyond the raw points.
    void crop(int from, int to);

    TData rawDataSnapshot() const;
    TData convertedDataSnapshot() const;
    TData dataSnapshot() const;

    // Folder of the default trace files: "Профили" in programDir when it can be created
    // and written there, else "Профили" beside the settings file.
    static QString defaultTraceFolder(const QString &programDir);
    // The path itself while no file stands there, else the first free "<name>_N.<suffix>":
    // a recording never writes over another trace's file.
    static QString unusedFilePath(const QString &path);
    // The name typed in the settings, made safe to use as part of a file name.
    static QString safeFileName(const QString &name);

    static std::atomic<int> idCounter;

    QString controllerName;
    TData *rawData = nullptr;
    TData *convertedData = nullptr;
    TData *data = nullptr;
    int id = 0;
    QDateTime creationDate;
    int type = CONTOUR;

private:
    QString m_name;
    QString m_filePath;
    QList<IDataSinglePointProcessor *> conversionProcessors;
    QList<IDataPostProcessor *> post_processors;
    // Guards the two processor lists.
    mutable std::mutex chainMutex;
    // Guards the three tables, the name and the file path.
    mutable std::mutex tableMutex;
};
