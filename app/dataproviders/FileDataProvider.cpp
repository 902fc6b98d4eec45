#include "FileDataProvider.h"

#include "AbstractTrace.h"
#include "ContourTrace.h"
#include "LineReader.h"
#include "Logger.h"
#include "ProfileTrace.h"
#include "ScopedTimer.h"
#include "Settings.h"
#include "Trace362Record.h"
#include "TraceFileFormat.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>

#include <charconv>
#include <limits>

namespace {

enum class Scan { Number, LineEnd, NotANumber };

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// Reads the next number of a line, independently of any locale.
Scan scanNumber(const char *&p, const char *end, double &value)
{
    while (p < end && isBlank(*p))
        ++p;
    if (p == end)
        return Scan::LineEnd;
    const char *start = p;
    if (*start == '+' && start + 1 < end && *(start + 1) != '-')
        ++start;
    const std::from_chars_result read = std::from_chars(start, end, value);
    if (read.ec == std::errc::invalid_argument)
        return Scan::NotANumber;
    if (read.ec == std::errc::result_out_of_range)
        value = QByteArray(start, int(read.ptr - start)).toDouble();
    p = read.ptr;
    return Scan::Number;
}

void fillPoint(std::string_view line, QVector<double> &point)
{
    const char *p = line.data();
    const char *end = p + line.size();
    bool reading = true;
    for (double &value : point) {
        if (!reading || scanNumber(p, end, value) != Scan::Number) {
            reading = false;
            value = 0;
        }
    }
}

// Whether the first `columns` numbers of a line are whole, each ending at a blank or at the
// line's end; with allColumns a missing number fails too. The writer ends every row with a
// line end, so a last line without one that fails was cut off inside a row.
bool wholeNumbers(std::string_view line, int columns, bool allColumns)
{
    const char *p = line.data();
    const char *end = p + line.size();
    for (int c = 0; c < columns; ++c) {
        double value = 0;
        const Scan scan = scanNumber(p, end, value);
        if (scan == Scan::LineEnd)
            return !allColumns;
        if (scan == Scan::NotANumber || (p < end && !isBlank(*p)))
            return false;
    }
    return true;
}

bool isBlankLine(std::string_view line)
{
    for (char c : line) {
        if (!isBlank(c))
            return false;
    }
    return true;
}

// Whether at least count lines follow; the reader stays where it was.
bool holdsLines(LineReader &lines, int count)
{
    const qint64 start = lines.pos();
    int found = 0;
    while (found < count && !lines.atEnd()) {
        lines.readLine();
        ++found;
    }
    lines.seek(start);
    return found >= count;
}

bool isContourType(int type)
{
    return type == CONTOUR || type == CONTOURPROF;
}

bool isMainProfileType(int type)
{
    return type == PROFILE || type == PROFILE_MINI;
}

// The header's value of key, when it has one, into field.
void readNumber(const QMap<QString, QString> &header, const char *key, double &field)
{
    const auto found = header.constFind(QLatin1String(key));
    if (found != header.constEnd())
        field = found.value().toDouble();
}

void logInfo(const QString &text)
{
    logger.log(INFO, text.toUtf8().toStdString());
}

void logError(const QString &text)
{
    logger.log(ERROR, text.toUtf8().toStdString());
}

} // namespace

FileDataProvider::FileDataProvider(const QString &path)
    : DataProvider(path)
    , path(path)
{
}

FileDataProvider::~FileDataProvider()
{
    // The worker reads this object's fields: it must end before they go.
    stopWorker();
}

QVector<double> FileDataProvider::parsePointLine(std::string_view line, int columns)
{
    QVector<double> point(qMax(columns, 0));
    fillPoint(line, point);
    return point;
}

void FileDataProvider::prepare()
{
    trace()->setName(QFileInfo(path).fileName());
    format = formatOfFile();
    // The program's own trace file is the trace's file from the start: the window lists
    // the trace under its file's name as soon as the read begins, while the reader may not
    // have come to the header yet. Older files keep the new default path (they are never
    // written over).
    if (format == Format::TraceFile)
        trace()->setFilePath(path);
}

