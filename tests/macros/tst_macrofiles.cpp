/*
 * Exercises the macro file functions against a real folder. The cases cover listing names, parsing
 * TAB separated step lines, refusing files that are binary, too large or over a step limit,
 * writing steps back, and keeping names from leaving the folder. Each case starts with the folder
 * removed. Cases either write raw bytes with TestEnvironment::writeFile and read them with
 * loadMacro, or save with saveMacro and compare the exact bytes. Loaded steps are compared field
 * by field with exact double equality.
 */
#include "MacroFiles.h"
#include "MacroNotices.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>

// Lets QList<MacroStep> be a QTest data column and a QFETCH target.
Q_DECLARE_METATYPE(QList<MacroStep>)

namespace {

QString macroFile(const QString &name)
{
    return macrosFolderPath() + QLatin1Char('/') + name;
}

// Values must be equal as doubles, with no tolerance.
bool sameSteps(const QList<MacroStep> &a, const QList<MacroStep> &b)
{
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i) {
        if (a[i].type != b[i].type || a[i].value != b[i].value)
            return false;
    }
    return true;
}

// Seventeen significant digits are enough to tell any two doubles apart, so a failure shows the
// exact loaded values.
QString describe(const QList<MacroStep> &steps)
{
    QStringList parts;
    for (const MacroStep &step : steps)
        parts << QStringLiteral("{%1, %2}").arg(step.type).arg(step.value, 0, 'g', 17);
    return parts.join(QLatin1Char(' '));
}

} // namespace

