// Bad input at every door of the whole program: each is refused with a message that
// says so, no file is written over, and the next good input works.
#include "ContourRoadSupport.h"
#include "ContourTrace.h"
#include "FileRoadSupport.h"
#include "Logger.h"
#include "MacroFiles.h"
#include "MacrosCreatorWidget.h"
#include "WorkspaceArea.h"
#include "Plot.h"
#include "ProfileTrace.h"
#include "TraceSaver.h"

#include <QDesktopServices>
#include <QDir>
#include <QInputDialog>
#include <QPushButton>
#include <QStatusBar>
#include <QtMath>

namespace {

// Builds a two-column trace: x every 2.5 units, and z a sine of amplitude 1.5 whose period is 120
// x units, which is 48 samples. For example, i = 12 gives x = 30, a quarter period, so z = 1.5.
TData sineProfile(int n)
{
    TData t(2);
    for (int i = 0; i < n; ++i) {
        t[0] << 2.5 * i;
        t[1] << 1.5 * std::sin(2 * M_PI * 2.5 * i / 120);
    }
    return t;
}

// Writes a profile trace with filter 800 in the local format and returns whether the save worked.
// It serves as the good file and as the source of the cut copies.
bool writeProfile(const QString &path, int points)
{
    ProfileTrace trace;
    trace.filter = 800;
    trace.setRawData(sineProfile(points));
    return TraceSaver().save(LOCAL_FORMAT, path, &trace);
}

// The loop runs from 0 to 800 inclusive, so the contour has 801 points: x steps by 10, z swings 50
// around 500, and the probe column is all zeros. The 801 is the bound checked for the cut contour.
bool writeContour(const QString &path)
{
    ContourTrace trace(CONTOUR);
    QVector<double> x, z, probe;
    for (int i = 0; i <= 800; ++i) {
        x << 10.0 * i;
        z << 500 + 50 * std::sin(i / 70.0);
        probe << 0;
    }
    trace.setRawData({x, z, probe});
    return TraceSaver().save(LOCAL_FORMAT, path, &trace);
}

// Every file of the folder with its content.
QMap<QString, QByteArray> folderContent(const QString &folder)
{
    // Keyed by file name, so comparing two snapshots catches a file added, removed or changed.
    // Only plain files are read; subfolders are not.
    QMap<QString, QByteArray> files;
    for (const QFileInfo &info : QDir(folder).entryInfoList(QDir::Files))
        files.insert(info.fileName(), TestEnvironment::readFile(info.filePath()));
    return files;
}

QByteArray dxfLine(double x1, double y1, double x2, double y2)
{
    // Each group code and its value sit on lines of their own; the doubles are formatted by
    // QString::arg's default.
    return QStringLiteral("0\nLINE\n100\nAcDbEntity\n8\n0\n100\nAcDbLine\n10\n%1\n20\n%2\n30\n0\n11\n%3\n21\n%4\n31\n0\n")
        .arg(x1)
        .arg(y1)
        .arg(x2)
        .arg(y2)
        .toLatin1();
}

QByteArray dxfInsert(const char *block, double x, double y)
{
    return QStringLiteral("0\nINSERT\n100\nAcDbEntity\n8\n0\n100\nAcDbBlockReference\n2\n%1\n10\n%2\n20\n%3\n30\n0\n")
        .arg(QLatin1String(block))
        .arg(x)
        .arg(y)
        .toLatin1();
}

// A small file that unfolds into far more elements than any drawing has: a block of 400
// lines inserted 400 times.
QByteArray blockBomb()
{
    // Block B is defined with 400 lines and then inserted 400 times, so it unfolds into 400 × 400
    // = 160000 elements. That is above the 100000 named in the status message the drawing test
    // expects.
    QByteArray dxf = "0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n100\nAcDbEntity\n8\n0\n100\nAcDbBlockBegin\n2\nB\n10\n0\n20\n0\n";
    for (int i = 0; i < 400; ++i)
        dxf += dxfLine(i, 0, i, 1);
    dxf += "0\nENDBLK\n100\nAcDbBlockEnd\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n";
    for (int i = 0; i < 400; ++i)
        dxf += dxfInsert("B", 0, i);
    dxf += "0\nENDSEC\n0\nEOF\n";
    return dxf;
}

QByteArray smallDrawing()
{
    // Three joined segments, with a step of 0.5 up at x = 4. Once the drawing is taken, the test
    // waits for at least three more visible plot items.
    return "0\nSECTION\n2\nENTITIES\n" + dxfLine(0, 0, 4, 0) + dxfLine(4, 0, 4, 0.5) + dxfLine(4, 0.5, 8, 0.5)
         + "0\nENDSEC\n0\nEOF\n";
}

int visibleItems(QCustomPlot *plot)
{
    // Only visible items are counted, so items that exist but are hidden do not change the result.
    int count = 0;
    for (int i = 0; i < plot->itemCount(); ++i)
        count += plot->item(i)->visible() ? 1 : 0;
    return count;
}

// The texts of the message boxes shown without holding the program (its notices).
QStringList notices()
{
    QStringList texts;
    // Modal boxes are left out: the tests gather those separately through their modal answering,
    // and a notice must not be among them.
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        auto *box = qobject_cast<QMessageBox *>(widget);
        if (box && box->isVisible() && !box->isModal())
            texts << box->text();
    }
    return texts;
}

