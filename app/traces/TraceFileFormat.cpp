/*
 * Holds the text conventions that the trace file writer and reader share: header key spellings,
 * the date pattern, the words for analysis types, and the number text. typeOfFirstLine reads a
 * file's first line and passes it to typeFromWord, which scans the type range through typeWord.
 * writeNumber is the only number formatter. appendNumber and number run it into a stack buffer and
 * copy the result into a byte array or a string.
 */
#include "TraceFileFormat.h"

#include "Types.h"

#include <charconv>
#include <cmath>
#include <cstring>

const QLatin1String TraceFileFormat::traceTypeKey("trace_type");
const QLatin1String TraceFileFormat::controllerNameKey("controler_name");
const QLatin1String TraceFileFormat::creationDateKey("creation_date");
const QLatin1String TraceFileFormat::additionalTraceCountKey("addittional_trace_count");
const QLatin1String TraceFileFormat::pointCountKey("point_count");
const QLatin1String TraceFileFormat::fileNameKey("filename");
const QString TraceFileFormat::dateFormat = QStringLiteral("dd-MM-yyyy HH:mm:ss");

QString TraceFileFormat::typeWord(int type)
{
    switch (type) {
    case CONTOUR:
        return QStringLiteral("CONTOUR");
    case CONTOURPROF:
        return QStringLiteral("CONTOURPROF");
    case PROFILE:
        return QStringLiteral("PROFILE");
    case ADDITIONAL_TRACE:
        return QStringLiteral("ADDITIONAL_TRACE");
    case PROFILE_MINI:
        return QStringLiteral("PROFILE_MINI");
    default:
        return QString();
    }
}

int TraceFileFormat::typeFromWord(const QString &word)
{
    // Tries each int from CONTOUR to PROFILE_MINI in turn, so the range must stay contiguous; the
    // first type whose word matches exactly is returned.
    for (int type = CONTOUR; type <= PROFILE_MINI; ++type) {
        if (word == typeWord(type))
            return type;
    }
    return -1;
}

int TraceFileFormat::typeOfFirstLine(const QByteArray &text)
{
    const int lineEnd = text.indexOf('\n');
    QByteArray first = lineEnd < 0 ? text : text.left(lineEnd);
    // Every occurrence is removed, not only a leading prefix. Example: "trace_type:PROFILE\r"
    // becomes "PROFILE", which typeFromWord maps to PROFILE.
    first.replace('\r', QByteArray()).replace("trace_type:", QByteArray());
    // Byte for byte: a UTF-8 decoder would drop a byte-order mark, and the QByteArray
    // overloads would end the line at a NUL.
    return typeFromWord(QString::fromLatin1(first.constData(), first.size()));
}

QString TraceFileFormat::headerValue(QString text)
{
    for (QChar &c : text) {
        // Other_Control covers controls such as CR, LF and TAB; the Unicode line and paragraph
        // separators are replaced too, so no character that starts a new line survives in the
        // value.
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator
            || c == QChar::ParagraphSeparator)
            c = QLatin1Char(' ');
    }
    return text;
}

QString TraceFileFormat::dateText(const QDateTime &date)
{
    // The pattern carries no time zone, so the date is converted to local time first and read back
    // the same way by parseDate.
    return date.toLocalTime().toString(dateFormat);
}

QDateTime TraceFileFormat::parseDate(const QString &text)
{
    // fromString gives an invalid date when the text does not fit the pattern, which is what sends
    // it on to the Qt::TextDate attempt.
    const QDateTime own = QDateTime::fromString(text, dateFormat);
    if (own.isValid())
        return own;
    return QDateTime::fromString(text, Qt::TextDate);
}

char *TraceFileFormat::writeNumber(char *out, double value)
{
    // The texts QString::number(value, 'g', 6) gives for these.
    if (std::isnan(value)) {
        std::memcpy(out, "nan", 3);
        return out + 3;
    }
    if (std::isinf(value)) {
        const char *text = value < 0 ? "-inf" : "inf";
        const size_t length = std::strlen(text);
        std::memcpy(out, text, length);
        return out + length;
    }
    // Catches both +0 and -0, so negative zero is written as "0".
    if (value == 0) {
        *out = '0';
        return out + 1;
    }
    // printf's %g and QString::number's 'g' differ only on exact ties, which never read
    // back at that precision, so every text accepted here is the one Qt would give.
    for (int precision = 6; precision < 17; ++precision) {
        const std::to_chars_result written =
            std::to_chars(out, out + maxNumberLength, value, std::chars_format::general, precision);
        double back = 0;
        const std::from_chars_result read = std::from_chars(out, written.ptr, back);
        if (read.ec == std::errc() && back == value)
            return written.ptr;
    }
    // At 17 significant digits every finite double reads back exactly, so no check is needed here.
    return std::to_chars(out, out + maxNumberLength, value, std::chars_format::general, 17).ptr;
}

void TraceFileFormat::appendNumber(QByteArray &out, double value)
{
    char text[maxNumberLength];
    // The length is the returned end pointer minus the start of the buffer.
    out.append(text, int(writeNumber(text, value) - text));
}

QString TraceFileFormat::number(double value)
{
    char text[maxNumberLength];
    return QString::fromLatin1(text, int(writeNumber(text, value) - text));
}
