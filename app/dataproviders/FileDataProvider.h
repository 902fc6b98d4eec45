#pragma once

#include "DataProvider.h"

#include <QIODevice>
#include <QMap>
#include <QString>
#include <QVector>

#include <optional>
#include <string_view>

class AbstractTrace;
class ContourTrace;
class LineReader;
class QFile;
class ProfileTrace;

// Fills a trace from a file: the program's own trace files (with the additional traces
// of a profile trace), the fixed-record ".362" files and header-less point files.
// Runs on the worker of DataProvider; reports unreadable files with dataReadError
// ("Can't open file ", or "Error in " and the path) and logs them.
class FileDataProvider : public DataProvider
{
    Q_OBJECT

public:
    // Points announced per dataBatchReady while reading.
    static constexpr int batchSize = 500;

    explicit FileDataProvider(const QString &path);
    ~FileDataProvider() override;

    // The first `columns` numbers of a row, separated by blanks or TABs (full stop as
    // decimal separator, exponents accepted). A value that is missing or cannot be read
    // is 0, and so is every value after it.
    static QVector<double> parsePointLine(std::string_view line, int columns);

protected:
    // Names the trace after the file (name and extension, no folder) and chooses the
    // reader from the file's first line and its name; a file of the program's own format
    // becomes the trace's file path at once.
    void prepare() override;
    // Reads the file with the reader prepare chose.
    bool obtainData() override;

    bool readTraceFromFile(const QString &path);
    bool readLegacyBinaryFile(const QString &path);
    bool readLegacyTextFile(const QString &path);

private:
    using Header = QMap<QString, QString>;
    enum class Format { Unreadable, TraceFile, Binary362, PointFile };

    Format formatOfFile() const;

    // One section's "key:value" lines, up to the first line without a colon or the type
    // line that opens the next section.
    static Header readHeader(LineReader &lines);
    void readCommonKeys(AbstractTrace *trace, const Header &header) const;
    static void readContourKeys(ContourTrace *trace, const Header &header);
    static void readProfileKeys(ProfileTrace *trace, const Header &header);
    // Reads up to count rows into the trace; returns how many there were, or -1 when the
    // file ends inside a row (which is not added).
    int readPoints(AbstractTrace *trace, LineReader &lines, int count, bool announce);

    // After the done-th point: announces the batch that it completes, if any (and
    // announce); true when the read is to stop.
    bool batchDone(int done, bool announce);
    // Opens a point file and makes the trace a contour trace with the pressing of the
    // settings; null, once reported, when the file does not open or the trace is no
    // contour trace.
    ContourTrace *startPointFile(QFile &file, QIODevice::OpenMode mode);

    void reportOpenFailure(const QString &path, bool log);
    void reportError(const QString &path);

    const QString path;
    std::optional<Format> format;
};
