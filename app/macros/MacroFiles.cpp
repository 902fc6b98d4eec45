#include "MacroFiles.h"

#include "Logger.h"
#include "MacroNotices.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTextStream>

#include <cmath>
#include <cstring>

namespace {

const QString macroSuffix = QStringLiteral(".txt");
// What one read of a macro file takes: some thousand steps.
constexpr qint64 readPiece = 64 * 1024;

QString macroPath(const QString &name)
{
    return macrosFolderPath() + QLatin1Char('/') + name + macroSuffix;
}

bool isAsciiBlank(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// The code point of the UTF-8 character that starts at p and ends exactly at end; 0xFFFD
// when the bytes are no such character.
uint characterBetween(const char *p, const char *end)
{
    const uchar lead = uchar(*p);
    const int length = lead < 0x80 ? 1 : lead >= 0xF0 && lead < 0xF5 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
    if (length == 0 || end - p != length)
        return 0xFFFD;
    uint code = length == 1 ? lead : length == 2 ? lead & 0x1F : length == 3 ? lead & 0x0F : lead & 0x07;
    for (int i = 1; i < length; ++i) {
        if ((uchar(p[i]) & 0xC0) != 0x80)
            return 0xFFFD;
        code = (code << 6) | (uchar(p[i]) & 0x3F);
    }
    // Overlong forms and surrogates are no characters.
    if ((length == 3 && (code < 0x800 || (code >= 0xD800 && code < 0xE000)))
        || (length == 4 && (code < 0x10000 || code > 0x10FFFF)))
        return 0xFFFD;
    return code;
}

// Where the UTF-8 character that starts at p ends: a byte that starts none is one of its own.
const char *characterEnd(const char *p, const char *end)
{
    const uchar lead = uchar(*p);
    // Two bytes, as the blanks of Latin-1 (U+0085, U+00A0) are: valid without more checks.
    if (lead >= 0xC2 && lead < 0xE0 && p + 1 < end && (uchar(p[1]) & 0xC0) == 0x80)
        return p + 2;
    const int length = lead < 0x80 ? 1 : lead >= 0xF0 && lead < 0xF5 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 1;
    int i = 1;
    while (i < length && p + i < end && (uchar(p[i]) & 0xC0) == 0x80)
        ++i;
    return i == length && characterBetween(p, p + i) != 0xFFFD ? p + i : p + 1;
}

// Where the UTF-8 character that ends at end starts (end > begin).
const char *characterStart(const char *begin, const char *end)
{
    const char *p = end - 1;
    while (p > begin && end - p < 4 && (uchar(*p) & 0xC0) == 0x80)
        --p;
    return characterEnd(p, end) == end ? p : end - 1;
}

// The text of [*begin, *end) without the blanks of any script around it, as a line of text
// is trimmed; only the blanks themselves are looked at.
void trim(const char **begin, const char **end)
{
    const char *b = *begin;
    const char *e = *end;
    while (b < e) {
        if (uchar(*b) < 0x80) {
            if (!isAsciiBlank(*b))
                break;
            ++b;
            continue;
        }
        const char *next = characterEnd(b, e);
        if (!QChar::isSpace(characterBetween(b, next)))
            break;
        b = next;
    }
    while (e > b) {
        if (uchar(e[-1]) < 0x80) {
            if (!isAsciiBlank(e[-1]))
                break;
            --e;
            continue;
        }
        const char *start = characterStart(b, e);
        if (!QChar::isSpace(characterBetween(start, e)))
            break;
        e = start;
    }
    *begin = b;
    *end = e;
}

// Fields hold numbers in ASCII; text of other scripts is no number.
QByteArray field(const char *begin, const char *end)
{
    trim(&begin, &end);
    // A copy that ends in a NUL: the conversions need one and take it without a second copy.
    return QByteArray(begin, int(end - begin));
}

int codeOrZero(const QByteArray &text)
{
    bool ok = false;
    const int code = text.toInt(&ok, 10);
    return ok ? code : 0;
}

// Always '.' as decimal point: the conversion uses the C locale.
double finiteOrZero(const QByteArray &text)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    return ok && std::isfinite(value) ? value : 0;
}

// Lines end at LF, with or without CR before it; the text is UTF-8. Blank lines (say, one
// left at the end of a hand-edited file) are no steps. Each byte is looked at a few times at
// most and only a step's fields are copied, so a file of blank lines reads about as fast as
// a short one. [p, end) starts at the start of a line and holds whole lines (the last one
// may lack its LF at the end of the file). False, with the steps so far, once there are
// more than maxSteps (no limit when negative).
bool readSteps(const char *p, const char *const end, int maxSteps, QList<MacroStep> *steps)
{
    while (p < end) {
        // Blank lines in one pass: blanks up to the first other character, which starts the
        // next line that holds one.
        const char *const blankStart = p;
        for (;;) {
            while (p < end && isAsciiBlank(*p))
                ++p;
            if (p == end || uchar(*p) < 0x80)
                break;
            // U+00A0 and U+0085, the blanks of other scripts met most.
            if (uchar(*p) == 0xC2 && p + 1 < end && (uchar(p[1]) == 0xA0 || uchar(p[1]) == 0x85)) {
                p += 2;
                continue;
            }
            const char *next = characterEnd(p, end);
            if (!QChar::isSpace(characterBetween(p, next)))
                break;
            p = next;
        }
        if (p == end)
            break;
        const char *lineStart = p;
        while (lineStart > blankStart && lineStart[-1] != '\n')
            --lineStart;
        const char *lineEnd = static_cast<const char *>(std::memchr(p, '\n', size_t(end - p)));
        if (!lineEnd)
            lineEnd = end;
        p = lineEnd + (lineEnd < end ? 1 : 0);
        if (maxSteps >= 0 && steps->size() == maxSteps)
            return false;
        // Fields are split in the untrimmed line: a leading TAB leaves the code empty.
        const char *const tab = static_cast<const char *>(std::memchr(lineStart, '\t', size_t(lineEnd - lineStart)));
        MacroStep step;
        step.type = codeOrZero(field(lineStart, tab ? tab : lineEnd));
        step.value = 0;
        if (tab) {
            const char *const valueEnd = static_cast<const char *>(std::memchr(tab + 1, '\t', size_t(lineEnd - tab - 1)));
            step.value = finiteOrZero(field(tab + 1, valueEnd ? valueEnd : lineEnd));
        }
        steps->append(step);
    }
    return true;
}

} // namespace