FileDataProvider::Format FileDataProvider::formatOfFile() const
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return Format::Unreadable;
    QByteArray first;
    {
        LineReader lines(&file);
        const std::string_view line = lines.readLine();
        first = QByteArray(line.data(), int(line.size()));
    }
    file.close();

    // ADDITIONAL_TRACE is written by the program itself (an additional trace saved on its
    // own), so it is read like the other own files.
    if (TraceFileFormat::typeOfFirstLine(first) >= 0)
        return Format::TraceFile;
    if (path.endsWith(QLatin1String(".362")))
        return Format::Binary362;
    return Format::PointFile;
}

bool FileDataProvider::obtainData()
{
    logInfo(QStringLiteral("FileDataProvider obtain data from ") + path);
    // As prepare found it, so that the reader and the trace's file path agree.
    switch (format ? *format : formatOfFile()) {
    case Format::Unreadable:
        reportOpenFailure(path, true);
        return false;
    case Format::TraceFile:
        return readTraceFromFile(path);
    case Format::Binary362:
        return readLegacyBinaryFile(path);
    case Format::PointFile:
        break;
    }
    return readLegacyTextFile(path);
}

bool FileDataProvider::readTraceFromFile(const QString &path)
{
    ScopedTimer timer(QStringLiteral("FileDataProvider::readTraceFromFile (парсинг файла трассы)"));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        reportOpenFailure(path, false);
        return false;
    }
    // A UTF-8 byte-order mark is not part of the first key.
    const bool byteOrderMark = file.read(3) == QByteArray("\xEF\xBB\xBF", 3);
    file.seek(byteOrderMark ? 3 : 0);
    LineReader lines(&file);

    AbstractTrace *trace = this->trace();
    Header header = readHeader(lines);
    header[TraceFileFormat::fileNameKey] = path;

    // The header's type decides which keys apply; the trace's class must have them.
    const int named = TraceFileFormat::typeFromWord(
        header.value(TraceFileFormat::traceTypeKey, TraceFileFormat::typeWord(CONTOUR)));
    const int type = named >= 0 ? named : trace->type;
    ContourTrace *contour = dynamic_cast<ContourTrace *>(trace);
    ProfileTrace *profile = dynamic_cast<ProfileTrace *>(trace);
    if (isContourType(type) ? !contour : !profile) {
        reportError(path);
        return false;
    }
    readCommonKeys(trace, header);
    if (contour)
        readContourKeys(contour, header);
    else
        readProfileKeys(profile, header);

    int rows = 0;
    if (header.contains(TraceFileFormat::pointCountKey)) {
        rows = header.value(TraceFileFormat::pointCountKey).toInt();
    } else {
        const qint64 start = lines.pos();
        while (!lines.atEnd() && !isBlankLine(lines.readLine()))
            ++rows;
        lines.seek(start);
        // The writer puts the count before the rows: a header that runs to the end of the
        // file without one was cut short, and would open as nothing without a word.
        if (rows == 0 && lines.atEnd()) {
            reportError(path);
            return false;
        }
    }
    // Room for the rows the file can really hold, whatever its count says: a full row is
    // one digit and a separator or line end per column at least. Shorter rows still read;
    // the tables then grow as they go.
    const qint64 shortestRow = 2 * qMax(trace->data->size(), 1);
    trace->reserve(int(qMin<qint64>(rows, (file.size() - lines.pos()) / shortestRow + 1)));
    // A count beyond the rows the file holds means a truncated or damaged file.
    if (readPoints(trace, lines, rows, true) < rows) {
        if (!isStopping())
            reportError(path);
        return false;
    }

    if (profile && isMainProfileType(trace->type)) {
        const int sections = header.value(TraceFileFormat::additionalTraceCountKey, QStringLiteral("0")).toInt();
        // Every section takes a line at least: a larger count cannot be what the file holds.
        if (sections > 0 && !holdsLines(lines, sections)) {
            reportError(path);
            return false;
        }
        for (int i = 0; i < sections; ++i) {
            if (lines.atEnd() || isStopping()) {
                if (!isStopping())
                    reportError(path);
                return false;
            }
            const Header own = readHeader(lines);
            auto *additional = new ProfileTrace;
            // Its own lines where it has them, those of the main section otherwise, so
            // that a saved trace reads back as it was.
            readProfileKeys(additional, header);
            readProfileKeys(additional, own);
            const int ownType = TraceFileFormat::typeFromWord(own.value(TraceFileFormat::traceTypeKey));
            if (ownType >= 0 && !isContourType(ownType))
                additional->setType(ownType);
            if (own.contains(TraceFileFormat::controllerNameKey))
                additional->controllerName = own.value(TraceFileFormat::controllerNameKey);
            if (own.contains(TraceFileFormat::creationDateKey))
                additional->creationDate = TraceFileFormat::parseDate(own.value(TraceFileFormat::creationDateKey));
            additional->mainTrace = profile;
            const int count = own.value(TraceFileFormat::pointCountKey, QStringLiteral("0")).toInt();
            const int read = readPoints(additional, lines, count, false);
            profile->addAdditionalTrace(additional);
            if (read < count) {
                if (!isStopping())
                    reportError(path);
                return false;
            }
        }
    }
    return true;
}