void closeNotices()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        auto *box = qobject_cast<QMessageBox *>(widget);
        if (box && box->isVisible() && !box->isModal())
            box->close();
    }
}

QByteArray pictureBytes()
{
    // The length 33 is given so the literal is not cut at its first zero byte. The 400 filler
    // bytes bring the total to 433.
    QByteArray png("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x10\0\0\0\x10\x08\x06\0\0\0\x1f\xf3\xff" "a", 33);
    return png + QByteArray(400, '\xa7');
}

} // namespace

// Runs the whole program's file, drawing, macro and template inputs with bad content. Each test
// function builds its own road, so no state carries from one to the next except openedUrls.
class TestRoadBadInput : public QObject
{
    Q_OBJECT

public slots:
    // A public slot, so QDesktopServices::setUrlHandler can call it by the name "opened". It
    // records each file URL the program asks to open.
    void opened(const QUrl &url) { openedUrls << url; }

private slots:
    void badTraceFilesAreRefused_data();
    void badTraceFilesAreRefused();
    void hostileDrawingIsRefused();
    void brokenMacroFileLeavesTheEditorAsItWas_data();
    void brokenMacroFileLeavesTheEditorAsItWas();
    void brokenMacroOnStartIsToldAndTheRecordingGoesOn_data();
    void brokenMacroOnStartIsToldAndTheRecordingGoesOn();
    void refusedWordTemplateLeavesTheBuiltInOne();

private:
    QList<QUrl> openedUrls;
};

void TestRoadBadInput::badTraceFilesAreRefused_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    // Whether the points read before the fault stay listed (the reader keeps them).
    QTest::addColumn<bool>("partLeft");

    // The same bytes go under names for both kinds of trace file, so each reader is tried on
    // content that is no trace.
    const QByteArray png = pictureBytes();
    QTest::newRow("a picture named as a trace") << "photo.txt" << png << false;
    QTest::newRow("a text that is no trace") << "notes.txt" << QByteArray("Замеры вала, партия 12\nRa 0,8\n") << false;
    QTest::newRow("a picture named as a .362 record") << "photo.362" << png << false;
    // 600 zero bytes, cut short under the record's own extension.
    QTest::newRow("a .362 record cut short") << "cut.362" << QByteArray(600, '\0') << false;

    // The folder lives only while the rows are made, so the whole files are read into bytes first
    // and cut from those.
    QTemporaryDir dir;
    QVERIFY(writeProfile(dir.filePath("whole.txt"), 3000));
    const QByteArray whole = TestEnvironment::readFile(dir.filePath("whole.txt"));
    // Three fifths keeps the header and part of the points, so a part is expected to stay listed.
    QTest::newRow("a profile trace cut short") << "cut.txt" << whole.left(whole.size() * 3 / 5) << true;
    // Only 40 bytes survive, too few to get past the header, so nothing stays listed.
    QTest::newRow("a profile trace cut in its header") << "header.txt" << whole.left(40) << false;
    QVERIFY(writeContour(dir.filePath("contour.txt")));
    const QByteArray contour = TestEnvironment::readFile(dir.filePath("contour.txt"));
    // A few bytes past half of the contour file; the row name says the cut lands inside a row.
    QTest::newRow("a contour trace cut inside a row") << "row.txt" << contour.left(contour.size() / 2 + 3) << true;
}