class TestMacroFiles : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // Each case starts from an empty folder, as the listing leaves it.
        QDir(macrosFolderPath()).removeRecursively();
        QVERIFY(listMacros().isEmpty());
    }

    void listsFilesByNameIgnoringCase()
    {
        // The names include a doubled .txt, an upper-case extension, a file that is not .txt and a
        // hidden file. Of these, only the hidden file is missing from the list, and the d.txt
        // folder is left out too.
        for (const char *name : {"b.txt", "A.txt", "a.txt.txt", "notes.doc", "C.TXT", ".hidden.txt"})
            QVERIFY(TestEnvironment::writeFile(macroFile(QString::fromLatin1(name)), "1\t1\n"));
        QVERIFY(QDir().mkpath(macroFile(QStringLiteral("d.txt"))));

        // Listing strips one trailing lower-case .txt (A.txt gives A, a.txt.txt gives a.txt) and
        // keeps other names whole. It then sorts ignoring case, so A comes before a.txt and b
        // before C.TXT.
        QCOMPARE(listMacros(), (QStringList{"A", "a.txt", "b", "C.TXT", "notes.doc"}));
        // The name keeps its inner ".txt"; a file that is no macro file loads as nothing.
        QVERIFY(sameSteps(loadMacro(QStringLiteral("a.txt")), {{1, 1}}));
        QVERIFY(loadMacro(QStringLiteral("notes.doc")).isEmpty());
        QVERIFY(loadMacro(QStringLiteral("missing")).isEmpty());
    }

    void listingCreatesTheFolder()
    {
        QDir(macrosFolderPath()).removeRecursively();
        QVERIFY(listMacros().isEmpty());
        // listMacros recreates the folder it found missing.
        QVERIFY(QDir(macrosFolderPath()).exists());
        QVERIFY(macrosFolderPath().endsWith(QStringLiteral("/Ardentix/Macross")));
    }

    void readsLines_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QList<MacroStep>>("steps");
        // Each row gives the bytes and the steps they must load as; the first three rows show that
        // CRLF and a missing final line end change nothing.
        const QList<MacroStep> example{{2, 5}, {1, 12.5}, {4, 0}};
        QTest::newRow("example") << QByteArray("2\t5\n1\t12.5\n4\t0\n") << example;
        QTest::newRow("crlf") << QByteArray("2\t5\r\n1\t12.5\r\n4\t0\r\n") << example;
        QTest::newRow("no final line end") << QByteArray("2\t5\n1\t12.5\n4\t0") << example;
        QTest::newRow("empty file") << QByteArray() << QList<MacroStep>{};
        // A comma stops the value from parsing, and an unparsed field counts as 0 instead of
        // dropping the line; the same holds for a code that is not a number.
        QTest::newRow("comma is no decimal point") << QByteArray("1\t12,5\n") << QList<MacroStep>{{1, 0}};
        QTest::newRow("code not a number") << QByteArray("x\t5\n") << QList<MacroStep>{{0, 5}};
        QTest::newRow("third field ignored") << QByteArray("1\t2\t3\n") << QList<MacroStep>{{1, 2}};
        QTest::newRow("negative and unknown code") << QByteArray("7\t-3.25\n") << QList<MacroStep>{{7, -3.25}};
        QTest::newRow("scientific") << QByteArray("1\t1e-05\n") << QList<MacroStep>{{1, 1e-5}};
        // Non-finite and overflowing values load as 0.
        QTest::newRow("nan") << QByteArray("1\tnan\n") << QList<MacroStep>{{1, 0}};
        QTest::newRow("inf") << QByteArray("1\tinf\n2\t-inf\n") << QList<MacroStep>{{1, 0}, {2, 0}};
        QTest::newRow("overflow") << QByteArray("1\t1e999\n") << QList<MacroStep>{{1, 0}};
        // Lines that are empty or hold only blanks, a CR included, are skipped.
        QTest::newRow("blank lines skipped")
            << QByteArray("\n2\t5\n\n  \r\n4\t0\n\n") << QList<MacroStep>{{2, 5}, {4, 0}};
        // A line without a TAB is a step with no value.
        QTest::newRow("no tab") << QByteArray("4\n") << QList<MacroStep>{{4, 0}};
        // Blanks around each field are trimmed, and a line starting with TAB has an empty code,
        // read as 0.
        QTest::newRow("blanks around fields")
            << QByteArray(" 1 \t 2.5 \r\n\t3\n") << QList<MacroStep>{{1, 2.5}, {0, 3}};
        // A leading byte order mark is skipped before the first code.
        QTest::newRow("byte order mark") << QByteArray("\xEF\xBB\xBF" "2\t5\n") << QList<MacroStep>{{2, 5}};
        // A no-break space is a blank too; other letters make no number.
        QTest::newRow("text of other scripts")
            << QByteArray("\xC2\xA0\n\xC2\xA0" "3\t\xD0\xB4\n") << QList<MacroStep>{{3, 0}};
        // A CR alone ends no line, so 1, CR, 2 form one code that does not parse and becomes 0.
        QTest::newRow("lone CR ends no line") << QByteArray("1\r2\t5\n") << QList<MacroStep>{{0, 5}};
        // The file is read in pieces: lines longer than a piece read whole.
        QTest::newRow("lines longer than a read")
            << QByteArray(100000, ' ') + "2\t5\r\n1\t" + QByteArray(140000, ' ') + "12.5\r\n"
            << QList<MacroStep>{{2, 5}, {1, 12.5}};
    }

    void readsLines()
    {
        QFETCH(QByteArray, content);
        QFETCH(QList<MacroStep>, steps);
        QVERIFY(TestEnvironment::writeFile(macroFile(QStringLiteral("m.txt")), content));
        const QList<MacroStep> loaded = loadMacro(QStringLiteral("m"));
        // On failure, the loaded steps are printed.
        QVERIFY2(sameSteps(loaded, steps), qPrintable(describe(loaded)));
    }

    // A file that is no macro is not read at all; one at the limit is.
    void refusesFilesThatAreNoMacro_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<int>("steps");
        // A NUL byte marks a file as binary. The second row places it after 200000 lines of 6
        // bytes, 1200000 bytes in, so the check covers more than the start of the file.
        QTest::newRow("binary") << QByteArray("1\t5\n\0\x89PNG\n", 11) << "файл не текстовый" << 0;
        QTest::newRow("binary a megabyte in") << QByteArray("1\t0.5\n").repeated(200000) + QByteArray(1, '\0')
                                              << "файл не текстовый" << 0;
        // maxMacroFileBytes - 6 newlines plus the 6-byte line make a file of exactly
        // maxMacroFileBytes, which still loads its one step; one byte more is refused for its
        // size.
        QByteArray full(maxMacroFileBytes - 6, '\n');
        full.append("1\t0.5\n");
        QTest::newRow("as large as may be") << full << QString() << 1;
        QTest::newRow("a byte larger") << full + "\n" << "файл больше 16 МБ" << 0;
    }

    void refusesFilesThatAreNoMacro()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, reason);
        QFETCH(int, steps);
        QVERIFY(TestEnvironment::writeFile(macroFile(QStringLiteral("m.txt")), content));
        // The spy on the shared notices shows whether a refusal is reported there.
        QSignalSpy told(&MacroNotices::instance(), &MacroNotices::fileRefused);
        QString problem;
        // Given a place for the reason, loadMacro stores the reason there and emits nothing.
        QCOMPARE(loadMacro(QStringLiteral("m"), &problem).size(), steps);
        QCOMPARE(problem, reason);
        QCOMPARE(told.count(), 0);
        // Asked without a place for the reason, the refusal goes to the notices.
        QCOMPARE(loadMacro(QStringLiteral("m")).size(), steps);
        // Given no such place, exactly one fileRefused carries the macro name and the reason, and
        // a file that loads emits nothing.
        QCOMPARE(told.count(), reason.isEmpty() ? 0 : 1);
        if (!reason.isEmpty())
            QCOMPARE(told.first(), (QVariantList{QStringLiteral("m"), reason}));
        // A refusal never alters the file.
        QCOMPARE(TestEnvironment::readFile(macroFile(QStringLiteral("m.txt"))), content);
    }

    // With a step limit, blank lines do not count, and reading stops past the limit.
    void refusesMoreStepsThanTheLimit_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("steps");
        // Three steps, each followed by blank lines; blank lines do not count toward the limit of
        // 3, so all three load.
        QTest::newRow("at the limit") << QByteArray("1\t0.5\n\n  \n").repeated(3) << 3;
        QTest::newRow("one past") << QByteArray("1\t0.5\n").repeated(4) << -1;
        // The trailing 4 has no TAB but still counts as a fourth step.
        QTest::newRow("one past, no line end") << QByteArray("1\t0.5\n").repeated(3) + "4" << -1;
        // Reading ends at the step past the limit: what lies further is never looked at.
        QTest::newRow("one past, binary a megabyte in")
            << QByteArray("1\t0.5\n").repeated(200000) + QByteArray(1, '\0') << -1;
        QTest::newRow("a byte past the limit of text stays too large")
            << QByteArray(int(maxMacroFileBytes) + 1, '\n') << -2;
    }

    void refusesMoreStepsThanTheLimit()
    {
        QFETCH(QByteArray, content);
        QFETCH(int, steps);
        QVERIFY(TestEnvironment::writeFile(macroFile(QStringLiteral("m.txt")), content));
        QString problem;
        // -1 marks a step-limit refusal and -2 a size refusal; both load no steps, hence
        // qMax(steps, 0).
        QCOMPARE(loadMacro(QStringLiteral("m"), &problem, 3).size(), qMax(steps, 0));
        const QString reason = steps == -1 ? QStringLiteral("больше 3 шагов")
                             : steps == -2 ? QStringLiteral("файл больше 16 МБ")
                                           : QString();
        QCOMPARE(problem, reason);
    }

    void writesOneLinePerStep_data()
    {
        QTest::addColumn<QList<MacroStep>>("steps");
        QTest::addColumn<QByteArray>("content");
        // Each step becomes code, TAB, value and a newline; an empty list writes an empty file.
        QTest::newRow("example") << QList<MacroStep>{{2, 5}, {1, 12.5}, {4, 0}}
                                 << QByteArray("2\t5\n1\t12.5\n4\t0\n");
        QTest::newRow("empty") << QList<MacroStep>{} << QByteArray();
        // The editor's extremes 999.999, 0.001 and 1000 are written in full.
        QTest::newRow("editor limits") << QList<MacroStep>{{1, 999.999}, {3, 0.001}, {2, 1000}}
                                       << QByteArray("1\t999.999\n3\t0.001\n2\t1000\n");
        // Values are written with six significant digits, so 0.00001 becomes 1e-05 and 1234567
        // becomes 1.23457e+06, losing its last digit.
        QTest::newRow("outside the editor's range")
            << QList<MacroStep>{{1, 0.00001}, {2, 1234567}, {3, -2.5}}
            << QByteArray("1\t1e-05\n2\t1.23457e+06\n3\t-2.5\n");
    }

    void writesOneLinePerStep()
    {
        QFETCH(QList<MacroStep>, steps);
        QFETCH(QByteArray, content);
        QVERIFY(saveMacro(QStringLiteral("m"), steps));
        QCOMPARE(TestEnvironment::readFile(macroFile(QStringLiteral("m.txt"))), content);
        // The saved macro appears in the listing under its name without .txt.
        QVERIFY(listMacros().contains(QStringLiteral("m")));
    }

    void savingReplacesTheWholeMacro()
    {
        QVERIFY(saveMacro(QStringLiteral("m"), {{1, 1}, {2, 2}, {3, 3}}));
        // The second save overwrites the first instead of appending, leaving only {4, 0}.
        QVERIFY(saveMacro(QStringLiteral("m"), {{4, 0}}));
        QVERIFY(sameSteps(loadMacro(QStringLiteral("m")), {{4, 0}}));
        // The name that means "no macro" in the settings is still a name a file can have.
        const QString none = QStringLiteral("Нет макроса");
        QVERIFY(saveMacro(none, {{1, 2}}));
        QVERIFY(listMacros().contains(none));
        QVERIFY(sameSteps(loadMacro(none), {{1, 2}}));
    }

    void failedSaveKeepsTheOldMacro()
    {
        // A folder where the file should go: nothing can be written there.
        QVERIFY(QDir().mkpath(macroFile(QStringLiteral("x.txt"))));
        // The save fails and the folder stays in place.
        QVERIFY(!saveMacro(QStringLiteral("x"), {{1, 1}}));
        QVERIFY(QFileInfo(macroFile(QStringLiteral("x.txt"))).isDir());

        // The folder is missing: saving does not create it.
        QVERIFY(saveMacro(QStringLiteral("kept"), {{2, 7}}));
        QDir(macrosFolderPath()).removeRecursively();
        // With the folder removed, saving fails and does not recreate the folder.
        QVERIFY(!saveMacro(QStringLiteral("kept"), {{1, 1}}));
        QVERIFY(!QDir(macrosFolderPath()).exists());
    }

    void namesWithSeparatorsNeverReachAPath()
    {
        // outside.txt is a valid macro file, but not in the macro folder.
        const QString outside = macrosFolderPath() + QStringLiteral("/../outside.txt");
        QVERIFY(TestEnvironment::writeFile(outside, "1\t5\n"));
        // Both separators are refused on load, so the valid file one level up is never read.
        QVERIFY(loadMacro(QStringLiteral("../outside")).isEmpty());
        QVERIFY(loadMacro(QStringLiteral("..\\outside")).isEmpty());
        QVERIFY(!saveMacro(QStringLiteral("../outside"), {{2, 2}}));
        QVERIFY(!saveMacro(QStringLiteral("sub/name"), {{2, 2}}));
        // The file outside is unchanged, byte for byte, after the refused saves.
        QCOMPARE(TestEnvironment::readFile(outside), QByteArray("1\t5\n"));
        QVERIFY(!isValidMacroName(QStringLiteral("a/b")));
        QVERIFY(!isValidMacroName(QStringLiteral("a\\b")));
        QVERIFY(isValidMacroName(QStringLiteral("..a")));
    }

    void everyEditorValueReadsBackExactly()
    {
        // Every value from 0 to 1000 in steps of 0.001, 1000001 values in all.
        QList<MacroStep> steps;
        steps.reserve(1000001);
        for (int i = 0; i <= 1000000; ++i)
            steps.append({1, i / 1000.0});
        // Each value needs at most six significant digits (999.999 is the longest). The six-digit
        // text therefore parses back to the double nearest that decimal, which is also what i /
        // 1000.0 gives.
        QVERIFY(saveMacro(QStringLiteral("all"), steps));
        const QList<MacroStep> loaded = loadMacro(QStringLiteral("all"));
        QCOMPARE(loaded.size(), steps.size());
        for (int i = 0; i < steps.size(); ++i) {
            // The first mismatch fails with its index and its 17-digit value.
            if (loaded[i].value != steps[i].value)
                QFAIL(qPrintable(QStringLiteral("%1 read back as %2").arg(i).arg(loaded[i].value, 0, 'g', 17)));
        }
    }
};

// The generated moc file must be included after the Q_OBJECT class declared in this .cpp.
ARDENTIX_TEST_MAIN(TestMacroFiles)
#include "tst_macrofiles.moc"
