/*
 * Drives MainWindow commands end to end: opening trace files through the menu, reports that are
 * refused or ask for a controller, joining traces and cancelling settings. Trace files are written
 * to the temporary folder with TraceSaver, and contour traces are built in memory. init resets the
 * Settings singleton fields these commands read. The profile widget signals lockButtons when a
 * reading starts and unlockButtons when it ends, and several slots hook lockButtons to act while
 * the reading runs. Dialogs are answered by ModalAnswer helpers set before the command opens them,
 * and the shared log file is searched for the entries the commands write.
 */
#include "ContourTrace.h"
#include "KeyControlGate.h"
#include "KeyReceiver.h"
#include "Logger.h"
#include "MainWindow.h"
#include "ModalAnswer.h"
#include "ProfileAnalysisWidget.h"
#include "ProfileMiniTrace.h"
#include "ProfileTrace.h"
#include "Settings.h"
#include "TestEnvironment.h"
#include "TraceList.h"
#include "TraceSaver.h"
#include "UniteTraceDialog.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QInputDialog>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QtMath>

#include <memory>

using namespace ModalAnswer;

namespace {

// Returns a two-column table with x = i * step and z = sin(i * 0.05); with step 1 and 3000 points,
// x runs from 0 to 2999.
TData sineTable(int points, double step)
{
    QVector<double> x, z;
    for (int i = 0; i < points; ++i) {
        x << i * step;
        z << qSin(i * 0.05);
    }
    return {x, z};
}

// Writes a trace file of the given class with that many points.
template <typename Trace>
void writeProfileFile(const QString &path, int points, int type)
{
    Trace trace;
    // The type is set on the trace so the saved file's trace_type header names it, and the reader
    // types the file by that header.
    trace.setType(type);
    trace.setRawData(sineTable(points, 1));
    QVERIFY(TraceSaver().save(LOCAL_FORMAT, path, &trace));
}

ContourTrace *contourTrace(const QString &path, double offset)
{
    // 401 points, with x from 0 to 4000 in steps of 10 and z swinging 50 around offset + 500, for
    // example 450 to 550 at offset 0; the third column is all zero.
    auto *trace = new ContourTrace(CONTOUR);
    trace->setFilePath(path);
    QVector<double> x, z, probe;
    for (int i = 0; i <= 400; ++i) {
        x << 10.0 * i;
        z << offset + 500 + 50 * qSin(i * 0.1);
        probe << 0;
    }
    trace->setRawData({x, z, probe});
    // Recalculated so the computed data exists before the trace is handed over.
    trace->recalculate();
    return trace;
}

QString logText()
{
    // Reads the whole log each time, so callers compare counts taken before and after an action.
    return QString::fromUtf8(TestEnvironment::readFile(QString::fromStdString(logger.fileName())));
}

} // namespace

class TestMainWindowCommands : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void opensTraceFilesAsTheReaderTypesThem_data();
    void opensTraceFilesAsTheReaderTypesThem();
    void cancelledFileDialogChangesNothing();
    void menuBarIsOffWhileReadingButReportsStillStart();
    void reportWithoutTracesIsRefused();
    void reportWhileTheOnlyVisibleTraceIsReadSaysWhy();
    void controllerIsAskedOnceAndCancelWritesNothing();
    void joinedTraceIsNotConvertedAgain();
    void cancelledSettingsStillRecompute();

private:
    void showWindow();
    // Opens the file through the menu and waits until its reading has ended.
    void openThroughMenu(const QString &path);

    std::unique_ptr<MainWindow> window;
    KeyReceiver *keyFilter = nullptr; // the profile window's, which the gate blocks and releases
    QTemporaryDir dir;
};

void TestMainWindowCommands::init()
{
    Settings &s = Settings::instance();
    s.device_type = PROFILE;
    // A single known controller keeps reports from asking for a name;
    // controllerIsAskedOnceAndCancelWritesNothing clears the list.
    s.controllers = QStringList{QStringLiteral("Петров")};
    s.current_controller_name = QStringLiteral("Петров");
    // Saves go to the temporary folder, with the trailing slash that later comparisons expect.
    s.preferences.save_trace_folder = dir.path() + "/";
    s.preferences.meadian_filter = false;
    s.x_axis_compression_ratio = 1;
    s.test_sensor_mode = false;
    // The port lambda returns no candidates.
    window = std::make_unique<MainWindow>(nullptr, [] { return QList<DevicePort::PortCandidate>(); });
}

