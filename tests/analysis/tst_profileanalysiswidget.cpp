// The profile window with trace files: reading, drawing, tool bar, filters, saving and
// reports, driven as a user drives it.
#include "AdaptiveCurve.h"
#include "ContourTrace.h"
#include "DataMedianFilterProcessor.h"
#include "Device.h"
#include "DeviceDataProvider.h"
#include "EventLoop.h"
#include "FileManagerStandIn.h"
#include "MinZ.h"
#include "Plot.h"
#include "ProfileAnalysisWidget.h"
#include "ProfileTrace.h"
#include "Settings.h"
#include "SimulatedInstrument.h"
#include "TestEnvironment.h"
#include "TraceGraphsHolder.h"
#include "TraceList.h"
#include "TraceParamsCalculator.h"
#include "WindowTestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QDoubleSpinBox>
#include <QMenu>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTreeWidget>

#include <memory>

using namespace WindowTestSupport;

namespace {

// Catches the files the window asks the desktop to open.
class OpenedFiles : public QObject
{
    Q_OBJECT
public:
    // Registers this object as the handler of file URLs, so file URLs that QDesktopServices is
    // asked to open land in open() instead of on the desktop. The destructor unregisters it, so no
    // later test hands URLs to a deleted object.
    OpenedFiles() { QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "open"); }
    ~OpenedFiles() override { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }
    QStringList paths;
public slots:
    // Collects the local paths in the order they are opened. Tests compare the list against the
    // report file they expect, or against an empty list.
    void open(const QUrl &url) { paths << url.toLocalFile(); }
};

// Copies the curve's keys in its stored order, so they can be compared whole with a column of a
// trace's table.
QVector<double> curveKeys(const QCPCurve *curve)
{
    QVector<double> out;
    for (auto it = curve->data()->constBegin(); it != curve->data()->constEnd(); ++it)
        out << it->key;
    return out;
}

// Same walk as curveKeys, taking the values. These are the drawn heights, which already have the
// baseline taken off.
QVector<double> curveValues(const QCPCurve *curve)
{
    QVector<double> out;
    for (auto it = curve->data()->constBegin(); it != curve->data()->constEnd(); ++it)
        out << it->value;
    return out;
}

// Waits up to ms, 20 s by default, until no reading runs and the reading flag is clear. It returns
// false on timeout, so callers wrap it in QVERIFY.
bool waitUnlocked(ProfileAnalysisWidget &window, int ms = 20000)
{
    return QTest::qWaitFor([&] { return !window.isReadingRunning() && !window.reading; }, ms);
}

// Keeps the only thread of a pool busy until released (or, should a test go wrong, for
// 15 s at most), so that what is started on the pool waits.
class PoolBlocker
{
public:
    // Sets the pool to one thread and starts a task that signals started and then waits on the
    // gate. started.acquire() keeps the constructor from returning until that task really holds
    // the only thread. The gate wait gives up after 15 s, so a broken test frees the pool in the
    // end.
    explicit PoolBlocker(QThreadPool *pool)
        : pool(pool)
        , saved(pool->maxThreadCount())
    {
        pool->setMaxThreadCount(1);
        pool->start([this] {
            started.release();
            gate.tryAcquire(1, 15000);
        });
        started.acquire();
    }
    // Calling release here means a test that leaves early through a failed QVERIFY still frees the
    // pool and restores its thread count.
    ~PoolBlocker() { release(); }
    void release()
    {
        // release() may run once explicitly and again from the destructor. The flag makes the
        // second call do nothing.
        if (released)
            return;
        released = true;
        gate.release();
        // Waits for the blocking task and for whatever was queued behind it before the old thread
        // count is put back.
        pool->waitForDone();
        pool->setMaxThreadCount(saved);
    }

private:
    QThreadPool *pool;
    // The pool's thread count before blocking, restored by release().
    const int saved;
    QSemaphore started;
    QSemaphore gate;
    bool released = false;
};

// An identified profilometer on a pseudo-terminal whose trace has that many points,
// recorded as the instrument panel starts it.
struct Profilometer
{
    // Each step that can fail returns early and leaves ready false. Tests check ready with QVERIFY
    // before recording.
    explicit Profilometer(int points)
        : sim(SimulatedInstrument::Profilometer)
    {
        SimulatedInstrument::ProfileTraceScript script;
        script.density = 400;
        script.preliminary = {0x2101, 0x2202, 0x2303};
        script.scale = 40000; // heights up to 6.3 µm
        for (int i = 0; i < points; ++i)
            script.samples << quint16(0x0101 + (i * 37) % 0x3E00);
        // At 1 ms per point, the 600 points of the longest recording here stream in about 0.6 s.
        script.pointIntervalMs = 1;
        sim.setProfileTrace(script);
        if (!sim.open())
            return;
        device = std::make_unique<Device>(sim.portLister());
        // The spy is made before waiting, so the identification signal cannot be missed. After it,
        // the simulator must also receive "PS0" within its wait.
        QSignalSpy identified(device.get(), &Device::newDeviceType);
        if (!identified.wait(5000) || !sim.waitForCommand("PS0"))
            return;
        // Makes the device's own stop-button signal run stopTrace, as the instrument panel does.
        QObject::connect(device.get(), &Device::pushButtonStopTrace, device.get(), &Device::stopTrace);
        ready = true;
    }
    // As the panel's Start: once the stop of an earlier recording has been sent whole (a
    // "CC" of it after the start would stop the new recording on the instrument).
    void record(ProfileAnalysisWidget &window)
    {
        // A guard against a hang only: a start before that would be another test.
        if (!runUntil([&] { return !device->isStopping(); }, 60000)) {
            // On timeout, the failure message lists every command the simulator received, to show
            // where the stop sequence stands.
            const QByteArray sent = sim.commandTexts().join(' ');
            QTest::qFail(("the last stop sequence is not over: " + sent).constData(), __FILE__, __LINE__);
        }
        device->startTrace();
        // The window reads the recording as a PROFILE trace through a new provider on the same
        // device.
        window.onNewTrace(new DeviceDataProvider(device.get()), PROFILE);
    }
    SimulatedInstrument sim;
    std::unique_ptr<Device> device;
    bool ready = false;
};

// A trace file provider whose worker waits before or after it reads the file, until let go.
class HeldFileProvider : public FileDataProvider
{
public:
    // NotHeld reads at once. BeforeReading waits on the gate before the file is read, and
    // AfterReading waits after it.
    enum Hold { NotHeld, BeforeReading, AfterReading };
    HeldFileProvider(const QString &path, Hold hold)
        : FileDataProvider(path)
        , hold(hold)
    {
    }
    // Letting go before stopWorker means a worker waiting on the gate is not left sitting for its
    // 15 s while it is being stopped.
    ~HeldFileProvider() override
    {
        letGo();
        stopWorker();
    }
    // Adds two permits, so up to two waits on the gate pass without blocking. A second call, from
    // the test and then the destructor, only adds more.
    void letGo() { gate.release(2); }

protected:
    // Waits on the gate for at most 15 s before or after the base read, as hold says, and returns
    // the base read's result. If the test never lets go, the read goes ahead after the timeout.
    bool obtainData() override
    {
        if (hold == BeforeReading)
            gate.tryAcquire(1, 15000);
        const bool read = FileDataProvider::obtainData();
        if (hold == AfterReading)
            gate.tryAcquire(1, 15000);
        return read;
    }

private:
    const Hold hold;
    QSemaphore gate;
};

