/*
 * Tests how release-note text is parsed into versions, sections and items, how versions are
 * ordered, and how notes become the HTML page shown for the current instrument family. The helpers
 * push text through ReleaseNotes::parseLines via an in-memory stream, flatten a parsed note into
 * one comparable line, and build bare notes that carry only versions. The HTML cases depend on
 * Settings::instance().device_type, which each test sets before rendering; the value persists in
 * the singleton for later tests. The last cases load the embedded notes and check that the about
 * box and the update list dialog both show the newest release.
 */
#include "InfoWindow.h"
#include "ReleaseNotes.h"
#include "Settings.h"
#include "TestEnvironment.h"
#include "UpdateListDialog.h"

#include <QLabel>
#include <QPushButton>
#include <QTextStream>

namespace {

// Works on a copy because QTextStream needs a pointer to a mutable QString. The note starts
// default-constructed, so any version parseLines never sets stays empty; the rows that expect ""
// depend on this.
ReleaseNote parse(const QString &text)
{
    QString copy = text;
    QTextStream stream(&copy);
    ReleaseNote note;
    ReleaseNotes::parseLines(stream, note);
    return note;
}

// "title: target=text; ..." per section, sections separated by " | ".
QString describe(const ReleaseNote &note)
{
    // Each target prints as its integer value. The rows show that the letters О, 0 and O become 0,
    // К and K become 1, and П and P become 2, so a Contour item "d" in section "S" prints as "S:
    // 1=d". A section with no items prints as "title: " with nothing after it.
    QStringList sections;
    for (const ReleaseNoteSection &section : note.sections) {
        QStringList items;
        for (const ReleaseNoteItem &item : section.items)
            items << QStringLiteral("%1=%2").arg(int(item.target)).arg(item.text);
        sections << section.title + QStringLiteral(": ") + items.join(QStringLiteral("; "));
    }
    return sections.join(QStringLiteral(" | "));
}

// Sets only the two version strings and leaves sections empty, so a sort can be checked on
// versions alone.
ReleaseNote note(const QString &contour, const QString &profile)
{
    ReleaseNote n;
    n.contourVersion = contour;
    n.profileVersion = profile;
    return n;
}

// Both versions, a shared section with one item per target, a contour-only section and an empty
// section. The expected pages leave out the other family's items, any section left with no items
// for the family, and the empty section.
const char *twoFamilies = "Версия(К): 3.1\n"
                          "Версия(П): 7.2\n"
                          "*Общие*\n"
                          "-О- для всех\n"
                          "-К- только контур\n"
                          "-П- только профиль\n"
                          "*Контур*\n"
                          "-К- ещё контур\n"
                          "*Пустой*\n";

} // namespace

class TestReleaseNotes : public QObject
{
    Q_OBJECT

private slots:
    // The rows fix the accepted forms. The space after the colon is optional, the prefix is
    // case-insensitive, and surrounding blanks and \r are trimmed. A repeated version line
    // overwrites the earlier one. Spaces inside the dashes are allowed, lower-case and unknown
    // letters drop the line, "#" lines are skipped even when they look like sections or entries,
    // "**" does not open a section, every star is removed from a title, items that come before any
    // section are lost, and blank lines do not close a section.
    void linesBecomeRecords_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("contour");
        QTest::addColumn<QString>("profile");
        QTest::addColumn<QString>("sections");