void TestMainWindowCommands::cleanup()
{
    window.reset();
}

void TestMainWindowCommands::showWindow()
{
    window->show();
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    keyFilter = window->profileAnalysisWidget()->keyReceiver;
    QVERIFY(keyFilter);
    QCOMPARE(window->findChild<KeyControlGate *>()->receiver(), keyFilter);
}

void TestMainWindowCommands::openThroughMenu(const QString &path)
{
    QSignalSpy unlocked(window->profileAnalysisWidget(), &ProfileAnalysisWidget::unlockButtons);
    onModal<QFileDialog>([path](QFileDialog *dialog) {
        typeFileName(dialog, path);
    });
    window->findChild<QAction *>("actionOpenTrace")->trigger();
    // Waits up to 30 seconds for unlockButtons, which comes when the reading ends.
    QVERIFY(unlocked.wait(30000));
}

void TestMainWindowCommands::opensTraceFilesAsTheReaderTypesThem_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("type");
    QTest::newRow("small profilometer") << "mini" << int(PROFILE_MINI);
    // Worked rows: a mini file reads as PROFILE_MINI, a profile file with CRLF endings as PROFILE,
    // and a blank after the colon makes it CONTOUR.
    QTest::newRow("CRLF profilometer") << "crlf" << int(PROFILE);
    QTest::newRow("blank before the name") << "blank" << int(CONTOUR);
}

void TestMainWindowCommands::opensTraceFilesAsTheReaderTypesThem()
{
    QFETCH(QString, kind);
    QFETCH(int, type);
    const QString path = dir.filePath(kind + ".txt");
    if (kind == "mini") {
        writeProfileFile<ProfileMiniTrace>(path, 3000, PROFILE_MINI);
    } else {
        writeProfileFile<ProfileTrace>(path, 3000, PROFILE);
        // A profile file is rewritten after saving: the CRLF row turns every newline into CRLF,
        // and the blank row inserts a space after trace_type:.
        QByteArray text = TestEnvironment::readFile(path);
        if (kind == "crlf")
            text.replace("\n", "\r\n");
        else
            text.replace("trace_type:PROFILE", "trace_type: PROFILE");
        QVERIFY(TestEnvironment::writeFile(path, text));
    }
    // The trace made for the reading, seen as the reading starts.
    ProfileAnalysisWidget *profile = window->profileAnalysisWidget();
    int madeType = -1;
    bool mini = false;
    bool profileClass = false;
    // lockButtons comes as the reading starts, when traceBeingRead already holds the trace made
    // for this file.
    connect(profile, &ProfileAnalysisWidget::lockButtons, this, [&] {
        AbstractTrace *trace = profile->traceBeingRead();
        madeType = trace->type;
        // The two casts tell a mini trace from a plain profile trace, and a contour trace from
        // both.
        mini = dynamic_cast<ProfileMiniTrace *>(trace);
        profileClass = dynamic_cast<ProfileTrace *>(trace);
    });
    // A profile file read as a contour trace does not read: its error is answered.
    QPointer<QTimer> errorWait = onModal<QMessageBox>([](QMessageBox *box) { box->accept(); });
    openThroughMenu(path);
    // If the waiter has already gone, the QPointer is null and the delete does nothing; otherwise
    // it ends a wait that found no box.
    delete errorWait;

    QCOMPARE(madeType, type);
    QCOMPARE(mini, type == PROFILE_MINI);
    QCOMPARE(profileClass, type != CONTOUR);
    // The contour row's trace fails to read, so the trace count is only compared for the profile
    // types.
    if (type != CONTOUR)
        QCOMPARE(profile->traces().size(), 1);
    QCOMPARE(Settings::instance().preferences.save_trace_folder, dir.path() + "/");
    // The menu bar is on again once the reading has ended, whether it failed or not.
    QVERIFY(window->menuBar()->isEnabled());
}