int FileDataProvider::readPoints(AbstractTrace *trace, LineReader &lines, int count, bool announce)
{
    const int columns = trace->data->size();
    QVector<double> point(columns);
    int j = 0;
    for (; j < count && !lines.atEnd(); ++j) {
        point.resize(columns);
        const std::string_view line = lines.readLine();
        if (!lines.lineEnded() && !wholeNumbers(line, columns, true))
            return -1;
        fillPoint(line, point);
        trace->addPoint(point);
        if (batchDone(j + 1, announce))
            return j + 1;
    }
    return j;
}

FileDataProvider::Header FileDataProvider::readHeader(LineReader &lines)
{
    Header header;
    while (!lines.atEnd()) {
        const qint64 start = lines.pos();
        const std::string_view raw = lines.readLine();
        const QString line = QString::fromUtf8(raw.data(), int(raw.size())).trimmed();
        const int colon = line.indexOf(QLatin1Char(':'));
        if (colon < 0) {
            // A row: it is read again as such.
            lines.seek(start);
            break;
        }
        const QString key = line.left(colon).trimmed();
        // After a section's count, a type line opens the next section. Without this stop
        // a section without rows would take the next one's header, and the additional
        // traces behind it would shift.
        if (key == TraceFileFormat::traceTypeKey && header.contains(TraceFileFormat::pointCountKey)) {
            lines.seek(start);
            break;
        }
        header.insert(key, line.mid(colon + 1).trimmed());
    }
    return header;
}

void FileDataProvider::readCommonKeys(AbstractTrace *trace, const Header &header) const
{
    const int type = TraceFileFormat::typeFromWord(
        header.value(TraceFileFormat::traceTypeKey, TraceFileFormat::typeWord(CONTOUR)));
    if (type >= 0)
        trace->setType(type);
    if (header.contains(TraceFileFormat::controllerNameKey))
        trace->controllerName = header.value(TraceFileFormat::controllerNameKey);
    if (header.contains(TraceFileFormat::creationDateKey))
        trace->creationDate = TraceFileFormat::parseDate(header.value(TraceFileFormat::creationDateKey));
    if (header.contains(TraceFileFormat::fileNameKey)) {
        const QString file = header.value(TraceFileFormat::fileNameKey);
        trace->setFilePath(file);
        trace->setName(file);
    }
}

void FileDataProvider::readContourKeys(ContourTrace *trace, const Header &header)
{
    const auto pressing = header.constFind(QStringLiteral("needle_pressing"));
    if (pressing != header.constEnd())
        trace->needle_pressing = pressing.value() == QLatin1String("u") ? UP : DOWN;
    readNumber(header, "tool_head_radius_down", trace->tool_head_radius_down);
    readNumber(header, "tool_head_radius_up", trace->tool_head_radius_up);
    readNumber(header, "double_sided_probe_high", trace->double_sided_probe_high);
    readNumber(header, "needle_bias", trace->needle_bias);
    readNumber(header, "rack_perpendicular", trace->rack_perpendicular);
    readNumber(header, "roughness_ratio", trace->roughness_ratio);
    readNumber(header, "x_axis_compression_ratio", trace->x_axis_compression_ratio);
    readNumber(header, "y_axis_compression_ratio", trace->y_axis_compression_ratio);
    readNumber(header, "displacement_coefficient", trace->displacement_coefficient);
    const auto mode = header.constFind(QStringLiteral("measurement_mode"));
    if (mode != header.constEnd())
        trace->measurement_mode = mode.value().toInt();
}