void TestRoadBadInput::badTraceFilesAreRefused()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(bool, partLeft);
    FileRoad road;
    QVERIFY(road.start());
    const QString file = road.path(name);
    QVERIFY(TestEnvironment::writeFile(file, content));
    QVERIFY(writeProfile(road.path("good.txt"), 2000));
    // The snapshot already holds the bad file and good.txt, so the later comparisons prove that
    // opening writes nothing in the folder.
    const auto before = folderContent(road.folder.path());

    QStringList messages;
    QVERIFY(road.openFile(file, &messages));
    QVERIFY2(messages.size() == 1, qPrintable(messages.join('\n')));
    // Exactly one message is expected, and it names the full path of the refused file.
    QCOMPARE(messages.first(), QStringLiteral("Error: Error in ") + file);
    QCOMPARE(road.list()->traces.size(), partLeft ? 1 : 0);
    if (partLeft) {
        // Fewer than the whole files held (3000 and 801 points).
        const int points = road.list()->traces.first()->rawDataSnapshot()[0].size();
        // Only the cut.txt and row.txt rows reach here; row.txt is checked against the contour's
        // 801 points, cut.txt against 3000.
        QVERIFY2(points > 0 && points < (name == "row.txt" ? 801 : 3000), qPrintable(QString::number(points)));
    }
    QCOMPARE(folderContent(road.folder.path()), before);

    // The program goes on: the menus are back and a good file opens without a word.
    QVERIFY(road.window->menuBar()->isEnabled());
    messages.clear();
    QVERIFY(road.openFile(road.path("good.txt"), &messages));
    QVERIFY2(messages.isEmpty(), qPrintable(messages.join('\n')));
    // The good file adds the last main trace, with all 2000 points of its write.
    QCOMPARE(road.mains().last()->rawDataSnapshot()[0].size(), 2000);
    QCOMPARE(folderContent(road.folder.path()), before);
}

void TestRoadBadInput::hostileDrawingIsRefused()
{
    FileRoad road;
    QVERIFY(road.start());
    QVERIFY(writeContour(road.path("part.txt")));
    QVERIFY(TestEnvironment::writeFile(road.path("bomb.dxf"), blockBomb()));
    QVERIFY(TestEnvironment::writeFile(road.path("part.dxf"), smallDrawing()));
    QByteArray cut = smallDrawing();
    // The cut starts at the last "11\n", the end-point group of the third line. It drops
    // everything after that point, including ENDSEC and EOF, and leaves the file ending just after
    // a newline. Its count of newlines is therefore the line number the message must name.
    cut.truncate(cut.lastIndexOf("11\n"));
    QVERIFY(TestEnvironment::writeFile(road.path("cut.dxf"), cut));
    QVERIFY(road.openFile(road.path("part.txt")));
    // The measurement tool opens a second tab, whose plot, tool bar, DXF action, plane button and
    // status bar are looked up by name.
    QTest::mouseClick(road.toolButton("actionToMeasurement"), Qt::LeftButton);
    QCOMPARE(road.tabs()->count(), 2);
    QWidget *tab = road.tabs()->widget(1);
    auto *plot = tab->findChild<Plot *>(QStringLiteral("plot"));
    auto *bar = tab->findChild<QToolBar *>(QStringLiteral("toolBar"));
    auto *dxf = tab->findChild<QAction *>(QStringLiteral("actionDXF"));
    auto *button = tab->findChild<QPushButton *>(QStringLiteral("pushButtonDXFPlane"));
    auto *status = tab->findChild<QStatusBar *>(QStringLiteral("statusbar"));
    QVERIFY(plot && bar && dxf && button && status);
    // A refused drawing leaves only its tool, inert and without a value, until it is deleted.
    QTest::mouseClick(bar->widgetForAction(dxf), Qt::LeftButton);
    // Clicking the DXF tool shows the plane button; a click on that button asks for the drawing
    // file.
    QTRY_VERIFY(button->isVisible());
    const int itemsBefore = visibleItems(plot);
    const auto before = folderContent(road.folder.path());

    QStringList messages;
    // Every file dialog is answered with the bomb's path. messages must stay empty, because the
    // refusal is shown only in the status bar.
    road.answerModals(&messages, [&](const QString &) { return road.path("bomb.dxf"); });
    QTest::mouseClick(button, Qt::LeftButton);
    // The timeout of 30 s leaves room for unfolding the 160000 elements before the refusal
    // appears.
    QTRY_VERIFY_WITH_TIMEOUT(status->currentMessage().contains(QStringLiteral("Чертёж не загружен")), 30000);
    road.stopAnswering();
    QVERIFY2(messages.isEmpty(), qPrintable(messages.join('\n')));
    QVERIFY2(status->currentMessage().contains(QStringLiteral("больше 100000 элементов")),
             qPrintable(status->currentMessage()));
    // Nothing of the refused drawing is left visible in the plot.
    QCOMPARE(visibleItems(plot), itemsBefore);
    QCOMPARE(folderContent(road.folder.path()), before);

    // A drawing cut off in the middle is not shown as if whole: the file is blamed, with
    // where it ends.
    QTest::mouseClick(bar->widgetForAction(dxf), Qt::LeftButton);
    QTRY_VERIFY(button->isVisible());
    road.answerModals(&messages, [&](const QString &) { return road.path("cut.dxf"); });
    QTest::mouseClick(button, Qt::LeftButton);
    QTRY_COMPARE(status->currentMessage(),
                 QStringLiteral("Чертёж не загружен: файл обрывается на строке %1, раздел ENTITIES не закончен")
                     .arg(cut.count('\n')));
    road.stopAnswering();
    QVERIFY2(messages.isEmpty(), qPrintable(messages.join('\n')));
    QCOMPARE(visibleItems(plot), itemsBefore);

    // A drawing that fits is taken afterwards.
    QTest::mouseClick(bar->widgetForAction(dxf), Qt::LeftButton);
    QTRY_VERIFY(button->isVisible());
    road.answerModals(&messages, [&](const QString &) { return road.path("part.dxf"); });
    QTest::mouseClick(button, Qt::LeftButton);
    // The three segments of the small drawing each add at least one visible item.
    QTRY_VERIFY_WITH_TIMEOUT(visibleItems(plot) >= itemsBefore + 3, 10000);
    road.stopAnswering();
    QCOMPARE(folderContent(road.folder.path()), before);
}

