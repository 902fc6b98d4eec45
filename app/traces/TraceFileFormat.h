#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QLatin1String>
#include <QString>

// The text conventions shared by the trace file writer and its reader: header keys, type
// words, the date form and the number form.
class TraceFileFormat
{
public:
    // Header keys, spelled as the files have always spelled them.
    static const QLatin1String traceTypeKey;
    static const QLatin1String controllerNameKey;
    static const QLatin1String creationDateKey;
    static const QLatin1String additionalTraceCountKey;
    static const QLatin1String pointCountKey;
    static const QLatin1String fileNameKey;

    // "dd-MM-yyyy HH:mm:ss", local time.
    static const QString dateFormat;

    // The word of an E_ANALYSIS_TYPE ("CONTOUR" ... "PROFILE_MINI"); empty for other values.
    static QString typeWord(int type);
    // The type a word names; -1 when it names none (compared exactly, with case).
    static int typeFromWord(const QString &word);
    // The type named by the first line of text (up to its first LF): "trace_type:" and
    // CRs are dropped and the rest must be the type word, byte for byte; -1 otherwise.
    // This line is what makes a file one of the program's own trace files.
    static int typeOfFirstLine(const QByteArray &text);

    // A header value that stays on its line: control characters (line breaks, TABs) are
    // written as spaces.
    static QString headerValue(QString text);

    static QString dateText(const QDateTime &date);
    // Reads a "creation_date:" value: the writer's own form first, then Qt's textual form
    // that older files used; an invalid date when neither fits.
    static QDateTime parseDate(const QString &text);

    // Longest text number() produces.
    static constexpr int maxNumberLength = 32;

    // General notation with six significant digits when that text reads back to the same
    // double (so files stay byte-identical for such values: "20", "15.875", "1e-05"),
    // otherwise with the fewest further digits, up to 17, that do. Full stop as decimal
    // separator whatever the locale.
    static QString number(double value);
    // The same text written to out (at least maxNumberLength bytes); returns its end.
    static char *writeNumber(char *out, double value);
    static void appendNumber(QByteArray &out, double value);
};