void FileDataProvider::readProfileKeys(ProfileTrace *trace, const Header &header)
{
    readNumber(header, "speed", trace->speed);
    readNumber(header, "filter", trace->filter);
    readNumber(header, "tool_head_radius", trace->tool_head_radius);
}

bool FileDataProvider::readLegacyBinaryFile(const QString &path)
{
    QFile file(path);
    ContourTrace *trace = startPointFile(file, QIODevice::ReadOnly);
    if (!trace)
        return false;

    Trace362Record record;
    if (!record.read(file)) {
        reportError(path);
        return false;
    }
    QVector<double> point(3);
    const int count = record.samples.size();
    for (int i = 0; i < count; ++i) {
        point.resize(3);
        point[0] = i * record.step;
        point[1] = record.samples[i] * record.scale;
        point[2] = 0;
        trace->addPoint(point);
        if (batchDone(i + 1, true))
            return false;
    }
    file.close();
    logInfo(QStringLiteral("Close file ") + path);
    return true;
}

bool FileDataProvider::readLegacyTextFile(const QString &path)
{
    QFile file(path);
    ContourTrace *trace = startPointFile(file, QIODevice::ReadOnly | QIODevice::Unbuffered);
    if (!trace)
        return false;

    const int columns = trace->data->size();
    QVector<double> point(columns);
    double previousX = std::numeric_limits<double>::lowest();
    int accepted = 0;
    LineReader lines(&file);
    while (!lines.atEnd()) {
        const std::string_view line = lines.readLine();
        const char *p = line.data();
        const char *end = p + line.size();
        point.resize(columns);
        bool reading = true;
        for (double &value : point) {
            const Scan scan = reading ? scanNumber(p, end, value) : Scan::LineEnd;
            if (scan == Scan::NotANumber) {
                reportError(path);
                return false;
            }
            if (scan == Scan::LineEnd) {
                reading = false;
                value = 0;
            }
        }
        if (!lines.lineEnded() && !wholeNumbers(line, columns, false)) {
            reportError(path);
            return false;
        }
        // Repeated x values of consecutive lines are dropped.
        if (point[0] == previousX)
            continue;
        previousX = point[0];
        trace->addPoint(point);
        ++accepted;
        if (batchDone(accepted, true))
            return false;
    }
    file.close();
    logInfo(QStringLiteral("Close file ") + path);
    return true;
}

bool FileDataProvider::batchDone(int done, bool announce)
{
    if (done % batchSize != 0)
        return false;
    if (announce)
        announceBatch(done - batchSize, batchSize);
    return isStopping();
}

ContourTrace *FileDataProvider::startPointFile(QFile &file, QIODevice::OpenMode mode)
{
    const QString path = file.fileName();
    if (!file.open(mode)) {
        reportOpenFailure(path, true);
        return nullptr;
    }
    // Point files only fill contour traces.
    ContourTrace *trace = dynamic_cast<ContourTrace *>(this->trace());
    if (!trace) {
        reportError(path);
        return nullptr;
    }
    logInfo(QStringLiteral("Open file ") + path);
    trace->setType(CONTOUR);
    trace->needle_pressing = Settings::instance().needle_pressing;
    return trace;
}

void FileDataProvider::reportOpenFailure(const QString &path, bool log)
{
    qDebug().nospace() << "Can't open file " << path;
    if (log)
        logError(QStringLiteral("Can't open file ") + path);
    announceError(QStringLiteral("Can't open file "));
}

void FileDataProvider::reportError(const QString &path)
{
    logError(QStringLiteral("Error in ") + path);
    announceError(QStringLiteral("Error in ") + path);
}