void TestRoadBadInput::brokenMacroFileLeavesTheEditorAsItWas_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("reason");
    QTest::newRow("a picture named as a macro") << pictureBytes() << "файл не текстовый";
    // floor(maxMacroFileBytes / 6) + 1 lines of 6 bytes each always come to more than
    // maxMacroFileBytes, but by no more than 6 bytes.
    QTest::newRow("a file far larger than a macro")
        << QByteArray("1\t0.5\n").repeated(int(maxMacroFileBytes / 6) + 1) << "файл больше 16 МБ";
    // One line more than maxMacroSteps, each a valid step, so only the step count is at fault.
    QTest::newRow("more steps than a macro has") << QByteArray("2\t0.1\n").repeated(maxMacroSteps + 1)
                                                 << "больше 1000 шагов";
}

void TestRoadBadInput::brokenMacroFileLeavesTheEditorAsItWas()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, reason);
    FileRoad road;
    QVERIFY(road.start());
    listMacros(); // makes the folder
    // Three steps; the second, type 1 with value 12.5, is the one checked to survive the broken
    // load.
    QVERIFY(saveMacro(QStringLiteral("Подвод"), {{2, 5}, {1, 12.5}, {4, 0}}));
    const QString broken = macrosFolderPath() + QStringLiteral("/Сломанный.txt");
    QVERIFY(TestEnvironment::writeFile(broken, content));
    // The snapshot is taken after the broken file is written, so any change by loading would show.
    const auto before = folderContent(macrosFolderPath());
    const QString current = Settings::instance().current_macross;

    // The editor ("Загрузить"): the good macro, then the broken one over it.
    QStringList boxes;
    QList<MacroStep> shown;
    bool edited = false;
    // The handler runs once the editor opens modally, which happens inside the trigger() call
    // further down.
    ModalAnswer::onModal<MacrosCreatorWidget>([&](MacrosCreatorWidget *editor) {
        auto *load = editor->findChild<QPushButton *>(QStringLiteral("loadButton"));
        for (const QString &name : {QStringLiteral("Подвод"), QStringLiteral("Сломанный")}) {
            // Each load asks for the macro's name; the input dialog is answered with it and
            // Return.
            ModalAnswer::onModal<QInputDialog>([name](QInputDialog *input) {
                input->setTextValue(name);
                QTest::keyClick(input, Qt::Key_Return);
            });
            // Every message box is recorded with its title and closed. For the good macro the
            // watcher is deleted after the click, so a box appearing then is still recorded. A
            // fresh watcher is armed for the broken load. Deleting a null pointer does nothing.
            QPointer<QTimer> box = ModalAnswer::onModal<QMessageBox>([&boxes](QMessageBox *message) {
                boxes << message->windowTitle() + QStringLiteral(": ") + message->text();
                QTest::keyClick(message, Qt::Key_Return);
            });
            QTest::mouseClick(load, Qt::LeftButton);
            if (name == QStringLiteral("Подвод"))
                delete box.data();
        }
        // Read while the editor is still open, after the broken load: the good macro's three steps
        // must still be there.
        shown = editor->workspace()->commands();
        edited = true;
        // Escape closes the editor, so trigger() returns and the checks run.
        QTest::keyClick(editor, Qt::Key_Escape);
    });
    road.window->findChild<QAction *>(QStringLiteral("actionMacros"))->trigger();
    QVERIFY(edited);
    // Exactly one box, for the broken macro; loading the good one produced none.
    QCOMPARE(boxes, QStringList{QStringLiteral("Ошибка: Не удалось загрузить макрос Сломанный: ") + reason});
    QCOMPARE(shown.size(), 3);
    QCOMPARE(shown.at(1).type, 1);
    QCOMPARE(shown.at(1).value, 12.5);
    QCOMPARE(folderContent(macrosFolderPath()), before);
    // Neither the macro folder nor the current macro setting was changed by the failed load.
    QCOMPARE(Settings::instance().current_macross, current);
    QVERIFY(road.window->menuBar()->isEnabled());
}