void TestMainWindowCommands::cancelledFileDialogChangesNothing()
{
    // A distinct folder value, so any rewrite by the cancelled open would show in the comparison
    // below.
    Settings::instance().preferences.save_trace_folder = QStringLiteral("/nowhere/");
    QSignalSpy locked(window->profileAnalysisWidget(), &ProfileAnalysisWidget::lockButtons);
    onModal<QFileDialog>([](QFileDialog *dialog) { dialog->reject(); });
    window->findChild<QAction *>("actionOpenTrace")->trigger();
    // A short wait gives a late start of a reading time to reach the spy.
    QTest::qWait(50);
    QCOMPARE(locked.count(), 0);
    QVERIFY(window->profileAnalysisWidget()->traces().isEmpty());
    QCOMPARE(Settings::instance().preferences.save_trace_folder, QStringLiteral("/nowhere/"));
}

void TestMainWindowCommands::menuBarIsOffWhileReadingButReportsStillStart()
{
    const QString path = dir.filePath("long.txt");
    // 200000 points make the reading long enough to act while it runs.
    writeProfileFile<ProfileTrace>(path, 200000, PROFILE);
    showWindow();

    // The menu bar is looked at as the reading starts, as Ctrl+P is pressed during it and
    // once the report's message box has been answered. The reading goes on meanwhile and may
    // have ended by that last look: then the bar is on again.
    QList<bool> menuBar;
    bool readingWhenAsked = false;
    bool endedByLastLook = false;
    int reportsDuringReading = -1;
    ProfileAnalysisWidget *profile = window->profileAnalysisWidget();
    int unlocks = 0;
    const QMetaObject::Connection counting =
        connect(profile, &ProfileAnalysisWidget::unlockButtons, this, [&] { ++unlocks; });
    const QMetaObject::Connection asking = connect(profile, &ProfileAnalysisWidget::lockButtons, this, [&] {
        menuBar << window->menuBar()->isEnabled();
        // Ctrl+P as a user presses it, once the start has been handled. The reading is then
        // still on, unless a machine held this thread for as long as the whole file took on
        // the worker (its end queued before this): nothing to press during it then.
        QMetaObject::invokeMethod(this, [&] {
            readingWhenAsked = profile->reading && unlocks == 0;
            if (!readingWhenAsked)
                return;
            menuBar << window->menuBar()->isEnabled();
            QApplication::setActiveWindow(window.get());
            // Log entries are counted before the key, so earlier entries in the shared log do not
            // count.
            const int before = logText().count("Saving report");
            // Refused, with a message box: the only trace is the one being read.
            QPointer<QTimer> refusal = onModal<QMessageBox>([](QMessageBox *box) { box->accept(); });
            QTest::keyClick(window->windowHandle(), Qt::Key_P, Qt::ControlModifier);
            delete refusal;
            // The refused Ctrl+P is expected to add exactly one such entry.
            reportsDuringReading = logText().count("Saving report") - before;
            endedByLastLook = unlocks > 0;
            menuBar << window->menuBar()->isEnabled();
        }, Qt::QueuedConnection);
    });
    openThroughMenu(path);
    disconnect(asking);
    disconnect(counting);
    // The first look, taken as the reading starts, must find the bar off.
    QVERIFY(!menuBar.isEmpty() && !menuBar.first());
    QVERIFY(window->menuBar()->isEnabled());
    if (!readingWhenAsked)
        QSKIP("the file was read before the window handled the start of its reading");
    QCOMPARE(reportsDuringReading, 1);
    // Worked case: a reading still on at the last look gives {false, false, false}, and one that
    // ended by then gives {false, false, true}.
    QCOMPARE(menuBar, (QList<bool>{false, false, endedByLastLook}));
}

void TestMainWindowCommands::reportWithoutTracesIsRefused()
{
    showWindow();
    QString shown;
    onModal<QMessageBox>([&](QMessageBox *box) {
        shown = box->windowTitle() + ": " + box->text();
        box->accept();
    });
    window->findChild<QAction *>("actionReportPDF")->trigger();
    QCOMPARE(shown, QStringLiteral("Ошибка печати отчёта: Нет трасс для сохранения отчёта"));
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    QVERIFY(!keyFilter->signalsBlocked());
}