// Right-clicks the item as a user does and clicks the entry of the menu that opens.
bool chooseFromItemMenu(QWidget *window, QTreeWidget *tree, QTreeWidgetItem *item, const QString &entry)
{
    bool chosen = false;
    // Watches for a popup, clicks the entry whose text matches exactly, and reports it through
    // chosen. If no entry matches, the menu is closed so the right click returns, and chosen stays
    // false.
    QPointer<QTimer> wait = ModalAnswer::whenShown([] { return QApplication::activePopupWidget(); },
        [&chosen, entry](QWidget *popup) {
            auto *menu = qobject_cast<QMenu *>(popup);
            for (QAction *action : menu->actions()) {
                if (action->text() == entry) {
                    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
                    chosen = true;
                    return;
                }
            }
            menu->close();
        });
    // The item's rectangle is in viewport coordinates. It is mapped to the window because the
    // click is sent to the window's handle.
    const QPoint at = tree->viewport()->mapTo(window, tree->visualItemRect(item).center());
    // Through the window, which turns a right press into the context menu.
    QTest::mouseClick(window->windowHandle(), Qt::RightButton, {}, at);
    // Deleting through the QPointer stops a watcher that never saw a popup, so it cannot act in a
    // later test. If the watcher is already gone, the pointer is null and nothing happens.
    delete wait;
    return chosen;
}

// Where the plot draws the tick labels of a bottom or left axis; labels that the
// plot's edge would cut are not drawn, and left out.
QVector<QRectF> tickLabelRects(QCPAxis *axis)
{
    // Works out where each label box stands from the tick positions, the font metrics and the axis
    // spacing, rather than reading what was painted. Example: a bottom tick at pixel 300 with a
    // 40×14 label, distance 10 and axis bottom 600 gives the box (280, 610, 40, 14).
    const QFontMetrics metrics(axis->tickLabelFont());
    const QRect rect = axis->axisRect()->rect();
    // The gap between the axis rect and a label: the longer outward tick, at least 0, plus the
    // axis offset and the label padding.
    const int distance = qMax(0, qMax(axis->tickLengthOut(), axis->subTickLengthOut())) + axis->offset()
                       + axis->tickLabelPadding();
    const QVector<double> ticks = axis->tickVector();
    const QVector<QString> labels = axis->tickVectorLabels();
    QVector<QRectF> out;
    for (int i = 0; i < ticks.size(); ++i) {
        const QSizeF size = metrics.boundingRect(labels.value(i)).size();
        const double at = axis->coordToPixel(ticks[i]);
        // Only bottom and left axes are meant here. Any other type takes the left-hand formula.
        const QRectF label = axis->axisType() == QCPAxis::atBottom
                               ? QRectF(QPointF(at - size.width() / 2, rect.bottom() + distance), size)
                               : QRectF(QPointF(rect.left() - distance - size.width(), at - size.height() / 2), size);
        // A label only partly inside the viewport is left out, matching labels the plot's edge
        // would cut.
        if (QRectF(axis->parentPlot()->viewport()).contains(label))
            out << label;
    }
    return out;
}

// Values as a fresh synchronous calculation gives them, on a copy of the trace's family.
QMap<QString, QString> freshParams(ProfileTrace *trace)
{
    // The calculation is run on a clone of the whole family, so the shown trace, its cache and its
    // values stay untouched. Caches are cleared on the main copy and on each additional copy, and
    // the member with the same id as the given trace is the one calculated. The clone is freed on
    // return.
    ProfileTrace *owner = trace->mainTrace ? trace->mainTrace : trace;
    std::unique_ptr<ProfileTrace> copy(static_cast<ProfileTrace *>(owner->clone()));
    copy->clearProfileCache();
    ProfileTrace *same = copy.get();
    for (ProfileTrace *additional : qAsConst(copy->additionalTraces)) {
        additional->clearProfileCache();
        if (additional->id == trace->id)
            same = additional;
    }
    TraceParamsCalculator().calculateAllParams(same);
    return same->paramValues;
}

} // namespace

class TestProfileAnalysisWidget : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void opensFileWithAdditionalTraces_data();
    void opensFileWithAdditionalTraces();
    void unreadableFileIsToldAndLeavesNoTrace();
    void emptyFileIsDropped();
    void joinedTableOfUnequalColumnsIsIgnored();
    void fileInComFolderIsNotRewritten();
    void toolBarDrawsMarksAndCuts();
    void medianFilterReprocessesEveryTrace();
    void nothingTouchesTheTraceBeingRead();
    void replacingTheReadingProviderLeavesNoHalfTrace();
    void cutOffChoiceRebuildsChainParametersAndFile();
    void savesInBothFormats();
    void failedSaveIsToldAndKeepsThePath();
    void reportStatesTheTracesOwnCutOff();
    void threadAngleTakesTheDecimalKey();
    void clickInTheListReplotsOnce();
    void readingEndGivesItsFamilyFreshParametersOnly();
    void windowClosedWhileARecordingEndsStillWritesItsFile();
    void recordingsNewCutOffIsAppliedFromAWorker();
    void recordingInTheSecondOfAnotherKeepsBothFiles();
    void recordingsOfOneSecondAreListedUnderTheirFiles();
    void tickLabelsStayApartAtTheNarrowestWindow_data();
    void tickLabelsStayApartAtTheNarrowestWindow();
    void fileIsListedUnderItsNameFromTheStart_data();
    void fileIsListedUnderItsNameFromTheStart();

private:
    // The file name inside the current test's temporary folder.
    QString path(const QString &name) const { return dir->filePath(name); }
    // Replaced in every init, so each test function and each data row gets a new, empty folder.
    // The old folder goes when the QTemporaryDir it replaces is destroyed.
    std::unique_ptr<QTemporaryDir> dir;
    // Made on first use and kept across tests, so its session-bus service starts only once per
    // run.
    std::unique_ptr<FileManagerStandIn> fileManager;
};

void TestProfileAnalysisWidget::init()
{
    // Each test starts from defaults plus known values: µm axis unit 1, profile device, filter
    // index 2, three parameters (Ra, Rz, Rmax), no median filter, and a question before any filter
    // change.
    Settings &s = Settings::instance();
    s = Settings();
    s.default_trace_file_name = TestEnvironment::ownTraceFileName();
    s.axis_unit = 1;
    s.device_type = PROFILE;
    s.spinbox_filter_length_index = 2;
    s.preferences.profile_filter_mode = 0;
    s.preferences.meadian_filter = false;
    s.preferences.enabled_params_count = 3;
    s.preferences.enabled_params = {{0, "Ra"}, {1, "Rz"}, {2, "Rmax"}};
    s.preferences.is_ask_before_change_filter = true;
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
}

void TestProfileAnalysisWidget::cleanup()
{
    // Drops answers armed by a test but never consumed, so they cannot fire on the next test's
    // dialogs. The default locale goes back to C because some tests set Russian.
    cancelPendingAnswers();
    QLocale::setDefault(QLocale::c());
}

void TestProfileAnalysisWidget::opensFileWithAdditionalTraces_data()
{
    QTest::addColumn<QString>("locale");
    QTest::newRow("C") << "C";
    QTest::newRow("Russian") << "ru_RU";
}

