/*
 * Reads the release notes embedded as resource text files, parsing each file line by line into
 * version strings, titled sections and entries tagged by instrument family. The notes are sorted
 * so the newest contour version comes first. They are then turned into one HTML page, where the
 * configured device type decides which version line and which entries each release shows.
 */
#include "ReleaseNotes.h"

#include "Settings.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QTextStream>

#include <algorithm>

// Resources of a static library are registered only when something refers to them.
static void registerReleaseNoteResources()
{
    // Q_INIT_RESOURCE cannot be used inside a namespace, which is why this wrapper sits at file
    // scope and outside ReleaseNotes.
    Q_INIT_RESOURCE(releasenotes);
}

namespace ReleaseNotes {

namespace {

bool isContourFamily()
{
    const int type = Settings::instance().device_type;
    // Configured types 0 and 1 take the contour version and contour entries; any other type takes
    // the profile ones.
    return type == 0 || type == 1;
}

bool appliesToFamily(ReleaseNoteItem::Target target, bool contour)
{
    // Common entries are shown for both families; other entries only when their target matches the
    // family.
    return target == ReleaseNoteItem::Common
           || target == (contour ? ReleaseNoteItem::Contour : ReleaseNoteItem::Profile);
}

QList<int> versionNumbers(const QString &version)
{
    static const QRegularExpression nonDigit(QStringLiteral("[^0-9]"));
    QList<int> numbers;
    // Splits on every run of non-digits, so "2.10.3-rc1" becomes [2, 10, 3, 1], "v1.2" becomes [1,
    // 2], and a version with no digits becomes an empty list.
    for (const QString &part : version.split(nonDigit, Qt::SkipEmptyParts))
        numbers << part.toInt(nullptr, 10);
    return numbers;
}

} // namespace

QList<ReleaseNote> loadAll()
{
    return readResourceFiles();
}

QList<ReleaseNote> readResourceFiles()
{
    // Registers the resources before they are listed; without this the directory iterator finds no
    // files.
    registerReleaseNoteResources();
    QList<ReleaseNote> notes;
    QDirIterator it(QStringLiteral(":/updates/updates/"), {QStringLiteral("*.txt")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        notes << parseFile(it.next());
    sortNewestFirst(notes);
    return notes;
}

void sortNewestFirst(QList<ReleaseNote> &notes)
{
    // stable_sort keeps the iteration order for notes whose versions compare equal, which for
    // isNewerVersion means identical strings.
    std::stable_sort(notes.begin(), notes.end(), [](const ReleaseNote &a, const ReleaseNote &b) {
        return isNewerVersion(a.contourVersion, b.contourVersion);
    });
}

ReleaseNote parseFile(const QString &path)
{
    ReleaseNote note;
    QFile file(path);
    // An unreadable file still yields a note with empty versions and no sections, and the caller
    // adds it to the list anyway.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return note;
    QTextStream stream(&file);
    stream.setCodec("UTF-8");
    parseLines(stream, note);
    return note;
}

void parseLines(QTextStream &stream, ReleaseNote &note)
{
    static const QString contourPrefix = QStringLiteral("Версия(К):");
    static const QString profilePrefix = QStringLiteral("Версия(П):");
    QString line;
    // Version prefixes are checked first, without regard to case, then '#' comments, then section
    // lines, then entries. Any other line is skipped, and a repeated version line overwrites the
    // earlier one.
    while (stream.readLineInto(&line)) {
        line = line.trimmed();
        if (line.isEmpty())
            continue;
        if (line.startsWith(contourPrefix, Qt::CaseInsensitive)) {
            note.contourVersion = line.mid(contourPrefix.size()).trimmed();
        } else if (line.startsWith(profilePrefix, Qt::CaseInsensitive)) {
            note.profileVersion = line.mid(profilePrefix.size()).trimmed();
        } else if (line.startsWith(QLatin1Char('#'))) {
            continue;
        } else if (parseSectionLine(note, line)) {
            continue;
        } else if (line.startsWith(QLatin1Char('-'))) {
            parseItemLine(note, line);
        }
    }
}

bool parseSectionLine(ReleaseNote &note, const QString &line)
{
    // At least three characters are needed, so "*" and "**" are not sections. Every '*' is then
    // removed, inner ones included: "*Fixes*" gives the title "Fixes".
    if (line.size() <= 2 || !line.startsWith(QLatin1Char('*')) || !line.endsWith(QLatin1Char('*')))
        return false;
    ReleaseNoteSection section;
    section.title = QString(line).remove(QLatin1Char('*'));
    note.sections << section;
    return true;
}

void parseItemLine(ReleaseNote &note, const QString &line)
{
    static const QRegularExpression entry(QStringLiteral("^-\\s*([КПО0KPO])\\s*-\\s*(.*)$"));
    const QRegularExpressionMatch match = entry.match(line);
    // An entry met before any section has no section to join and is dropped.
    if (!match.hasMatch() || note.sections.isEmpty())
        return;
    const QString letter = match.captured(1).toUpper();
    ReleaseNoteItem item;
    if (letter == QStringLiteral("К") || letter == QStringLiteral("K"))
        item.target = ReleaseNoteItem::Contour;
    else if (letter == QStringLiteral("П") || letter == QStringLiteral("P"))
        item.target = ReleaseNoteItem::Profile;
    else
        item.target = ReleaseNoteItem::Common;
    item.text = match.captured(2);
    note.sections.last().items << item;
}

bool isNewerVersion(const QString &a, const QString &b)
{
    const QList<int> x = versionNumbers(a);
    const QList<int> y = versionNumbers(b);
    // Missing parts count as 0. "2.10" against "2.9" gives 10 > 9, so it is newer; "1.2" against
    // "1.2.0" is equal in numbers and falls through to the text comparison.
    const int n = std::max(x.size(), y.size());
    for (int i = 0; i < n; ++i) {
        const int xi = i < x.size() ? x.at(i) : 0;
        const int yi = i < y.size() ? y.at(i) : 0;
        if (xi != yi)
            return xi > yi;
    }
    // For that tie the texts are compared: "1.2" < "1.2.0", so "1.2.0" counts as newer, and two
    // identical strings give false both ways.
    return b < a;
}

QString versionHeaderHtml(const ReleaseNote &note)
{
    // The header shows the version for the configured family; text is HTML-escaped before it goes
    // into the markup.
    const QString &version = isContourFamily() ? note.contourVersion : note.profileVersion;
    return QStringLiteral("<h2>%1</h2>").arg(version.toHtmlEscaped());
}

QString sectionHtml(const ReleaseNoteSection &section)
{
    const bool contour = isContourFamily();
    QString items;
    for (const ReleaseNoteItem &item : section.items)
        if (appliesToFamily(item.target, contour))
            items += QStringLiteral("<li>%1</li>").arg(item.text.toHtmlEscaped());
    // A section with no entries for this family returns nothing, heading included, so no empty
    // heading appears.
    if (items.isEmpty())
        return QString();
    return QStringLiteral("<h3>%1</h3><ul>").arg(section.title.toHtmlEscaped()) + items
           + QStringLiteral("</ul>");
}

QString toHtml(const QList<ReleaseNote> &notes)
{
    // With no notes the page is only a short italic notice, without the html and body wrapper.
    if (notes.isEmpty())
        return QStringLiteral("<i>Файлы не найдены.</i>");
    QString html = QStringLiteral("<html><body style='font-family: sans-serif;'>");
    for (const ReleaseNote &note : notes) {
        html += versionHeaderHtml(note);
        for (const ReleaseNoteSection &section : note.sections)
            html += sectionHtml(section);
        // Every release, the last one included, ends with a horizontal rule.
        html += QStringLiteral("<hr>");
    }
    return html + QStringLiteral("</body></html>");
}

} // namespace ReleaseNotes