void TestMainWindowCommands::reportWhileTheOnlyVisibleTraceIsReadSaysWhy()
{
    const QString first = dir.filePath("first.txt");
    const QString second = dir.filePath("second.txt");
    writeProfileFile<ProfileTrace>(first, 3000, PROFILE);
    writeProfileFile<ProfileTrace>(second, 200000, PROFILE);
    showWindow();
    // The first file is read to its end before the second, long reading starts.
    openThroughMenu(first);

    // The second reading hides the first trace: Ctrl+P, once the trace being read is listed,
    // finds no visible trace it may report.
    ProfileAnalysisWidget *profile = window->profileAnalysisWidget();
    bool readingWhenAsked = false;
    QStringList shown;
    bool fileDialog = false;
    const QMetaObject::Connection asking = connect(profile, &ProfileAnalysisWidget::lockButtons, this, [&] {
        QMetaObject::invokeMethod(this, [&] {
            // Two listed traces mean the second reading's trace already stands beside the first.
            readingWhenAsked = profile->reading && profile->traces().size() == 2;
            QApplication::setActiveWindow(window.get());
            // Any modal widget is caught: a message box is recorded, and anything else counts as a
            // file dialog and is closed.
            QPointer<QTimer> answer = whenShown([] { return QApplication::activeModalWidget(); }, [&](QWidget *w) {
                if (auto *box = qobject_cast<QMessageBox *>(w)) {
                    shown << box->windowTitle() + ": " + box->text();
                    box->accept();
                } else {
                    fileDialog = true;
                    w->close();
                }
            });
            QTest::keyClick(window->windowHandle(), Qt::Key_P, Qt::ControlModifier);
            delete answer;
        }, Qt::QueuedConnection);
    });
    openThroughMenu(second);
    disconnect(asking);
    QVERIFY(readingWhenAsked);
    QVERIFY(!fileDialog);
    QCOMPARE(shown, QStringList{QStringLiteral("Ошибка печати отчёта: Трасса ещё читается: отчёт по ней можно "
                                              "сохранить, когда чтение закончится.")});
}

void TestMainWindowCommands::controllerIsAskedOnceAndCancelWritesNothing()
{
    // With no controllers listed, the report asks for a name in an input dialog.
    Settings::instance().controllers.clear();
    Settings::instance().current_controller_name = QStringLiteral("No name");
    window->profileAnalysisWidget()->addTrace(contourTrace(dir.filePath("c.txt"), 0));
    showWindow();

    // Cancelled: no report, and the keys drive the instrument again.
    bool fileAsked = false;
    // Rejecting the name must end the report before any file dialog appears.
    onModal<QInputDialog>([](QInputDialog *input) { input->reject(); });
    QPointer<QTimer> fileWait =
        whenShown([] { return qobject_cast<QFileDialog *>(QApplication::activeModalWidget()); },
                  [&fileAsked](QWidget *dialog) {
                      fileAsked = true;
                      static_cast<QDialog *>(dialog)->reject();
                  });
    QTest::keyClick(window->windowHandle(), Qt::Key_P, Qt::ControlModifier);
    delete fileWait;
    QVERIFY(!fileAsked);
    // A cancelled name adds no controller.
    QVERIFY(Settings::instance().controllers.isEmpty());
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    QTest::keyClick(window->windowHandle(), Qt::Key_Left);
    // A key on the main window must release the filter once the report has ended.
    QVERIFY(!keyFilter->signalsBlocked());

    // Answered once, even with an empty name; the next report does not ask.
    int asked = 0;
    onModal<QInputDialog>([&asked](QInputDialog *input) {
        ++asked;
        input->setTextValue(QString());
        // The file dialog's answer is set inside this handler, so it waits only after the name
        // dialog has been answered.
        onModal<QFileDialog>([](QFileDialog *dialog) { dialog->reject(); });
        input->accept();
    });
    window->findChild<QAction *>("actionReportHTML")->trigger();
    QCOMPARE(asked, 1);
    QCOMPARE(Settings::instance().controllers, QStringList{QString()});
    QCOMPARE(Settings::instance().current_controller_name, QString());
    QCOMPARE(Settings().controllers, QStringList{QString()}); // saved at once

    bool second = false;
    onModal<QDialog>([&second](QDialog *dialog) {
        // The first modal of the second report must not be the name dialog.
        second = qobject_cast<QInputDialog *>(dialog) == nullptr;
        dialog->reject();
    });
    window->findChild<QAction *>("actionReportHTML")->trigger();
    QVERIFY(second);
}