void TestProfileAnalysisWidget::opensFileWithAdditionalTraces()
{
    QFETCH(QString, locale);
    // The same checks must hold whichever default locale is set while the file is read and drawn.
    QLocale::setDefault(QLocale(locale));
    // 2000 points with two additional traces, which the checks below count as three traces in all.
    QVERIFY(writeProfileFile(path("part.txt"), 2000, 2));

    ProfileAnalysisWidget window(nullptr, nullptr, noPorts);
    window.resize(1400, 900);
    QSignalSpy locks(&window, &ProfileAnalysisWidget::lockButtons);
    QSignalSpy unlocks(&window, &ProfileAnalysisWidget::unlockButtons);
    openFile(window, path("part.txt"));
    QVERIFY(waitUnlocked(window));
    // One reading must lock the buttons once and unlock them once.
    QCOMPARE(locks.count(), 1);
    QCOMPARE(unlocks.count(), 1);

    // Three traces, three holders; the additional ones listed unchecked and hidden.
    QCOMPARE(window.traces().size(), 3);
    // One graph holder per trace, main and additional alike.
    QCOMPARE(window.graphHolders.size(), 3);
    QList<AbstractTrace *> all = window.traces();
    auto *main = static_cast<ProfileTrace *>(all[0]);
    QCOMPARE(main->additionalTraces.size(), 2);
    QCOMPARE(window.visibleTraces(), QList<AbstractTrace *>{main});
    auto *tree = window.findChild<QTreeWidget *>("tracesListTreeWidget");
    QCOMPARE(tree->topLevelItem(0)->childCount(), 2);
    QCOMPARE(tree->topLevelItem(0)->child(0)->checkState(0), Qt::Unchecked);

    // The curve is the working table minus the baseline, in µm.
    const double baseline = Algos::minZ(all.toVector());
    // The lowest height over every trace becomes the shared baseline in settings, and each drawn
    // value is the working height minus it. For example, 7.3 over a baseline of 2.1 is drawn at
    // 5.2.
    QCOMPARE(Settings::instance().downer_point_y, baseline);
    const TData working = main->dataSnapshot();
    TraceGraphsHolder *holder = window.graphHolders.value(main->id);
    QCOMPARE(curveKeys(holder->mainCurve), working[0]);
    const QVector<double> drawn = curveValues(holder->mainCurve);
    QCOMPARE(drawn.size(), working[1].size());
    for (int i = 0; i < drawn.size(); ++i)
        QCOMPARE(drawn[i], working[1][i] - baseline);

    // The parameters are listed, the histogram and material ratio drawn.
    QCOMPARE(main->paramValues.keys(), (QStringList{"Ra", "Rmax", "Rz"}));
    // The mean over the main and the additional traces, with its spread.
    QVERIFY(main->paramValues.value("Ra").section(QChar(0xB1), 0, 0).toDouble() > 0.5);
    // Drawn by the replot queued for the end of the reading.
    QTRY_VERIFY(holder->histogramGraph->data()->size() > 0);
    // The material-ratio graph is expected to hold exactly 100 points.
    QCOMPARE(holder->materialRatioGraph->data()->size(), 100);

    // Ticks say the unit.
    window.show();
    // The window must be shown and replotted before tickVectorLabels reflect the current ranges
    // and unit.
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto *plotMain = window.findChild<QCustomPlot *>("plotMain");
    plotMain->replot();
    const QVector<QString> labels = plotMain->yAxis->tickVectorLabels() + plotMain->xAxis->tickVectorLabels();
    QVERIFY(!labels.isEmpty());
    for (const QString &label : labels)
        QVERIFY2(label.endsWith(" мкм"), qPrintable(label));
    auto *plotRMR = window.findChild<QCustomPlot *>("plotRMR");
    for (const QString &label : plotRMR->xAxis->tickVectorLabels())
        QVERIFY(label.endsWith("%"));

    // A click on the material-ratio plot sets the section level of every profile trace.
    const QPoint click(plotRMR->xAxis->coordToPixel(50), plotRMR->yAxis->coordToPixel(2.0));
    // Clicks at 50 % and a height of 2.0. The expected level is pixelToCoord of the whole-pixel
    // click, not 2.0 itself, because the click lands on an integer pixel.
    QTest::mouseClick(plotRMR, Qt::LeftButton, Qt::NoModifier, click);
    const double level = plotRMR->yAxis->pixelToCoord(click.y());
    for (AbstractTrace *trace : window.traces())
        QCOMPARE(static_cast<ProfileTrace *>(trace)->level, level);
}

void TestProfileAnalysisWidget::unreadableFileIsToldAndLeavesNoTrace()
{
    ProfileAnalysisWidget window(nullptr, nullptr, noPorts);
    // The box is modal, so its answer is armed before openFile. texts receives the title and then
    // the message.
    QSignalSpy unlocks(&window, &ProfileAnalysisWidget::unlockButtons);
    QStringList texts;
    answerMessageBox(QMessageBox::Ok, &texts);
    openFile(window, path("missing.txt"));
    QVERIFY(QTest::qWaitFor([&] { return unlocks.count() == 1; }, 5000));
    QCOMPARE(texts.value(0), QString("Error"));
    QVERIFY(texts.value(1).startsWith("Can't open file "));
    QVERIFY(window.traces().isEmpty());
    QVERIFY(window.graphHolders.isEmpty());
    QVERIFY(!window.reading);
    // After a failed read, every tool action is enabled except Cut and RFit.
    for (QAction *action : window.toolActions())
        QCOMPARE(action->isEnabled(), action->objectName() != "actionCut" && action->objectName() != "actionRFit");
    QVERIFY(window.findChild<QCheckBox *>("medianFilterCheckBox")->isEnabled());
}

void TestProfileAnalysisWidget::emptyFileIsDropped()
{
    QVERIFY(TestEnvironment::writeFile(path("empty.txt"), QByteArray()));
    ProfileAnalysisWidget window(nullptr, nullptr, noPorts);
    QSignalSpy unlocks(&window, &ProfileAnalysisWidget::unlockButtons);
    openFile(window, path("empty.txt"));
    QVERIFY(QTest::qWaitFor([&] { return unlocks.count() == 1; }, 5000));
    // A short wait gives a late box the chance to open before the check that none did.
    QTest::qWait(20);
    QVERIFY(QApplication::activeModalWidget() == nullptr);
    QVERIFY(window.traces().isEmpty());
    QVERIFY(window.graphHolders.isEmpty());
    QVERIFY(!window.findChild<QAction *>("actionCut")->isEnabled());
    QVERIFY(!window.findChild<QAction *>("actionRFit")->isEnabled());
}

void TestProfileAnalysisWidget::joinedTableOfUnequalColumnsIsIgnored()
{
    ProfileAnalysisWidget window(nullptr, nullptr, noPorts);
    // Columns of three and two values are ignored, and no trace is added.
    window.addTraceFromData({{0, 1, 2}, {5, 6}});
    QVERIFY(window.traces().isEmpty());
    // Equal columns make a CONTOUR trace. Its drawn values 1, 2, 0 are the heights 5, 6, 4 minus
    // the lowest, 4.
    window.addTraceFromData({{0, 1000, 2000}, {5, 6, 4}});
    QCOMPARE(window.traces().size(), 1);
    AbstractTrace *joined = window.traces().first();
    QCOMPARE(joined->type, int(CONTOUR));
    QCOMPARE(joined->dataSnapshot()[1], (QVector<double>{5, 6, 4}));
    QCOMPARE(curveValues(window.graphHolders.value(joined->id)->mainCurve), (QVector<double>{1, 2, 0}));
}