void TestRoadBadInput::brokenMacroOnStartIsToldAndTheRecordingGoesOn_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("notice");
    QTest::newRow("a picture named as a macro")
        << pictureBytes() << "Макрос Сломанный не запущен: файл не текстовый.";
    // Code 7 is no command: the macro stops before it moves anything.
    QTest::newRow("an unknown command first")
        << QByteArray("7\t1\n1\t0.5\n") << "Макрос Сломанный остановлен на шаге 1: неизвестная команда (код 7).";
    // As large as a macro file may be: four million moves of nothing.
    QTest::newRow("more steps than a macro has")
        << QByteArray("1\t0\n").repeated(4000000) << "Макрос Сломанный не запущен: больше 1000 шагов.";
}

void TestRoadBadInput::brokenMacroOnStartIsToldAndTheRecordingGoesOn()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, notice);
    // Collects modal message texts; it must stay empty because the broken macro is reported only
    // as a non-modal notice.
    MessageCatcher modal;
    ContourRoad road;
    listMacros(); // makes the folder
    const QString broken = macrosFolderPath() + QStringLiteral("/Сломанный.txt");
    QVERIFY(TestEnvironment::writeFile(broken, content));
    // Set before the road starts, so Start runs the broken macro.
    Settings::instance().current_macross = QStringLiteral("Сломанный");
    QVERIFY(road.startContour());

    // Start: the operator is told, the recording is made all the same (a macro without a
    // record step leaves the recording to Start), and no axis moved.
    road.sim.clearReceived();
    QVERIFY(content.size() <= maxMacroFileBytes);
    QVERIFY(road.recordContour());
    QTRY_COMPARE_WITH_TIMEOUT(notices(), QStringList{notice}, 10000);
    QVERIFY2(modal.texts.isEmpty(), qPrintable(modal.texts.join('\n')));
    const QList<QByteArray> commands = road.sim.commandTexts();
    // One CS among the received commands, and neither DX- nor DX+.
    QCOMPARE(commands.count("CS"), 1);
    QVERIFY2(!commands.contains("DX-") && !commands.contains("DX+"), commands.join(' ').constData());
    QCOMPARE(road.profile()->traces().size(), 1);
    // The whole outline (an idle report or two may slip in at its ends).
    QVERIFY(road.profile()->traces().first()->rawDataSnapshot()[0].size() >= ContourOutline::samples);
    // Running the macro left its file byte for byte as written.
    QCOMPARE(TestEnvironment::readFile(broken), content);

    // The notice holds nothing: the next recording runs while it is still open.
    QVERIFY(road.recordContour());
    // The second recording is taken while the first notice is still open.
    QCOMPARE(road.profile()->traces().size(), 2);
    closeNotices();
    for (AbstractTrace *trace : road.profile()->traces())
        road.savedFiles << trace->filePath();
}

