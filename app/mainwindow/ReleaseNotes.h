#pragma once

#include <QList>
#include <QString>

class QTextStream;

// One entry of a release's notes and the instrument family it concerns.
struct ReleaseNoteItem
{
    enum Target { Common = 0, Contour = 1, Profile = 2 };

    Target target = Common;
    QString text;
};

struct ReleaseNoteSection
{
    QString title;
    QList<ReleaseNoteItem> items;
};

// The notes of one release, read from one text file.
struct ReleaseNote
{
    QString contourVersion;
    QString profileVersion;
    QList<ReleaseNoteSection> sections;
};

// The program's release history, embedded as text files under ":/updates/updates/".
// A file holds "Версия(К):" and "Версия(П):" lines with the release's version for each
// instrument family, "*Section*" lines, and "-К- text" entries (О/0/O for both families,
// К/K for contour instruments, П/P for profilometers); "#" starts a comment.
namespace ReleaseNotes {

// Every embedded file, newest contour version first.
QList<ReleaseNote> loadAll();
QList<ReleaseNote> readResourceFiles();
// An empty record when the file cannot be opened.
ReleaseNote parseFile(const QString &path);
void parseLines(QTextStream &stream, ReleaseNote &note);
// Appends a section and returns true when the line starts one.
bool parseSectionLine(ReleaseNote &note, const QString &line);
// Appends an entry to the last section; an entry before any section is dropped.
void parseItemLine(ReleaseNote &note, const QString &line);
// Compares the numbers of two versions in turn (a missing one counts as 0), then the texts.
bool isNewerVersion(const QString &a, const QString &b);
void sortNewestFirst(QList<ReleaseNote> &notes);

// The page parts for the family of the configured instrument type.
QString versionHeaderHtml(const ReleaseNote &note);
QString sectionHtml(const ReleaseNoteSection &section);
QString toHtml(const QList<ReleaseNote> &notes);

} // namespace ReleaseNotes