        QTest::newRow("versions") << "Версия(К): 2.0.1\nВерсия(П):1.4\n" << "2.0.1" << "1.4" << "";
        QTest::newRow("lower-case prefix, blanks") << "  версия(к):   2.0.1  \r\nВЕРСИЯ(П): 1.4\r\n"
                                                   << "2.0.1" << "1.4" << "";
        QTest::newRow("later version wins") << "Версия(К): 1\nВерсия(К): 2\n" << "2" << "" << "";
        QTest::newRow("every letter")
            << "*S*\n-О-a\n- 0 - b\n-O-  c\n-К- d\n-  K  -e\n-П- f\n-P-g\n"
            << "" << ""
            << "S: 0=a; 0=b; 0=c; 1=d; 1=e; 2=f; 2=g";
        QTest::newRow("other and lower-case letters ignored")
            << "*S*\n-X- x\n-к- k\n-п- p\n-о- o\n- no letter\n-К- kept\n" << "" << "" << "S: 1=kept";
        QTest::newRow("comments and short stars")
            << "# *not a section*\n#-К- not an entry\n**\n*Раздел*\n-О- a\n" << "" << ""
            << "Раздел: 0=a";
        QTest::newRow("stars removed from the title") << "**Раздел*один**\n" << "" << ""
                                                      << "Разделодин: ";
        QTest::newRow("entry before any section dropped") << "-О- lost\n*S*\n-О- kept\n" << ""
                                                          << "" << "S: 0=kept";
        QTest::newRow("sections in order") << "*A*\n-К- 1\n\n*B*\n-П- 2\n" << "" << ""
                                           << "A: 1=1 | B: 2=2";
    }
    void linesBecomeRecords()
    {
        QFETCH(QString, text);
        QFETCH(QString, contour);
        QFETCH(QString, profile);
        QFETCH(QString, sections);
        const ReleaseNote n = parse(text);
        QCOMPARE(n.contourVersion, contour);
        QCOMPARE(n.profileVersion, profile);
        QCOMPARE(describe(n), sections);
    }

    // The rows pin isNewerVersion. It is strict, so equal versions are not newer. Numbers are
    // compared as numbers (10 > 9), and a longer version with the same prefix counts as newer
    // (2.0.0 over 2.0). A suffix such as " beta" does not beat a higher number, text without
    // digits is compared as text, and an empty version is older than any other.
    void versionsCompareByNumberThenText_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<bool>("newer");
        QTest::newRow("2.0.10 > 2.0.9") << "2.0.10" << "2.0.9" << true;
        QTest::newRow("2.0.9 < 2.0.10") << "2.0.9" << "2.0.10" << false;
        QTest::newRow("10.0.1 > 10.0.0 beta") << "10.0.1" << "10.0.0 beta" << true;
        QTest::newRow("10.0.0 beta < 10.0.1") << "10.0.0 beta" << "10.0.1" << false;
        QTest::newRow("2.0.0 > 2.0") << "2.0.0" << "2.0" << true;
        QTest::newRow("2.0 < 2.0.0") << "2.0" << "2.0.0" << false;
        QTest::newRow("equal") << "2.1" << "2.1" << false;
        QTest::newRow("no digits") << "b" << "a" << true;
        QTest::newRow("empty is oldest") << "0.1" << "" << true;
    }
    void versionsCompareByNumberThenText()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(bool, newer);
        QCOMPARE(ReleaseNotes::isNewerVersion(a, b), newer);
    }

    // Sorting uses contourVersion. 10.x comes before 2.x because components compare numerically,
    // "10.0.0 beta" falls below "10.0.1", and the empty version ends up last.
    void notesSortNewestFirst()
    {
        QList<ReleaseNote> notes{note("2.0.9", ""), note("10.0.0 beta", ""), note("2.0.10", ""),
                                 note("10.0.1", ""), note("", "")};
        ReleaseNotes::sortNewestFirst(notes);
        QStringList order;
        for (const ReleaseNote &n : notes)
            order << n.contourVersion;
        QCOMPARE(order, (QStringList{"10.0.1", "10.0.0 beta", "2.0.10", "2.0.9", ""}));
    }

    // Types 0 and 1 get the contour page and types 2 to 4 get the profile page. Each page has its
    // family's version in <h2>, the shared items plus that family's items, no section whose list
    // would be empty, and an <hr> after the note.
    void pageShowsTheFamilyOfTheInstrument_data()
    {
        QTest::addColumn<int>("deviceType");
        QTest::addColumn<QString>("page");
        const QString contour = "<h2>3.1</h2><h3>Общие</h3><ul><li>для всех</li><li>только контур</li>"
                                "</ul><h3>Контур</h3><ul><li>ещё контур</li></ul><hr>";
        const QString profile = "<h2>7.2</h2><h3>Общие</h3><ul><li>для всех</li><li>только профиль"
                                "</li></ul><hr>";
        QTest::newRow("contour") << 0 << contour;
        QTest::newRow("contour with profile head") << 1 << contour;
        QTest::newRow("profilometer") << 2 << profile;
        QTest::newRow("profilometer 3") << 3 << profile;
        QTest::newRow("profilometer 4") << 4 << profile;
    }
    void pageShowsTheFamilyOfTheInstrument()
    {
        QFETCH(int, deviceType);
        QFETCH(QString, page);
        Settings::instance().device_type = deviceType;
        QCOMPARE(ReleaseNotes::toHtml({parse(twoFamilies)}),
                 "<html><body style='font-family: sans-serif;'>" + page + "</body></html>");
    }

    // Version, title and item text are HTML-escaped. An empty list gives a bare italic message
    // with no html/body wrapper. An unreadable file still parses to an empty note, and that note
    // still renders as an empty header and a rule.
    void textIsEscapedAndNoNotesAreSaid()
    {
        Settings::instance().device_type = 0;
        const ReleaseNote n = parse("Версия(К): 1 <beta>\n*A & B*\n-О- x < y & z\n");
        QCOMPARE(ReleaseNotes::versionHeaderHtml(n), QStringLiteral("<h2>1 &lt;beta&gt;</h2>"));
        QCOMPARE(ReleaseNotes::sectionHtml(n.sections.first()),
                 QStringLiteral("<h3>A &amp; B</h3><ul><li>x &lt; y &amp; z</li></ul>"));
        QCOMPARE(ReleaseNotes::toHtml({}), QStringLiteral("<i>Файлы не найдены.</i>"));

        // A file that cannot be read still gives a header and a rule.
        const ReleaseNote missing = ReleaseNotes::parseFile(QStringLiteral(":/updates/updates/none.txt"));
        QVERIFY(missing.contourVersion.isEmpty() && missing.sections.isEmpty());
        QCOMPARE(ReleaseNotes::toHtml({missing}),
                 QStringLiteral("<html><body style='font-family: sans-serif;'><h2></h2><hr></body></html>"));
    }

    // The embedded notes need both versions and at least one section each. They must come strictly
    // newest first by contour version, so two notes with equal versions would fail. Across all
    // notes at least one item must target each family.
    void embeddedNotesCoverBothFamiliesNewestFirst()
    {
        const QList<ReleaseNote> notes = ReleaseNotes::loadAll();
        QVERIFY(notes.size() >= 2);
        bool contourEntry = false, profileEntry = false;
        for (int i = 0; i < notes.size(); ++i) {
            QVERIFY(!notes.at(i).contourVersion.isEmpty());
            QVERIFY(!notes.at(i).profileVersion.isEmpty());
            QVERIFY(!notes.at(i).sections.isEmpty());
            if (i > 0)
                QVERIFY(ReleaseNotes::isNewerVersion(notes.at(i - 1).contourVersion,
                                                     notes.at(i).contourVersion));
            for (const ReleaseNoteSection &section : notes.at(i).sections)
                for (const ReleaseNoteItem &item : section.items) {
                    contourEntry |= item.target == ReleaseNoteItem::Contour;
                    profileEntry |= item.target == ReleaseNoteItem::Profile;
                }
        }
        QVERIFY(contourEntry && profileEntry);
    }

    void newestNoteIsTheReleaseInTheAboutBox_data()
    {
        QTest::addColumn<int>("deviceType");
        QTest::newRow("contour instrument") << 0;
        QTest::newRow("profilometer") << 2;
    }
    // The about box label reads "Версия: " followed by the version; mid(8) drops that 8-character
    // prefix. The dialog's first <h2> must hold the same text. For "<h2>3.1</h2>" at head 0, the
    // closing tag is at 7, so the length is 7 - 0 - 4 = 3 and the result is "3.1". Type 0 compares
    // contour versions and the other row compares profile versions.
    void newestNoteIsTheReleaseInTheAboutBox()
    {
        QFETCH(int, deviceType);
        Settings::instance().device_type = deviceType;
        QString about;
        InfoWindow info;
        for (QLabel *label : info.findChildren<QLabel *>()) {
            if (label->text().startsWith(QStringLiteral("Версия: ")))
                about = label->text().mid(8);
        }
        QVERIFY(!about.isEmpty());

        // The list of updates opens with that release, and none is newer.
        UpdateListDialog dialog;
        const QString page = dialog.findChild<QLabel *>(QStringLiteral("notesLabel"))->text();
        const int head = page.indexOf(QStringLiteral("<h2>"));
        QVERIFY(head >= 0);
        QCOMPARE(page.mid(head + 4, page.indexOf(QStringLiteral("</h2>"), head) - head - 4), about);
        for (const ReleaseNote &n : ReleaseNotes::loadAll()) {
            const QString version = deviceType == 0 ? n.contourVersion : n.profileVersion;
            QVERIFY2(!ReleaseNotes::isNewerVersion(version, about), qPrintable(version));
        }
    }

    // Each round builds a fresh dialog. The close button must accept, Escape must reject, and the
    // dialog must be hidden either way. The label has to equal a fresh render of all loaded notes.
    void dialogShowsThePageAndClosesWithEscape()
    {
        Settings::instance().device_type = 2;
        for (bool byEscape : {false, true}) {
            UpdateListDialog dialog;
            QCOMPARE(dialog.windowTitle(), QStringLiteral("Список обновлений"));
            QVERIFY(!(dialog.windowFlags() & Qt::WindowContextHelpButtonHint));
            auto *label = dialog.findChild<QLabel *>(QStringLiteral("notesLabel"));
            QVERIFY(label);
            QCOMPARE(label->text(), ReleaseNotes::toHtml(ReleaseNotes::loadAll()));
            QVERIFY(label->text().contains(QStringLiteral("<h2>")));
            dialog.show();
            QVERIFY(QTest::qWaitForWindowExposed(&dialog));
            if (byEscape) {
                QTest::keyClick(&dialog, Qt::Key_Escape);
                QCOMPARE(dialog.result(), int(QDialog::Rejected));
            } else {
                QTest::mouseClick(dialog.findChild<QPushButton *>(QStringLiteral("closeButton")),
                                  Qt::LeftButton);
                QCOMPARE(dialog.result(), int(QDialog::Accepted));
            }
            QVERIFY(!dialog.isVisible());
        }
    }
};

ARDENTIX_TEST_MAIN(TestReleaseNotes)
#include "tst_releasenotes.moc"