void TestRoadBadInput::refusedWordTemplateLeavesTheBuiltInOne()
{
    // Templates are looked for beside the program: the road runs in a copy of this test
    // program in a folder of its own, so no other test meets the bad template.
    if (!TestEnvironment::isCopyInOwnFolder()) {
        QByteArray output;
        // Runs only this function in the copy. On failure the last 3000 bytes of its output are
        // shown.
        QVERIFY2(TestEnvironment::runCopyInOwnFolder({QStringLiteral("refusedWordTemplateLeavesTheBuiltInOne")}, &output),
                 output.right(3000).constData());
        // The PASS line proves the function actually ran and passed in the copy, not merely that
        // the copy ran.
        QVERIFY2(output.contains("PASS   : TestRoadBadInput::refusedWordTemplateLeavesTheBuiltInOne()"), output.right(3000).constData());
        return;
    }

    const QString templates = QCoreApplication::applicationDirPath() + QStringLiteral("/doctemplates");
    QVERIFY(QDir().mkpath(templates));
    const QString bad = templates + QStringLiteral("/profile_report_template.docx");
    // Begins with the same four bytes the finished report is later checked to start with; nothing
    // that follows forms an archive.
    const QByteArray notAZip = "PK\x03\x04 but nothing of a zip archive follows";
    QVERIFY(TestEnvironment::writeFile(bad, notAZip));

    // File URLs go to opened() instead of a viewer until the handler is unset after the menu is
    // chosen.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "opened");
    FileRoad road;
    QVERIFY(road.start());
    QVERIFY(writeProfile(road.path("good.txt"), 3000));
    QVERIFY(road.openFile(road.path("good.txt")));

    // "Отчет" > "Сохранить" > "В формате .docx": the report is made from the built-in
    // template and opened; the operator is told, the refused one is named in the log and
    // left as it was.
    QStringList messages;
    const QString report = road.path("report.docx");
    // Cleared so that only the dialogs of this menu choice are counted.
    road.fileDialogTitles.clear();
    road.answerModals(&messages, [report](const QString &) { return report; });
    QVERIFY(road.chooseMenu({"Отчет", "Сохранить", "В формате .docx"}));
    road.stopAnswering();
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    QVERIFY2(messages.isEmpty(), qPrintable(messages.join('\n')));
    // Exactly one file dialog, the report's save dialog; the bad template asked for none.
    QCOMPARE(road.fileDialogTitles, QStringList{"Сохранить отчет"});
    QCOMPARE(openedUrls, QList<QUrl>{QUrl::fromLocalFile(report)});
    QVERIFY(TestEnvironment::readFile(report).startsWith("PK\x03\x04"));
    // More than 1000 bytes and the archive's leading bytes, so a real report was written.
    QVERIFY(TestEnvironment::readFile(report).size() > 1000);
    // The refused template is left exactly as written.
    QCOMPARE(TestEnvironment::readFile(bad), notAZip);
    // The notice names the template with native separators, while the log line is checked with the
    // path as built.
    QTRY_COMPARE_WITH_TIMEOUT(notices(),
                              QStringList{QStringLiteral("Шаблон %1 повреждён и не использован. Отчёт создан по "
                                                         "встроенному шаблону, файл шаблона не изменён.")
                                              .arg(QDir::toNativeSeparators(bad))},
                              5000);
    closeNotices();
    // The logger gives its file name as a std::string, which is converted to read the log.
    const QString log = QString::fromUtf8(TestEnvironment::readFile(QString::fromStdString(logger.fileName())));
    QVERIFY2(log.contains(QStringLiteral("Word template %1 is not used").arg(bad)), qPrintable(log.right(2000)));
}

ARDENTIX_TEST_MAIN(TestRoadBadInput)
#include "tst_road_badinput.moc"