void TestMainWindowCommands::joinedTraceIsNotConvertedAgain()
{
    // A ratio other than 1, so an x conversion applied a second time would show up in the x
    // values.
    Settings::instance().x_axis_compression_ratio = 1.01;
    ProfileAnalysisWidget *profile = window->profileAnalysisWidget();
    profile->addTrace(contourTrace(dir.filePath("left.txt"), 0));
    profile->addTrace(contourTrace(dir.filePath("right.txt"), 0));
    TraceList *list = profile->traceList();
    // firstKey gives the trace id the join starts from.
    const int leftId = list->traces.firstKey();

    onModal<UniteTraceDialog>([](UniteTraceDialog *dialog) {
        // The join asks for a number in an input dialog, answered with 1; that answer is set
        // before the dialog's buttons are clicked.
        onModal<QInputDialog>([](QInputDialog *input) {
            input->setDoubleValue(1);
            input->accept();
        });
        // Clicks the first radio button and the first push button found in the join dialog.
        dialog->findChild<QRadioButton *>()->click();
        dialog->findChild<QPushButton *>()->click();
    });
    list->uniteTraces(leftId);
    QCOMPARE(list->traces.size(), 1);
    AbstractTrace *joined = list->traces.first();
    // The joined table as it stands before the processing chain runs again.
    const TData before = joined->dataSnapshot();
    QVERIFY(before.at(0).size() > 100);

    auto *median = profile->findChild<QCheckBox *>("medianFilterCheckBox");
    median->setChecked(true);
    // Toggling the median filter on and off runs the processing chain on the joined trace again.
    median->setChecked(false);
    // The chain may drop points at the ends, but scales nothing: every x is one the joined
    // table had, and the span stays.
    const TData after = joined->dataSnapshot();
    QVERIFY(after.at(0).size() > 100);
    int i = 0;
    // Both x columns ascend, so i only moves forward; for x = 105 against a table holding 100 and
    // 110, i stops at 110 and the gap of 5 fails the check.
    for (double x : after.at(0)) {
        while (i < before.at(0).size() && before.at(0).at(i) < x - 1e-9)
            ++i;
        QVERIFY2(i < before.at(0).size() && qAbs(before.at(0).at(i) - x) < 1e-9, qPrintable(QString::number(x)));
    }
    const double span = before.at(0).last() - before.at(0).first();
    // Points dropped at the ends may shorten the span by less than 5 percent.
    QVERIFY(after.at(0).last() - after.at(0).first() > 0.95 * span);
}

void TestMainWindowCommands::cancelledSettingsStillRecompute()
{
    showWindow();
    // settingsChanged is expected once, even though the dialog is rejected.
    QSignalSpy changed(window.get(), &MainWindow::settingsChanged);
    bool controlWhileOpen = true;
    QString title;
    onModal<QDialog>([&](QDialog *dialog) {
        controlWhileOpen = !keyFilter->signalsBlocked();
        title = dialog->windowTitle();
        // The settings dialog must carry no context help button.
        QVERIFY(!(dialog->windowFlags() & Qt::WindowContextHelpButtonHint));
        dialog->reject();
    });
    window->findChild<QAction *>("actionSettings")->trigger();
    QVERIFY(!title.isEmpty());
    QCOMPARE(changed.count(), 1);
    QVERIFY(!controlWhileOpen);
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    QTest::keyClick(window->windowHandle(), Qt::Key_Left);
    QVERIFY(!keyFilter->signalsBlocked());
    // Opening and closing the dialog are both written to the shared log.
    QVERIFY(logText().contains("Open SettingsDialog"));
    QVERIFY(logText().contains("Close SettingsDialog"));
}

ARDENTIX_TEST_MAIN(TestMainWindowCommands)
#include "tst_mainwindowcommands.moc"