QString macrosFolderPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
         + QStringLiteral("/Ardentix/Macross");
}

bool isValidMacroName(const QString &name)
{
    return !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'));
}

QStringList listMacros()
{
    const QString folder = macrosFolderPath();
    if (!QDir().mkpath(folder))
        return {};
    QStringList names = QDir(folder).entryList(QDir::Files, QDir::Name | QDir::IgnoreCase);
    for (QString &name : names) {
        if (name.endsWith(macroSuffix))
            name.chop(macroSuffix.size());
    }
    return names;
}

bool saveMacro(const QString &name, const QList<MacroStep> &steps)
{
    if (!isValidMacroName(name))
        return false;
    QSaveFile file(macroPath(name));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        return false;
    {
        QTextStream out(&file);
        out.setLocale(QLocale::c());
        for (const MacroStep &step : steps)
            out << step.type << '\t' << step.value << '\n';
        out.flush();
        if (out.status() != QTextStream::Ok) {
            file.cancelWriting();
            return false;
        }
    }
    return file.commit();
}

QList<MacroStep> loadMacro(const QString &name, QString *problem, int maxSteps)
{
    QList<MacroStep> steps;
    if (!isValidMacroName(name))
        return steps;
    QFile file(macroPath(name));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return steps;
    const QString tooLarge = QStringLiteral("файл больше %1 МБ").arg(maxMacroFileBytes >> 20);
    QString refusal;
    if (!file.isSequential() && file.size() > maxMacroFileBytes)
        refusal = tooLarge;
    // Read a piece at a time and only as far as the steps go: Start reads a macro of any
    // size about as fast as a short one. Whole lines are parsed; the rest waits for the next piece.
    QByteArray pending;
    qint64 total = 0;
    bool atStart = true;
    while (refusal.isEmpty()) {
        const int kept = pending.size();
        pending.resize(kept + int(readPiece));
        const qint64 got = file.read(pending.data() + kept, readPiece);
        if (got < 0)
            return {};
        pending.resize(kept + int(got));
        total += got;
        // A file that grows while it is read is held to the limit as well.
        if (total > maxMacroFileBytes) {
            refusal = tooLarge;
            break;
        }
        if (std::memchr(pending.constData() + kept, '\0', size_t(got))) {
            refusal = QStringLiteral("файл не текстовый");
            break;
        }
        const bool atEnd = got == 0;
        const char *begin = pending.constData();
        const char *end = begin + pending.size();
        if (!atEnd) {
            const char *const newBytes = begin + kept;
            while (end > newBytes && end[-1] != '\n')
                --end;
            // No line ended in this piece: its line goes on in the next one.
            if (end == newBytes)
                continue;
        }
        // A byte order mark an editor may have put first.
        if (atStart && pending.startsWith("\xEF\xBB\xBF"))
            begin += 3;
        atStart = false;
        if (!readSteps(begin, end, maxSteps, &steps)) {
            refusal = QStringLiteral("больше %1 шагов").arg(maxSteps);
            break;
        }
        if (atEnd)
            return steps;
        pending.remove(0, int(end - pending.constData()));
    }
    logger.log(WARNING, QStringLiteral("Macro file %1 is not read: %2")
                            .arg(QDir::toNativeSeparators(file.fileName()), refusal)
                            .toUtf8()
                            .toStdString());
    if (problem)
        *problem = refusal;
    else
        emit MacroNotices::instance().fileRefused(name, refusal);
    return {};
}

QList<MacroStep> loadMacro(const QString &name, QString *problem)
{
    return loadMacro(name, problem, -1);
}

QList<MacroStep> loadMacro(const QString &name)
{
    return loadMacro(name, nullptr);
}