void TestProfileAnalysisWidget::fileInComFolderIsNotRewritten()
{
    // The file sits in a folder named COM1. The fourth argument, 8000, is read back as the trace's
    // cut-off, as 800 is in reportStatesTheTracesOwnCutOff.
    QVERIFY(QDir().mkpath(path("COM1")));
    const QString file = path("COM1/part.txt");
    QVERIFY(writeProfileFile(file, 1600, 0, 8000));
    // The bytes before opening, compared afterwards to show the file was not rewritten.
    const QByteArray before = TestEnvironment::readFile(file);

    ProfileAnalysisWidget window(nullptr, nullptr, noPorts);
    openFile(window, file);
    QVERIFY(waitUnlocked(window));
    QTest::qWait(20);
    // Neither saved as a recording nor offered a cut-off.
    QVERIFY(QApplication::activeModalWidget() == nullptr);
    QCOMPARE(TestEnvironment::readFile(file), before);
    // The index stays at init's 2, so no cut-off change was applied.
    QCOMPARE(Settings::instance().spinbox_filter_length_index, 2);
}

void TestProfileAnalysisWidget::toolBarDrawsMarksAndCuts()
{
    QVERIFY(writeProfileFile(path("part.txt"), 400, 0));
    ProfileAnalysisWidget window(nullptr, nullptr, noPorts);
    window.resize(1400, 900);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    openFile(window, path("part.txt"));
    QVERIFY(waitUnlocked(window));
    AbstractTrace *trace = window.traces().first();
    TraceGraphsHolder *holder = window.graphHolders.value(trace->id);
    auto *plot = window.findChild<Plot *>("plotMain");

    // Navigation modes exclude each other.
    auto *pan = window.findChild<QAction *>("actionPAN");
    // Turning on markers must turn pan off and enable Cut and range selection.
    auto *markers = window.findChild<QAction *>("actionMarkers");
    auto *cut = window.findChild<QAction *>("actionCut");
    pan->trigger();
    QVERIFY(plot->interactions().testFlag(QCP::iRangeDrag));
    markers->trigger();
    QVERIFY(!pan->isChecked());
    QVERIFY(cut->isEnabled());
    QVERIFY(plot->interactions() & Plot::iRangeSelection);

    // R line on all three plots, straightening only with it.
    auto *rLine = window.findChild<QAction *>("actionRLine");
    // RFit is enabled only while RLine is checked, and the lines on all three plots show and hide
    // with it.
    auto *rFit = window.findChild<QAction *>("actionRFit");
    QVERIFY(!rFit->isEnabled());
    rLine->trigger();
    QVERIFY(rFit->isEnabled());
    for (QCPItemStraightLine *line : holder->rmsLines)
        QVERIFY(line->visible());
    rLine->trigger();
    QVERIFY(!rFit->isEnabled());
    QVERIFY(!holder->rmsLines[0]->visible());

    // Points mode.
    window.findChild<QAction *>("actionPTS")->trigger();
    // Points mode draws the curve with no connecting line.
    QCOMPARE(holder->mainCurve->lineStyle(), QCPCurve::lsNone);

    // A range selected by dragging over the curve, then cut.
    const QVector<double> x = holder->xValues;
    // The drag runs from point 100 to point 200 of the curve. x is copied before the cut because
    // the holder's values are rebuilt by it.
    const QPoint from = holder->mainCurve->coordsToPixels(x[100], holder->yValues[100]).toPoint();
    const QPoint to = holder->mainCurve->coordsToPixels(x[200], holder->yValues[200]).toPoint();
    QTest::mousePress(plot, Qt::LeftButton, Qt::NoModifier, from);
    for (int i = 1; i <= 8; ++i) {
        // Each move carries LeftButton in its buttons, so the plot sees a drag with the button
        // held rather than a hover.
        QMouseEvent move(QEvent::MouseMove, from + (to - from) * i / 8, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(plot, &move);
    }
    QTest::mouseRelease(plot, Qt::LeftButton, Qt::NoModifier, to);
    QVERIFY(holder->markersShown);
    // The range end is exclusive, so the last selected point is end()-1. For example, begin 100
    // and end 201 select x[100] to x[200].
    const QCPDataRange range = holder->mainCurve->selection().dataRange(0);
    const double first = x[range.begin()];
    const double last = x[range.end() - 1];
    cut->trigger();
    // After the cut, the raw table begins and ends exactly at the selected points, the markers are
    // gone, and the curve is rebuilt from the working table.
    const TData raw = trace->rawDataSnapshot();
    QCOMPARE(raw[0].first(), first);
    QCOMPARE(raw[0].last(), last);
    QVERIFY(!holder->markersShown);
    QCOMPARE(curveKeys(holder->mainCurve), trace->dataSnapshot()[0]);
}

void TestProfileAnalysisWidget::medianFilterReprocessesEveryTrace()
{
    QVERIFY(writeProfileFile(path("a.txt"), 300, 0));
    ProfileAnalysisWidget window(nullptr, nullptr, noPorts);
    openFile(window, path("a.txt"));
    QVERIFY(waitUnlocked(window));
    // Adding a trace that was not read from a file checks that the filter also reaches traces from
    // data.
    window.addTraceFromData({{0, 10, 20, 30, 40, 50}, {0, 9, 0, -20, 0, 0}});
    auto *spin = window.findChild<QSpinBox *>("medianFilterSpinBox");
    // The length is set before the check box is clicked, so settings record 5 when the filter
    // turns on.
    spin->setValue(5);
    window.findChild<QCheckBox *>("medianFilterCheckBox")->click();
    QVERIFY(Settings::instance().preferences.meadian_filter);
    QCOMPARE(Settings::instance().preferences.median_filter_value, 5);
    for (AbstractTrace *trace : window.traces()) {
        bool hasMedian = false;
        // The median stage is found by type anywhere in each trace's post-processor chain.
        for (IDataPostProcessor *p : trace->postProcessors())
            hasMedian |= dynamic_cast<DataMedianFilterProcessor *>(p) != nullptr;
        QVERIFY(hasMedian);
        TraceGraphsHolder *holder = window.graphHolders.value(trace->id);
        QCOMPARE(holder->yValues.size(), trace->dataSnapshot()[1].size());
    }
    // The baseline is recomputed over the refiltered traces.
    QCOMPARE(Settings::instance().downer_point_y, Algos::minZ(window.traces().toVector()));
}

void TestProfileAnalysisWidget::nothingTouchesTheTraceBeingRead()
{
    QVERIFY(writeProfileFile(path("small.txt"), 300, 0));
    // A million points keep the reading going long enough for every check below to run while it is
    // in progress.
    QVERIFY(writeProfileFile(path("big.txt"), 1000000, 0));
    ProfileAnalysisWidget window(nullptr, nullptr, noPorts);
    openFile(window, path("small.txt"));
    QVERIFY(waitUnlocked(window));
    AbstractTrace *small = window.traces().first();

    openFile(window, path("big.txt"));
    QVERIFY(QTest::qWaitFor([&] { return window.reading; }, 5000));
    AbstractTrace *big = window.traceBeingRead();
    QVERIFY(big);

    // The filter widgets are off for every reading.
    auto *median = window.findChild<QCheckBox *>("medianFilterCheckBox");
    // The click on the disabled box must not change the setting, and the recalculation signal must
    // not add stages to the trace being read.
    QVERIFY(!median->isEnabled());
    median->click();
    QVERIFY(!Settings::instance().preferences.meadian_filter);
    const int chain = big->postProcessors().size();
    emit window.traceList()->recalculateTrace();
    QCOMPARE(big->postProcessors().size(), chain);

    // Saving offers the finished trace only. The reading has hidden it: the report finds
    // no visible trace it may take, and says why.
    QStringList captions;
    // Only one file dialog may open, and it must be captioned with the finished trace's name.
    answerFileDialog(path("small saved.txt"), &captions);
    window.saveData(LOCAL_FORMAT);
    QCOMPARE(captions, QStringList{small->name()});
    OpenedFiles opened;
    QStringList told;
    answerMessageBox(QMessageBox::Ok, &told);
    window.printReport(&window, HTML);
    QCOMPARE(opened.paths, QStringList());
    QCOMPARE(told, (QStringList{QStringLiteral("Ошибка печати отчёта"),
                                QStringLiteral("Трасса ещё читается: отчёт по ней можно сохранить, когда чтение закончится.")}));

    // Deleting the other trace rebuilds the holders but the one being filled.
    window.traceList()->removeTrace(small, false);
    // The small trace is removed without asking, and only the trace being read stays.
    QCOMPARE(window.traces().size(), 1);

    // Up to 60 s for the big file. Afterwards the curve must match the finished working table, and
    // the filter widgets come back.
    QVERIFY(waitUnlocked(window, 60000));
    const TData working = big->dataSnapshot();
    TraceGraphsHolder *holder = window.graphHolders.value(big->id);
    QCOMPARE(holder->mainCurve->data()->size(), working[0].size());
    QCOMPARE(curveKeys(holder->mainCurve), working[0]);
    QVERIFY(median->isEnabled());
    // No file was written for the big trace, so the save never offered it.
    QVERIFY(!QFile::exists(path("big saved.txt")));
}

void TestProfileAnalysisWidget::replacingTheReadingProviderLeavesNoHalfTrace()
{
    QVERIFY(writeProfileFile(path("big.txt"), 1000000, 0));
    ProfileAnalysisWidget window(nullptr, nullptr, noPorts);
    openFile(window, path("big.txt"));
    QVERIFY(QTest::qWaitFor([&] { return window.reading; }, 5000));
    QCOMPARE(window.traces().size(), 1);

    // Another reading taken over before the first ended (as the panel's Start would).
    QVERIFY(writeProfileFile(path("small.txt"), 300, 0));
    // Opening a second file during the first reading must leave only the small trace, with one
    // holder and one curve.
    openFile(window, path("small.txt"));
    QVERIFY(waitUnlocked(window));
    QCOMPARE(window.traces().size(), 1);
    QCOMPARE(window.traces().first()->filePath(), path("small.txt"));
    QCOMPARE(window.graphHolders.size(), 1);
    QCOMPARE(window.findChild<Plot *>("plotMain")->curveCount(), 1);
}

void TestProfileAnalysisWidget::cutOffChoiceRebuildsChainParametersAndFile()
{
    // ISO 4288, a 4 mm trace with Ra 1.5 µm, recorded at the 250 µm cut-off.
    Settings &s = Settings::instance();
    // Filter mode 1 with standard value 1 and index 3, under which a new trace starts at 250, as
    // the next check confirms.
    s.preferences.standartisation_value = 1;
    s.preferences.profile_filter_mode = 1;
    s.spinbox_filter_length_index = 3;
    ProfileAnalysisWidget window(nullptr, nullptr, noPorts);
    auto *trace = new ProfileTrace;
    QCOMPARE(trace->filter, 250.0);
    // With amplitude 1.5π/2 the sine's mean absolute height, 2A/π, is 1.5, which is the Ra checked
    // at the end.
    trace->setRawData(sineProfile(1601, 1.5 * M_PI / 2, 100));
    trace->setFilePath(path("recorded.txt"));
    trace->recalculate();
    window.addTrace(trace);

    QStringList texts;
    // Yes accepts the change. Exactly one question, with title and text, must be asked.
    answerMessageBox(QMessageBox::Yes, &texts);
    window.selectCutOffByStandard(trace);
    QCOMPARE(texts.size(), 2); // one question only
    QCOMPARE(texts[0], QString("Изменение фильтра"));
    QVERIFY(texts[1].endsWith("Сменить фильтр на 0.800 мм?"));
    QCOMPARE(s.spinbox_filter_length_index, 2);
    QCOMPARE(trace->filter, 800.0);
    // The change is written into the trace's file as well as into the trace and the panel index.
    QVERIFY(TestEnvironment::readFile(path("recorded.txt")).contains("filter:800\n"));

    // The chain, the parameters and the drawing are those of a trace made at 800.
    std::unique_ptr<ProfileTrace> fresh(static_cast<ProfileTrace *>(trace->clone()));
    // A clone with a chain rebuilt from scratch is the reference. Equal tables and parameters show
    // the trace's chain was rebuilt too, not only its filter field.
    fresh->clearProfileCache();
    fresh->clearPostProcessors();
    fresh->initPostProcessors();
    fresh->recalculate();
    QCOMPARE(trace->dataSnapshot(), fresh->dataSnapshot());
    TraceParamsCalculator().calculateAllParams(fresh.get());
    QCOMPARE(trace->paramValues, fresh->paramValues);
    QVERIFY(std::abs(trace->paramValues.value("Ra").toDouble() - 1.5) < 0.05);
    QCOMPARE(window.graphHolders.value(trace->id)->xValues, fresh->dataSnapshot()[0]);
}

void TestProfileAnalysisWidget::savesInBothFormats()
{
    QVERIFY(writeProfileFile(path("part.txt"), 300, 2));
    ProfileAnalysisWidget window(nullptr, nullptr, noPorts);
    openFile(window, path("part.txt"));
    QVERIFY(waitUnlocked(window));
    AbstractTrace *main = window.traces().first();

    QStringList captions;
    // The dialog opens inside saveData, so the folder made after arming the answer still exists
    // when the answer is typed.
    answerFileDialog(path("saved/local.txt"), &captions);
    QVERIFY(QDir().mkpath(path("saved")));
    window.saveData(LOCAL_FORMAT);
    QCOMPARE(captions.size(), 1);
    QCOMPARE(main->filePath(), path("saved/local.txt"));
    // The save folder is remembered with a trailing slash.
    QCOMPARE(Settings::instance().preferences.save_trace_folder, path("saved/"));
    QVERIFY(TestEnvironment::readFile(path("saved/local.txt")).contains("addittional_trace_count:2"));

    // Point format: one dialog per trace; the second is cancelled, the third answered.
    captions.clear();
    // One dialog per trace. The empty name cancels the second, so only p1 and p3 are written.
    answerFileDialogs({path("saved/p1.txt"), QString(), path("saved/p3.txt")}, &captions);
    window.saveData(POINT_FORMAT);
    QCOMPARE(captions.size(), 3);
    QVERIFY(QFile::exists(path("saved/p1.txt")));
    QVERIFY(QFile::exists(path("saved/p3.txt")));
    const QList<QByteArray> rows = TestEnvironment::readFile(path("saved/p1.txt")).split('\n');
    // With a trailing tab, each row splits into three fields, the last one empty.
    QCOMPARE(rows.first().split('\t').size(), 3); // x, TAB, height, TAB
}

void TestProfileAnalysisWidget::failedSaveIsToldAndKeepsThePath()
{
    QVERIFY(writeProfileFile(path("part.txt"), 300, 0));
    ProfileAnalysisWidget window(nullptr, nullptr, noPorts);
    openFile(window, path("part.txt"));
    QVERIFY(waitUnlocked(window));
    AbstractTrace *trace = window.traces().first();
    const QString before = trace->filePath();

    // A folder nobody may write to, whoever runs the test.
    const QString target = QStringLiteral("/proc/ardentix-trace.txt");
    // The box answer is armed inside the dialog callback, after the dialog has opened, so it is
    // taken by the error box that follows the typed name.
    QStringList texts;
    onNextDialog([&](QWidget *w) {
        auto *dialog = qobject_cast<QFileDialog *>(w);
        QVERIFY(dialog);
        answerMessageBox(QMessageBox::Ok, &texts);
        typeFileName(dialog, target);
    });
    window.saveData(LOCAL_FORMAT);
    QCOMPARE(texts.value(0), QString("Ошибка сохранения трассы"));
    QVERIFY(texts.value(1).contains(target));
    // A failed save leaves the trace's path as it was.
    QCOMPARE(trace->filePath(), before);
}

void TestProfileAnalysisWidget::reportStatesTheTracesOwnCutOff()
{
    // The file is written with one additional trace and cut-off 800, while the panel is set to
    // 2500.
    QVERIFY(writeProfileFile(path("part.txt"), 2000, 1, 800));
    Settings::instance().spinbox_filter_length_index = 1; // the panel at 2500
    ProfileAnalysisWidget window(nullptr, nullptr, noPorts);
    window.resize(1200, 800);
    openFile(window, path("part.txt"));
    QVERIFY(waitUnlocked(window));
    auto *main = static_cast<ProfileTrace *>(window.traces().first());
    QCOMPARE(main->filter, 800.0);

    const QMap<QString, QString> data = window.reportData(main);
    // Both traces report the file's 0.8 mm, not the panel's value.
    QCOMPARE(data.value("trace[0].filter"), QString("0.8 мм"));
    QCOMPARE(data.value("trace[1].filter"), QString("0.8 мм"));
    QCOMPARE(data.value("trace_count"), QString("2"));
    // 2000 points at 2.5 µm spacing span 1999 × 2.5 = 4997.5 µm, that is 4.9975 мм.
    QCOMPARE(data.value("trace[0].trace_length"), QString("4.9975 мм"));
    QCOMPARE(data.value("param_count"), QString("3"));
    QCOMPARE(data.value("param[0].name"), QString("Ra"));
    QVERIFY(data.value("param[0].value").endsWith(" мкм"));

    OpenedFiles opened;
    // The answer has no extension, and the report is expected as report.html, opened through the
    // desktop and caught by OpenedFiles.
    answerFileDialog(path("report"));
    window.printReport(&window, HTML);
    QCOMPARE(opened.paths, QStringList{path("report.html")});
    QVERIFY(TestEnvironment::readFile(path("report.html")).contains("0.8 мм"));
    QCOMPARE(Settings::instance().preferences.save_report_folder, dir->path() + "/");
}

void TestProfileAnalysisWidget::threadAngleTakesTheDecimalKey()
{
    // Russian locale, whose decimal separator is a comma. Typing "1.5" must still give 1.5.
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    Settings::instance().device_type = CONTOUR;
    ProfileAnalysisWidget window(nullptr, nullptr, noPorts);
    window.resize(1600, 900);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto *check = window.findChild<QCheckBox *>("threadCompensationCheckBox");
    auto *spin = window.findChild<QDoubleSpinBox *>("threadCompensationSpinBox");
    QVERIFY(check->isVisible());
    // With the contour device, thread compensation shows and the filter-mode box is hidden.
    QVERIFY(!window.findChild<QComboBox *>("filterModeComboBox")->isVisible());
    check->click();
    QVERIFY(spin->isEnabled());
    spin->setFocus();
    spin->selectAll();
    QTest::keyClicks(spin, "1.5");
    QCOMPARE(spin->value(), 1.5);
    QCOMPARE(Settings::instance().preferences.thread_angle_compensation_value, 1.5);
}


void TestProfileAnalysisWidget::clickInTheListReplotsOnce()
{
    ProfileAnalysisWidget window(nullptr, nullptr, noPorts);
    window.resize(1400, 900);
    for (int i = 0; i < 4; ++i) {
        auto *trace = new ProfileTrace;
        trace->setRawData(sineProfile(4000, 1 + 0.2 * i, 120));
        trace->recalculate();
        window.addTrace(trace);
    }
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto *plotMain = window.findChild<QCustomPlot *>("plotMain");
    auto *tree = window.findChild<QTreeWidget *>("tracesListTreeWidget");
    // Lets the replots that follow showing the window pass before the spy starts counting.
    QTest::qWait(50);

    // The list deselects every trace and selects one: all of it is drawn once.
    QSignalSpy replots(plotMain, &QCustomPlot::afterReplot);
    QTreeWidgetItem *item = tree->topLevelItem(2);
    const QPoint at = tree->visualItemRect(item).center();
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    // Waits for the first replot, then 50 ms more, to show that no second one follows.
    QTRY_COMPARE(replots.count(), 1);
    QTest::qWait(50);
    QCOMPARE(replots.count(), 1);

    const int selectedId = TraceList::traceIdOfItem(item);
    const QColor selectedColor(Settings::instance().preferences.selected_graph_color);
    for (TraceGraphsHolder *holder : qAsConst(window.graphHolders)) {
        const bool selected = holder->trace->id == selectedId;
        // Only the selected trace's curve and material-ratio graph take the selected colour.
        QCOMPARE(holder->mainCurve->pen().color() == selectedColor, selected);
        QCOMPARE(holder->materialRatioGraph->pen().color() == selectedColor, selected);
    }
}

void TestProfileAnalysisWidget::recordingInTheSecondOfAnotherKeepsBothFiles()
{
    Settings &s = Settings::instance();
    // No filter question, and no automatic change of filter after the recording.
    s.preferences.is_ask_before_change_filter = false;
    s.preferences.is_accept_filter = false;
    Profilometer instrument(300);
    QVERIFY(instrument.ready);

    // Files of earlier traces stand under every name of the coming half minute.
    const QString folder = AbstractTrace::defaultTraceFolder(QCoreApplication::applicationDirPath());
    // Fills the next 30 s of stamped names in the default folder with files reading "earlier
    // trace".
    const QStringList earlier
        = TestEnvironment::occupyStampedNames(folder, s.default_trace_file_name, 30, "earlier trace\n");
    QVERIFY(!earlier.isEmpty());

    ProfileAnalysisWidget window(nullptr, nullptr, noPorts);
    instrument.record(window);
    QVERIFY(waitUnlocked(window));
    QCOMPARE(window.traces().size(), 1);
    const QString saved = window.traces().first()->filePath();
    // Beside the earlier file of its second, under the first free number.
    const QRegularExpressionMatch numbered = QRegularExpression("^(.*)_(\\d+)\\.txt$").match(saved);
    // The path must end in an underscore, a number and .txt. For example, name_2.txt gives "name"
    // and "2"; name.txt must be one of the earlier files, and the number must be at least 2.
    QVERIFY2(numbered.hasMatch() && !earlier.contains(saved), qPrintable(saved));
    QVERIFY(earlier.contains(numbered.captured(1) + ".txt"));
    QVERIFY(numbered.captured(2).toInt() >= 2);
    for (const QString &path : qAsConst(earlier))
        QCOMPARE(TestEnvironment::readFile(path), QByteArray("earlier trace\n"));
    ProfileAnalysisWidget reader(nullptr, nullptr, noPorts);
    openFile(reader, saved);
    QVERIFY(waitUnlocked(reader));
    QCOMPARE(reader.traces().size(), 1);
    // Reopened from disk, the saved recording holds all 300 points.
    QCOMPARE(reader.traces().first()->rawDataSnapshot()[0].size(), 300);
    for (const QString &path : qAsConst(earlier))
        QFile::remove(path);
    QFile::remove(saved);
}

void TestProfileAnalysisWidget::recordingsOfOneSecondAreListedUnderTheirFiles()
{
    if (!fileManager) {
        // Before anything here uses the session bus.
        fileManager = std::make_unique<FileManagerStandIn>();
        // Started once and kept in the fixture for later tests.
        QVERIFY(fileManager->start());
    }
    fileManager->shown.clear();
    Settings &s = Settings::instance();
    s.preferences.is_ask_before_change_filter = false;
    s.preferences.is_accept_filter = false;
    Profilometer instrument(300);
    QVERIFY(instrument.ready);
    // Every name of the coming half minute is taken: each recording takes a free one.
    const QString folder = AbstractTrace::defaultTraceFolder(QCoreApplication::applicationDirPath());
    // Every stamped name of the next 30 s is taken, so both recordings must find free numbered
    // names.
    const QStringList earlier
        = TestEnvironment::occupyStampedNames(folder, s.default_trace_file_name, 30, "earlier trace\n");
    QVERIFY(!earlier.isEmpty());
    QStringList files;
    // The guard removes the earlier and the new files on any exit, including a failed QVERIFY.
    const auto removeFiles = qScopeGuard([&] {
        for (const QString &path : earlier + files)
            QFile::remove(path);
    });

    ProfileAnalysisWidget window(nullptr, nullptr, noPorts);
    window.resize(1400, 900);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    for (int n = 1; n <= 2; ++n) {
        instrument.record(window);
        // Each recording must add one trace and unlock the window before the next one starts.
        QVERIFY(QTest::qWaitFor([&] { return window.traces().size() == n; }, 20000));
        QVERIFY(waitUnlocked(window));
    }

    auto *tree = window.findChild<QTreeWidget *>("tracesListTreeWidget");
    QCOMPARE(tree->topLevelItemCount(), 2);
    for (AbstractTrace *trace : window.traces())
        files << trace->filePath();
    for (int i = 0; i < 2; ++i) {
        QTreeWidgetItem *item = tree->topLevelItem(i);
        // The item's trace is found through the id the item carries, not through its row.
        AbstractTrace *trace = window.traceList()->traces.value(TraceList::traceIdOfItem(item));
        QVERIFY(trace);
        const QString file = trace->filePath();
        QVERIFY2(QFile::exists(file) && !earlier.contains(file), qPrintable(file));
        // Each item is listed under its file's name without extension.
        QCOMPARE(item->text(0), QFileInfo(file).completeBaseName());
        // The menu shows that very file.
        fileManager->shown.clear();
        QVERIFY(chooseFromItemMenu(&window, tree, item, QStringLiteral("Перейти к файлу трассы")));
        QTRY_COMPARE_WITH_TIMEOUT(fileManager->shown.size(), 1, 10000);
        // One call that shows exactly one URL, which is the item's own file.
        QCOMPARE(fileManager->shown.first().size(), 1);
        QCOMPARE(QUrl(fileManager->shown.first().first()).toLocalFile(), file);
    }
    QVERIFY(files[0] != files[1]);
}

void TestProfileAnalysisWidget::tickLabelsStayApartAtTheNarrowestWindow_data()
{
    QTest::addColumn<int>("unit");
    QTest::addColumn<int>("points");
    // 2.5 µm apart; none: the empty plot, from 0 to 5 on both axes.
    QTest::newRow("mm, no trace") << 0 << 0;
    // At 2.5 µm spacing, 4001 points span 10 mm, 1601 points 4 mm and 10001 points 25 mm. Unit 0
    // is mm, 1 is µm and 2 is nm.
    QTest::newRow("µm, 10 mm") << 1 << 4001;
    QTest::newRow("mm, 4 mm") << 0 << 1601;
    QTest::newRow("nm, 4 mm") << 2 << 1601;
    QTest::newRow("mm, 25 mm") << 0 << 10001;
}

void TestProfileAnalysisWidget::tickLabelsStayApartAtTheNarrowestWindow()
{
    QFETCH(int, unit);
    QFETCH(int, points);
    Settings::instance().axis_unit = unit;

    // As narrow as the main window gets.
    ProfileAnalysisWidget window(nullptr, nullptr, noPorts);
    // 1138 × 700 is the narrowest size checked.
    window.resize(1138, 700);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    if (points > 0) {
        QVERIFY(writeProfileFile(path("part.txt"), points, 0));
        openFile(window, path("part.txt"));
        QVERIFY(waitUnlocked(window));
    }
    auto *plotMain = window.findChild<QCustomPlot *>("plotMain");
    plotMain->replot();

    const QVector<QRectF> xLabels = tickLabelRects(plotMain->xAxis);
    const QVector<QRectF> yLabels = tickLabelRects(plotMain->yAxis);
    // At least two labels per axis, so there is something to compare.
    QVERIFY(xLabels.size() >= 2);
    QVERIFY(yLabels.size() >= 2);
    // Not even touching: a pixel between them at least.
    auto apart = [](const QRectF &a, const QRectF &b) { return !a.adjusted(-1, -1, 1, 1).intersects(b); };
    // Each box is grown by 1 px on every side, so boxes that merely touch also fail. Neighbouring
    // x labels are compared pairwise.
    for (int i = 1; i < xLabels.size(); ++i)
        QVERIFY2(apart(xLabels[i], xLabels[i - 1]), qPrintable(plotMain->xAxis->tickVectorLabels().toList().join(" | ")));
    // Nor do they meet those of the height axis at the corner.
    for (const QRectF &x : xLabels) {
        // Every x label is checked against every y label.
        for (const QRectF &y : yLabels)
            QVERIFY(apart(x, y));
    }
}

void TestProfileAnalysisWidget::fileIsListedUnderItsNameFromTheStart_data()
{
    QTest::addColumn<int>("hold");
    QTest::newRow("reader held before the file") << int(HeldFileProvider::BeforeReading);
    QTest::newRow("reader held after the file") << int(HeldFileProvider::AfterReading);
    QTest::newRow("reader not held") << int(HeldFileProvider::NotHeld);
}

void TestProfileAnalysisWidget::fileIsListedUnderItsNameFromTheStart()
{
    QFETCH(int, hold);
    if (!fileManager) {
        // Before anything here uses the session bus.
        fileManager = std::make_unique<FileManagerStandIn>();
        // Started once and kept in the fixture for later tests.
        QVERIFY(fileManager->start());
    }
    fileManager->shown.clear();

    const QString file = path("contour_sample.txt");
    {
        // Three columns, with the last all zeros, saved in the local format. The trace is
        // destroyed before the window reads the file.
        ContourTrace sample(CONTOUR);
        QVector<double> x, z, probe;
        for (int i = 0; i < 1200; ++i) {
            x << 2.5 * i;
            z << std::sin(i / 40.0);
            probe << 0;
        }
        sample.setRawData({x, z, probe});
        QVERIFY(TraceSaver().save(LOCAL_FORMAT, file, &sample));
    }

    ProfileAnalysisWidget window(nullptr, nullptr, noPorts);
    window.resize(1400, 900);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto *provider = new HeldFileProvider(file, HeldFileProvider::Hold(hold));
    // The provider is set before reading starts, and its worker holds as the data row says.
    window.setDataProvider(provider);
    window.startReading(CONTOUR);

    // Listed while the reader may not have come to the file's header yet.
    auto *tree = window.findChild<QTreeWidget *>("tracesListTreeWidget");
    // Within 10 s the file must be listed under its name, even while the reader is held.
    QTRY_COMPARE_WITH_TIMEOUT(tree->topLevelItemCount(), 1, 10000);
    QCOMPARE(tree->topLevelItem(0)->text(0), QStringLiteral("contour_sample"));
    // Released, the reading ends and must keep the single item, its name and the trace's path.
    provider->letGo();
    QVERIFY(waitUnlocked(window));
    QCOMPARE(tree->topLevelItemCount(), 1);
    QCOMPARE(tree->topLevelItem(0)->text(0), QStringLiteral("contour_sample"));
    QCOMPARE(window.traces().value(0)->filePath(), file);

    // "Перейти к файлу трассы" shows the listed file.
    QVERIFY(chooseFromItemMenu(&window, tree, tree->topLevelItem(0), QStringLiteral("Перейти к файлу трассы")));
    // The menu entry must show exactly the listed file.
    QTRY_COMPARE_WITH_TIMEOUT(fileManager->shown.size(), 1, 10000);
    QCOMPARE(fileManager->shown.first().size(), 1);
    QCOMPARE(QUrl(fileManager->shown.first().first()).toLocalFile(), file);
}

ARDENTIX_TEST_MAIN(TestProfileAnalysisWidget)
void TestProfileAnalysisWidget::readingEndGivesItsFamilyFreshParametersOnly()
{
    // The first file has one additional trace and the second has two, giving two and three traces.
    QVERIFY(writeProfileFile(path("first.txt"), 2000, 1));
    QVERIFY(writeProfileFile(path("second.txt"), 3000, 2));
    ProfileAnalysisWidget window(nullptr, nullptr, noPorts);
    TraceList *list = window.traceList();
    openFile(window, path("first.txt"));
    QVERIFY(waitUnlocked(window));
    auto *first = static_cast<ProfileTrace *>(window.traces().first());
    const QMap<QString, QString> firstValues = first->paramValues;
    QCOMPARE(firstValues.size(), 3);

    // The parameters are computed on a worker: while it is held, the window stays locked
    // and the trace is left alone.
    {
        // Holds the only thread of the reading-end pool until the end of this block, so the
        // parameter work of the second file waits.
        PoolBlocker blocker(ProfileAnalysisWidget::readingEndPool());
        openFile(window, path("second.txt"));
        QVERIFY(QTest::qWaitFor([&] { return window.readingEndPending(); }, 20000));
        QVERIFY(window.reading);
        // Two traces of the first file plus the second's main trace make three. After the held
        // work, the second's additional traces bring the total to five.
        QCOMPARE(window.traces().size(), 3); // the additional traces are listed at the end
        // After 50 ms more the window is still locked, so nothing finished the reading without the
        // worker.
        QTest::qWait(50);
        QVERIFY(window.reading);
    }
    QVERIFY(waitUnlocked(window));
    QCOMPARE(window.traces().size(), 5);

    // Every member of the new family has the values a synchronous calculation gives;
    // no list-wide recalculation ran, and the first family kept its values.
    auto *second = static_cast<ProfileTrace *>(window.traces().at(2));
    // Index 2 is the second file's main trace.
    QCOMPARE(second->additionalTraces.size(), 2);
    for (ProfileTrace *member : {second, second->additionalTraces[0], second->additionalTraces[1]}) {
        QCOMPARE(member->paramValues.size(), 3);
        QCOMPARE(member->paramValues, freshParams(member));
    }
    QVERIFY(second->paramValues.value("Ra").contains(QStringLiteral("±")));
    // The counter shows no recalculation over the whole list ran, and the first family's values
    // are unchanged.
    QCOMPARE(list->paramsRecalculations, 0);
    QCOMPARE(first->paramValues, firstValues);
    // The curves are those of the working tables.
    for (ProfileTrace *member : {second, second->additionalTraces[0], second->additionalTraces[1]}) {
        // Each member of the new family has a holder whose curve keys are its working table.
        TraceGraphsHolder *holder = window.graphHolders.value(member->id);
        QVERIFY(holder);
        QCOMPARE(curveKeys(holder->mainCurve), member->dataSnapshot()[0]);
    }
}

void TestProfileAnalysisWidget::windowClosedWhileARecordingEndsStillWritesItsFile()
{
    Settings &s = Settings::instance();
    s.preferences.is_ask_before_change_filter = false;
    s.preferences.is_accept_filter = false;
    Profilometer instrument(600);
    QVERIFY(instrument.ready);

    auto window = std::make_unique<ProfileAnalysisWidget>(nullptr, nullptr, noPorts);
    // Blocks the pool before recording, so the reading end stays pending and the file is not
    // written while the window lives.
    PoolBlocker blocker(ProfileAnalysisWidget::readingEndPool());
    instrument.record(*window);
    QVERIFY(QTest::qWaitFor([&] { return window->readingEndPending(); }, 20000));
    AbstractTrace *trace = window->traces().value(0);
    QVERIFY(trace);
    const QString file = trace->filePath();
    const TData raw = trace->rawDataSnapshot();
    QCOMPARE(raw[0].size(), 600);
    QVERIFY(!QFile::exists(file));

    // Closed with the worker still held: the recording is on disk all the same.
    window.reset();
    // Right after the window is destroyed and before the pool is released, the file exists.
    QVERIFY(QFile::exists(file));
    blocker.release();
    ProfileAnalysisWidget reader(nullptr, nullptr, noPorts);
    openFile(reader, file);
    QVERIFY(waitUnlocked(reader));
    QCOMPARE(reader.traces().size(), 1);
    // Reread from disk, the file gives the same raw table as the recording.
    QCOMPARE(reader.traces().first()->rawDataSnapshot(), raw);
    QFile::remove(file);
}

void TestProfileAnalysisWidget::recordingsNewCutOffIsAppliedFromAWorker()
{
    // Recorded at 2500 µm, the remembered answer takes the 800 µm its Ra calls for.
    Settings &s = Settings::instance();
    // Index 1 is the 2500 µm panel setting. With no question asked, the remembered acceptance
    // takes the 800 µm cut-off.
    s.spinbox_filter_length_index = 1;
    s.preferences.profile_filter_mode = 1;
    s.preferences.is_ask_before_change_filter = false;
    s.preferences.is_accept_filter = true;
    Profilometer instrument(1200);
    QVERIFY(instrument.ready);
    ProfileAnalysisWidget window(nullptr, nullptr, noPorts);
    QSignalSpy unlocks(&window, &ProfileAnalysisWidget::unlockButtons);
    instrument.record(window);
    // Waits for the single unlock that ends the recording.
    QVERIFY(QTest::qWaitFor([&] { return unlocks.count() == 1; }, 20000));

    auto *trace = static_cast<ProfileTrace *>(window.traces().first());
    // The trace, the panel index and the file all show 800 µm.
    QCOMPARE(trace->filter, 800.0);
    QCOMPARE(s.spinbox_filter_length_index, 2);
    QVERIFY(TestEnvironment::readFile(trace->filePath()).contains("filter:800\n"));
    // The chain, the values and the curve are those of a trace made at 800.
    std::unique_ptr<ProfileTrace> fresh(static_cast<ProfileTrace *>(trace->clone()));
    // A clone with a rebuilt chain is the reference for the table, the parameters and the curve
    // keys.
    fresh->clearPostProcessors();
    fresh->initPostProcessors();
    fresh->recalculate();
    QCOMPARE(trace->dataSnapshot(), fresh->dataSnapshot());
    QCOMPARE(trace->paramValues.size(), 3);
    QCOMPARE(trace->paramValues, freshParams(trace));
    // The new cut-off was applied without recalculating the whole list.
    QCOMPARE(window.traceList()->paramsRecalculations, 0);
    QCOMPARE(curveKeys(window.graphHolders.value(trace->id)->mainCurve), fresh->dataSnapshot()[0]);
    QFile::remove(trace->filePath());
}

#include "tst_profileanalysiswidget.moc"
