/*
 * Holds one trace's three tables (raw, converted, working) and the two processor chains that
 * derive each table from the one before it. A point taken by addPoint goes into the raw table as
 * it arrives, through the conversion chain into the converted and working tables, and
 * applyPostProcessing later runs the post-processor chain over a copy of the working table.
 * recalculate and crop rebuild everything from the raw table. Every path that locks both mutexes
 * takes chainMutex before tableMutex, and releases a lock before calling a method that takes it
 * again. The file also holds the static helpers that choose a safe, unused default file path.
 */
#include "AbstractTrace.h"

#include "DataMedianFilterProcessor.h"
#include "IDataPostProcessor.h"
#include "IDataSinglePointProcessor.h"
#include "NonLinearityEliminationProcessor.h"
#include "ScopedTimer.h"
#include "Settings.h"
#include "SortByXProcessor.h"
#include "SplitDuplicateXProcessor.h"
#include "ThreadAngleCompensationProcessor.h"
#include "TraceFileFormat.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <utility>

// fetch_add gives each newly constructed trace its own id even across threads; copies keep the id
// of their source.
std::atomic<int> AbstractTrace::idCounter{0};

namespace {

// The row count is the length of the first column, and 0 for a table with no columns.
int pointCount(const TData &table)
{
    return table.isEmpty() ? 0 : table.first().size();
}

void emptyColumns(TData &table)
{
    for (QVector<double> &column : table)
        column.clear();
}

} // namespace

// Each table gets the given number of empty columns, and the file path is set at once to a fresh
// default.
AbstractTrace::AbstractTrace(int columns)
    : controllerName(Settings::instance().current_controller_name)
    , rawData(new TData(columns))
    , convertedData(new TData(columns))
    , data(new TData(columns))
    , id(idCounter.fetch_add(1))
    , creationDate(QDateTime::currentDateTime().toLocalTime())
{
    makeDefaultFilePath();
}

// The chain lock is dropped before the table lock is taken, which keeps the chain-then-tables
// order.
AbstractTrace::AbstractTrace(const AbstractTrace &other)
    : controllerName(other.controllerName)
    , id(other.id)
    , creationDate(other.creationDate)
    , type(other.type)
{
    {
        std::lock_guard<std::mutex> chain(other.chainMutex);
        // Processors are cloned rather than shared, because each trace deletes its own lists in
        // its destructor.
        for (const IDataSinglePointProcessor *p : other.conversionProcessors)
            conversionProcessors.append(p->clone());
        for (const IDataPostProcessor *p : other.post_processors)
            post_processors.append(p->clone());
    }
    std::lock_guard<std::mutex> tables(other.tableMutex);
    m_name = other.m_name;
    m_filePath = other.m_filePath;
    // The tables are copied into new objects, so the copy owns pointers of its own.
    rawData = new TData(*other.rawData);
    convertedData = new TData(*other.convertedData);
    data = new TData(*other.data);
}

AbstractTrace::~AbstractTrace()
{
    delete convertedData;
    delete data;
    delete rawData;
    qDeleteAll(conversionProcessors);
    qDeleteAll(post_processors);
}

QString AbstractTrace::header() const
{
    const auto line = [](QLatin1String key, const QString &value) {
        return QString(key) + QLatin1Char(':') + value + QLatin1Char('\n');
    };
    // An invalid date gives an empty text.
    return line(TraceFileFormat::traceTypeKey, TraceFileFormat::typeWord(type)) + specificHeader()
         + line(TraceFileFormat::controllerNameKey, TraceFileFormat::headerValue(controllerName))
         + line(TraceFileFormat::creationDateKey, TraceFileFormat::dateText(creationDate));
}

// Example: a two-column table of 5 rows given to a three-column trace fills columns 0 and 1 and
// gives column 2 five zeros. The row count comes from the first column, so a longer later column
// is cut to that length.
void AbstractTrace::setRawData(const TData &table)
{
    // Tables from outside (a stitched two-column table given to a contour trace, say)
    // are brought to this trace's columns so that no later step reads past a column:
    // missing values become 0, surplus columns are dropped.
    std::lock_guard<std::mutex> lock(tableMutex);
    const int columns = rawData->size();
    const int rows = pointCount(table);
    TData fitted(columns);
    for (int c = 0; c < columns; ++c) {
        if (c < table.size())
            fitted[c] = table[c];
        fitted[c].resize(rows);
    }
    *rawData = std::move(fitted);
}

QString AbstractTrace::name() const
{
    std::lock_guard<std::mutex> lock(tableMutex);
    return m_name;
}

void AbstractTrace::setName(const QString &name)
{
    std::lock_guard<std::mutex> lock(tableMutex);
    m_name = name;
}

QString AbstractTrace::filePath() const
{
    std::lock_guard<std::mutex> lock(tableMutex);
    return m_filePath;
}

void AbstractTrace::setFilePath(const QString &path)
{
    std::lock_guard<std::mutex> lock(tableMutex);
    m_filePath = path;
}

void AbstractTrace::setType(int type)
{
    this->type = type;
}

// Example: "../x" loses its slash and becomes "..x", and then the dots go, leaving "x".
QString AbstractTrace::safeFileName(const QString &name)
{
    // The name is typed by a user: it must not lead the file out of its folder.
    QString safe = name;
    safe.remove(QLatin1Char('/'));
    safe.remove(QLatin1Char('\\'));
    while (safe.contains(QLatin1String("..")))
        safe.remove(QLatin1String(".."));
    return safe;
}

// mkpath also succeeds when the folder already exists, so a folder that is present but read-only
// fails only the isWritable test.
QString AbstractTrace::defaultTraceFolder(const QString &programDir)
{
    const QString folderName = QStringLiteral("Профили");
    if (!programDir.isEmpty()) {
        const QString beside = QDir(programDir).filePath(folderName);
        if (QDir().mkpath(beside) && QFileInfo(beside).isWritable())
            return beside;
    }
    // An installed program cannot write beside itself.
    const QString data = QDir(QFileInfo(Settings::filePath()).absolutePath()).filePath(folderName);
    QDir().mkpath(data);
    return data;
}

// Example: when "d/trace.txt" exists, this tries "d/trace_2.txt", then "d/trace_3.txt" and so on,
// and returns the first that is free. The loop ends only when a free name turns up.
QString AbstractTrace::unusedFilePath(const QString &path)
{
    if (!QFileInfo::exists(path))
        return path;
    const QFileInfo info(path);
    const QString stem = info.dir().filePath(info.completeBaseName());
    const QString suffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    for (int n = 2;; ++n) {
        const QString candidate = stem + QLatin1Char('_') + QString::number(n) + suffix;
        if (!QFileInfo::exists(candidate))
            return candidate;
    }
}

// The stamp appends the local time from year to second, so two traces made in different seconds
// get different names.
void AbstractTrace::makeDefaultFilePath()
{
    const QString folder = defaultTraceFolder(QCoreApplication::applicationDirPath());
    const QString name = safeFileName(Settings::instance().default_trace_file_name);
    const QString stamp = QDateTime::currentDateTime().toLocalTime().toString(
        QStringLiteral("_yyyy_MM_dd_HH_mm_ss"));
    // One substitution pass: a "%2" typed into the name stays as it is.
    setFilePath(QStringLiteral("%1/%2%3.txt").arg(folder, name, stamp));
}

void AbstractTrace::addConversionProcessor(IDataSinglePointProcessor *processor)
{
    std::lock_guard<std::mutex> lock(chainMutex);
    conversionProcessors.append(processor);
}

void AbstractTrace::addPostProcessor(IDataPostProcessor *processor)
{
    std::lock_guard<std::mutex> lock(chainMutex);
    post_processors.append(processor);
}

// Sorting by x and splitting duplicate x always come first, so every later filter sees a table
// ordered by x. Because type is checked here, the subclass must call setType before this. Called
// from a derived constructor body, the virtual call reaches that class's
// addSpecificPostProcessors.
void AbstractTrace::initPostProcessors()
{
    const Settings &settings = Settings::instance();
    const Settings::Preferences &prefs = settings.preferences;
    addPostProcessor(new SortByXProcessor);
    addPostProcessor(new SplitDuplicateXProcessor);
    if (prefs.non_linearity && type == CONTOUR)
        addPostProcessor(new NonLinearityEliminationProcessor);
    if (prefs.meadian_filter)
        addPostProcessor(new DataMedianFilterProcessor(prefs.median_filter_value));
    if (prefs.thread_angle_compensation && (type == CONTOUR || type == CONTOURPROF))
        addPostProcessor(new ThreadAngleCompensationProcessor(prefs.thread_angle_compensation_value));
    addSpecificPostProcessors();
}

void AbstractTrace::clearConversionProcessors()
{
    std::lock_guard<std::mutex> lock(chainMutex);
    qDeleteAll(conversionProcessors);
    conversionProcessors.clear();
}

void AbstractTrace::clearPostProcessors()
{
    std::lock_guard<std::mutex> lock(chainMutex);
    qDeleteAll(post_processors);
    post_processors.clear();
}

// Returns a copy of the pointer list and not of the processors, so the pointers stay valid only
// until the chain is cleared.
QList<IDataPostProcessor *> AbstractTrace::postProcessors() const
{
    std::lock_guard<std::mutex> lock(chainMutex);
    return post_processors;
}

double AbstractTrace::traceLength() const
{
    std::lock_guard<std::mutex> lock(tableMutex);
    const TData &table = *data;
    // The first column holds x, so the result is the span between its last and first values.
    if (table.isEmpty() || table.first().isEmpty())
        return 0;
    return table.first().last() - table.first().first();
}

void AbstractTrace::clearData()
{
    std::lock_guard<std::mutex> lock(tableMutex);
    emptyColumns(*rawData);
    emptyColumns(*convertedData);
    emptyColumns(*data);
}

// Takes no lock of its own; addPoint and recalculate call it with chainMutex held.
void AbstractTrace::convertPoint(QVector<double> &point) const
{
    for (IDataSinglePointProcessor *p : conversionProcessors)
        p->process(point);
}

void AbstractTrace::addPoint(QVector<double> &point)
{
    std::lock_guard<std::mutex> chain(chainMutex);
    std::lock_guard<std::mutex> tables(tableMutex);
    const int columns = data->size();
    // A short point is padded with zeros; values beyond the trace's columns are never stored.
    if (point.size() < columns)
        point.resize(columns);
    // The raw values are stored before convertPoint changes the point in place.
    for (int i = 0; i < columns; ++i)
        (*rawData)[i].append(point[i]);
    convertPoint(point);
    // The working table receives only the converted value here; it is post-processed when
    // applyPostProcessing runs.
    for (int i = 0; i < columns; ++i) {
        (*convertedData)[i].append(point[i]);
        (*data)[i].append(point[i]);
    }
}

void AbstractTrace::reserve(int points)
{
    if (points <= 0)
        return;
    std::lock_guard<std::mutex> lock(tableMutex);
    for (TData *table : {rawData, convertedData, data}) {
        for (QVector<double> &column : *table)
            column.reserve(column.size() + points);
    }
}

// The snapshot and the final swap each hold tableMutex only briefly, so readers never wait while
// the filters run. chainMutex stays held throughout, so nothing can change the chain while it
// runs.
void AbstractTrace::applyPostProcessing()
{
    std::lock_guard<std::mutex> chain(chainMutex);
    TData work = dataSnapshot();
    ScopedTimer timer(QStringLiteral("Постобработка трассы (фильтры, post_processors), точек: %1")
                          .arg(pointCount(work)));
    for (IDataPostProcessor *p : qAsConst(post_processors))
        p->process(work);
    std::lock_guard<std::mutex> tables(tableMutex);
    *data = std::move(work);
}

// The scope releases chainMutex before applyPostProcessing, which locks it again; std::mutex does
// not allow a second lock from the same thread.
void AbstractTrace::recalculate()
{
    {
        std::lock_guard<std::mutex> chain(chainMutex);
        const TData raw = rawDataSnapshot();
        const int columns = raw.size();
        const int rows = pointCount(raw);
        TData converted(columns);
        for (QVector<double> &column : converted)
            column.reserve(rows);
        QVector<double> point(columns);
        for (int j = 0; j < rows; ++j) {
            // value(j) returns 0 for a column shorter than the first, so a ragged raw table still
            // converts.
            for (int i = 0; i < columns; ++i)
                point[i] = raw[i].value(j);
            convertPoint(point);
            for (int i = 0; i < columns; ++i)
                converted[i].append(point[i]);
        }
        std::lock_guard<std::mutex> tables(tableMutex);
        *convertedData = converted;
        *data = std::move(converted);
    }
    applyPostProcessing();
}

void AbstractTrace::crop(int from, int to)
{
    {
        std::lock_guard<std::mutex> lock(tableMutex);
        // Example: with 10 raw points, crop(2, 5) keeps points 2, 3 and 4, while crop(5, 5) and
        // crop(3, 11) change nothing.
        if (from < 0 || from >= to || to > pointCount(*rawData))
            return;
        for (QVector<double> &column : *rawData)
            column = column.mid(from, to - from);
    }
    // The table lock is released first, because recalculate takes chainMutex before tableMutex.
    recalculate();
}

TData AbstractTrace::rawDataSnapshot() const
{
    std::lock_guard<std::mutex> lock(tableMutex);
    return *rawData;
}

TData AbstractTrace::convertedDataSnapshot() const
{
    std::lock_guard<std::mutex> lock(tableMutex);
    return *convertedData;
}

TData AbstractTrace::dataSnapshot() const
{
    std::lock_guard<std::mutex> lock(tableMutex);
    return *data;
}
