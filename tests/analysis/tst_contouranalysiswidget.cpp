// The contour window driven as a user drives it: tool bar, tool buttons, plot navigation,
// the measurement tree, the protocol report and the calibration mode.
#include "AxisTicker.h"
#include "ContourAnalysisWidget.h"
#include "ContourTrace.h"
#include "Logger.h"
#include "Measurement.h"
#include "MeasurementDoubles.h"
#include "MeasurementTreeWidget.h"
#include "MeasurementsManager.h"
#include "ModalAnswer.h"
#include "Plot.h"
#include "ProfileTrace.h"
#include "Settings.h"
#include "TestEnvironment.h"
#include "WindowTestSupport.h"
#include "ui_ContourAnalysisWidget.h"

#include <QDesktopServices>
#include <QInputDialog>
#include <QMenu>
#include <QMessageBox>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTabWidget>

#include <cmath>
#include <memory>

using namespace WindowTestSupport;

namespace {

// Reads the whole log file of the global logger, so tests can check which clicks and modes were
// logged.
QString readLog()
{
    return QString::fromUtf8(TestEnvironment::readFile(QString::fromStdString(logger.fileName())));
}

// Counts only lines that end in "INFO: " followed by the text. This lets a test tell one logged
// zoom from two.
int countLogLines(const QString &text)
{
    int n = 0;
    for (const QString &line : readLog().split(QLatin1Char('\n'))) {
        if (line.endsWith(QStringLiteral("INFO: ") + text))
            ++n;
    }
    return n;
}

// A listed result of any code, finished as soon as it exists. Its value is the height
// span (or, as "Ширина", the width span) of the first curve in the display unit, so
// levelling and units show in its text; its label follows the report names.
class ProbeTool : public Measurement
{
public:
    // settingsChanged runs first so the unit suffix is set before recalculate writes the label.
    // finish makes the tool complete as soon as it is created, with no mouse input needed.
    ProbeTool(int code, Plot *plot, QString name)
        : Measurement(code, plot, 0)
        , label(new QCPItemText(plot))
        , mName(std::move(name))
    {
        settingsChanged();
        recalculate();
        finish();
    }
    // Removes its label from the plot, so deleting a tool lowers the plot's item count by one.
    ~ProbeTool() override { plot()->removeItem(label); }

    QString name() const override { return mName; }
    QString valueText() const override { return QString::number(mValue, 'f', 4) + mUnit; }
    double value() const override { return mValue; }
    void recalculate() override
    {
        // On the tilted trace in mm, heights run from 0.1 to 0.6, giving a span of 0.5, and keys
        // run from 0 to 10, giving a width of 10.
        double lo = 1e300, hi = -1e300;
        const bool width = mName == QStringLiteral("Ширина");
        for (const QCPCurveData &d : *plot()->curve(0)->data()) {
            const double v = width ? d.key : d.value;
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
        mValue = hi - lo;
        updateLabelText();
    }
    QString groupName() const override { return QString(); }
    void setLargeFont(bool large) override { largeFont = large; }
    // Shows the report name while labelText is set, and the value text otherwise.
    void updateLabelText() override { label->setText(labelText().isEmpty() ? valueText() : labelText()); }
    void setHighlighted(bool on) override { mHighlighted = on; }
    void settingsChanged() override
    {
        const int unit = Settings::instance().axis_unit;
        // Unit 0 is мм, 1 is мкм, and any other value is нм.
        mUnit = unit == 0 ? QStringLiteral(" мм") : unit == 1 ? QStringLiteral(" мкм") : QStringLiteral(" нм");
    }

    // Emits measurementChanged without creating anything, so the tree sees an existing tool
    // announced again.
    void announce() { emit measurementChanged(); }

    bool largeFont = false;
    QCPItemText *label;

private:
    QString mName;
    QString mUnit;
    double mValue = 0;
};

// Six tool codes make ProbeTools, each lambda capturing its own code and name by value.
// MEAN_HEIGHT makes a RangeToolDouble instead, so placing it yields no ProbeTool.
MeasurementFactory probeFactory()
{
    MeasurementFactory f;
    const QList<QPair<E_MEASUREMENTS, QString>> probes{
        {E_MEASUREMENTS::HORIZONTAL_DISTANCE, QStringLiteral("Длина")},
        {E_MEASUREMENTS::VERTICAL_DISTANCE, QStringLiteral("Ширина")},
        {E_MEASUREMENTS::REGULAR_ANGLE, QStringLiteral("Угол")},
        {E_MEASUREMENTS::REGULAR_RADIUS, QStringLiteral("Радиус")},
        {E_MEASUREMENTS::RA, QStringLiteral("Ra")},
        {E_MEASUREMENTS::CLICK_HORIZONTAL_LINE, QStringLiteral("Горизонтальная прямая")}};
    for (const auto &probe : probes) {
        const QString name = probe.second;
        const int code = int(probe.first);
        f.add(probe.first, [code, name](const ToolArguments &a) { return new ProbeTool(code, a.plot, name); });
    }
    f.add(E_MEASUREMENTS::MEAN_HEIGHT, [](const ToolArguments &a) { return new RangeToolDouble(11, a.plot); });
    return f;
}

// The working table equals the given one (no processing in its chain).
AbstractTrace *makeTrace(int type, const QVector<double> &x, const QVector<double> &z)
{
    // CONTOUR and CONTOURPROF get a ContourTrace; every other type gets a ProfileTrace.
    AbstractTrace *trace = type == CONTOUR || type == CONTOURPROF
        ? static_cast<AbstractTrace *>(new ContourTrace(type))
        : static_cast<AbstractTrace *>(new ProfileTrace);
    trace->setType(type);
    trace->clearPostProcessors();
    trace->setRawData({x, z});
    // recalculate fills the working table from the raw data just set.
    trace->recalculate();
    return trace;
}

// A straight contour rising 500 µm over 10 mm.
AbstractTrace *tiltedTrace()
{
    // 101 points, 100 µm apart, starting at height 100 µm.
    QVector<double> x, z;
    for (int i = 0; i <= 100; ++i) {
        x << 100.0 * i;
        z << 100 + 0.05 * 100.0 * i;
    }
    return makeTrace(CONTOUR, x, z);
}

// The same 101 x values as tiltedTrace, all at one height.
AbstractTrace *levelTrace(double height)
{
    QVector<double> x, z;
    for (int i = 0; i <= 100; ++i) {
        x << 100.0 * i;
        z << height;
    }
    return makeTrace(CONTOUR, x, z);
}

struct Window
{
    explicit Window(QVector<AbstractTrace *> handed = {}, bool calibration = false)
        : w(nullptr, calibration, probeFactory())
    {
        // The window is sized, shown and exposed before traces arrive, so the axis rect has its
        // real size when ranges and pixel positions are computed.
        w.resize(1400, 900);
        w.show();
        if (!QTest::qWaitForWindowExposed(&w))
            qWarning("window not exposed");
        if (!handed.isEmpty())
            w.setTraces(handed);
        // The handed traces are freed right after setTraces. The window works on its own copies,
        // as traceCopies shows in the last test.
        qDeleteAll(handed);
        QCoreApplication::processEvents();
    }

    Ui_ContourAnalysisWidget &ui() { return *w.ui; }
    Plot *plot() { return w.ui->plot; }
    MeasurementsManager *manager() { return w.measurementsManager; }

    QPoint centre() { return plot()->axisRect()->rect().center(); }
    void mouse(QEvent::Type type, const QPoint &pos, Qt::MouseButton button, Qt::MouseButtons buttons)
    {
        // Sent straight to the plot and handled before sendEvent returns, so the effects can be
        // checked on the next line.
        QMouseEvent event(type, pos, plot()->mapToGlobal(pos), button, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(plot(), &event);
    }
    void click(const QPoint &pos)
    {
        // The cursor moves over the point first, as a real mouse would, before pressing.
        mouse(QEvent::MouseMove, pos, Qt::NoButton, Qt::NoButton);
        mouse(QEvent::MouseButtonPress, pos, Qt::LeftButton, Qt::LeftButton);
        mouse(QEvent::MouseButtonRelease, pos, Qt::LeftButton, Qt::NoButton);
    }
    void middleDrag(const QPoint &from, const QPoint &to)
    {
        mouse(QEvent::MouseButtonPress, from, Qt::MiddleButton, Qt::MiddleButton);
        mouse(QEvent::MouseMove, to, Qt::NoButton, Qt::MiddleButton);
        mouse(QEvent::MouseButtonRelease, to, Qt::MiddleButton, Qt::NoButton);
    }
    void wheel(int delta)
    {
        const QPoint pos = centre();
        // One notch of vertical wheel movement (delta 120) at the centre of the axis rect.
        QWheelEvent event(QPointF(pos), QPointF(plot()->mapToGlobal(pos)), QPoint(), QPoint(0, delta),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(plot(), &event);
    }
    // Opens the frame through its action and clicks the button, as a user does.
    void use(QAction *action, QPushButton *button)
    {
        // The action is triggered only while it is unchecked, so a frame that is already open is
        // not toggled.
        if (!action->isChecked())
            action->trigger();
        button->click();
    }
    // Chooses a tool code and clicks the plot: the manager creates the tool.
    ProbeTool *place(E_MEASUREMENTS code)
    {
        manager()->setMeasurementType(code);
        click(centre());
        // Null when the current tool is not a ProbeTool, for example after MEAN_HEIGHT.
        return dynamic_cast<ProbeTool *>(manager()->current());
    }
    // What a levelling tool does on its release: turns the drawn curves, then announces.
    void level(double angle, QPointF centreRot)
    {
        // Each trace curve's points are rotated about centreRot. With angle −atan2(0.5, 10) about
        // the first point, the slope of 0.05 becomes 0.
        for (int i = 0; i < w.traceCurves().size(); ++i) {
            QCPCurve *curve = plot()->curve(i);
            QVector<double> xs, ys;
            for (const QCPCurveData &d : *curve->data()) {
                const double cs = std::cos(angle), sn = std::sin(angle);
                const double dx = d.key - centreRot.x(), dy = d.value - centreRot.y();
                xs << centreRot.x() + dx * cs - dy * sn;
                ys << centreRot.y() + dx * sn + dy * cs;
            }
            curve->setData(xs, ys);
        }
        // Emitted after the points have moved, as a levelling tool does, so the window learns the
        // angle and the centre.
        emit manager()->setNewAngleAndCenterRot(angle, centreRot);
    }
    QPointF point(int curve, int index)
    {
        // Reads the index-th point of the curve in display units.
        const auto it = plot()->curve(curve)->data()->constBegin() + index;
        return QPointF(it->key, it->value);
    }
    double heightSpan(int curve)
    {
        double lo = 1e300, hi = -1e300;
        for (const QCPCurveData &d : *plot()->curve(curve)->data()) {
            lo = std::min(lo, d.value);
            hi = std::max(hi, d.value);
        }
        return hi - lo;
    }
    // Column 1 of the measurement's tree row, which holds its value text.
    QString rowValue(Measurement *m) { return w.rowOf(m->id())->text(1); }

    ContourAnalysisWidget w;
};

// Receives the report the window asks the desktop to open.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    // Set as the desktop handler for file URLs, so a report the window opens is recorded here
    // instead of launched.
    QList<QUrl> urls;
public slots:
    void open(const QUrl &url) { urls << url; }
};

} // namespace

class TestContourAnalysisWidget : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void newWindowByMode_data();
    void newWindowByMode();
    void parameterTabsHoldTheirButtons();
    void toolButtonChoosesItsTool_data();
    void toolButtonChoosesItsTool();

    void contourOpensAtOneToOne();
    void profileOpensWithMarginsAndWidensConstantKeys();
    void tracesDrawnInTheDisplayUnit_data();
    void tracesDrawnInTheDisplayUnit();
    void xOnlyWheelScalesByFactorPerTrace();
    void panModesOfTwoWindowsKeepTheirOwnConnections();
    void middleDragPansInEveryModeUnseenByTools();
    void openingAFrameEndsTheXOnlyMode();

    void levellingSurvivesRedrawsAndUnitChanges();
    void calibrationChangeKeepsEveryLevellingAndTheRanges();

    void measurementAnnouncedTwiceHasOneRow();
    void deletingFromTheTreeMenuRemovesEverything();
    void selectionHighlightsOneMeasurement();
    void deleteKeyFollowsTheLastSelectedRow();

    void reportNamesAndVariables();
    void reportFilesByType();
    void unwritableReportPathWarnsByType_data();
    void unwritableReportPathWarnsByType();
    void reportWithoutTracesWarns();
    void deviceNameByType_data();
    void deviceNameByType();

    void calibrationModeForcesDegreesInMemoryOnly();

    void measuringATraceFromTheProfileWindow();
};

void TestContourAnalysisWidget::init()
{
    Settings &s = Settings::instance();
    // Starts each test from default settings plus the fields below. The default file name is
    // checked in the name field and in the report data.
    s = Settings();
    s.axis_unit = 0;
    s.default_trace_file_name = QStringLiteral("деталь");
    s.preferences.graph_color = QStringLiteral("#0000ff");
    s.preferences.selected_graph_color = QStringLiteral("#ff0000");
}

void TestContourAnalysisWidget::cleanup()
{
    // Stops answers that were prepared but never used, so they cannot meet a dialog of the next
    // test.
    cancelPendingAnswers();
}

void TestContourAnalysisWidget::newWindowByMode_data()
{
    QTest::addColumn<bool>("calibration");
    QTest::newRow("measurement tab") << false;
    QTest::newRow("calibration body") << true;
}

void TestContourAnalysisWidget::newWindowByMode()
{
    QFETCH(bool, calibration);
    Window win({}, calibration);
    auto &ui = win.ui();
    const QList<QAction *> actions = ui.toolBar->actions();
    int checkable = 0;
    for (QAction *a : actions) {
        if (a->isSeparator())
            continue;
        ++checkable;
        QVERIFY(a->isCheckable());
        QVERIFY(!a->isChecked());
    }
    // Ten non-separator actions, all checkable and none checked.
    QCOMPARE(checkable, 10);
    for (QFrame *frame : ui.plot->findChildren<QFrame *>(QRegularExpression(QStringLiteral("^frame"))))
        QVERIFY2(!frame->isVisible(), qPrintable(frame->objectName()));
    // Six groups, all empty; no tool chosen, and the error-plane button is off.
    QCOMPARE(ui.measurementTree->topLevelItemCount(), 6);
    for (int g = 0; g < 6; ++g)
        QCOMPARE(ui.measurementTree->topLevelItem(g)->childCount(), 0);
    QVERIFY(!ui.pushButtonErrorPlane->isEnabled());
    QCOMPARE(win.manager()->measurementType(), E_MEASUREMENTS::NONE);

    // Calibration hides the part name and comment and shows the calibration tools, and the tree
    // headers change to match.
    QCOMPARE(ui.detailNameEdit->isVisible(), !calibration);
    QCOMPARE(ui.commentTextEdit->isVisible(), !calibration);
    QCOMPARE(ui.detailNameLabel->isVisible(), !calibration);
    QCOMPARE(ui.CommentLabel->isVisible(), !calibration);
    QCOMPARE(ui.calibrationTools->isVisible(), calibration);
    QCOMPARE(ui.detailNameEdit->text(), QStringLiteral("деталь"));
    const QTreeWidgetItem *header = ui.measurementTree->headerItem();
    if (calibration) {
        QCOMPARE(header->text(0), QStringLiteral("ИЗМЕРЕНИЕ"));
        QCOMPARE(header->text(1), QStringLiteral("ЗНАЧЕНИЕ"));
    } else {
        QCOMPARE(header->text(0), QStringLiteral("ГРУППА"));
        QCOMPARE(header->text(1), QStringLiteral("ИЗМЕРЕНИЕ"));
    }
    // The group captions are not cut: the first column is as wide as its widest row.
    const int needed = static_cast<QAbstractItemView *>(ui.measurementTree)->sizeHintForColumn(0);
    QVERIFY2(ui.measurementTree->columnWidth(0) >= needed,
             qPrintable(QStringLiteral("%1 < %2").arg(ui.measurementTree->columnWidth(0)).arg(needed)));
}

void TestContourAnalysisWidget::parameterTabsHoldTheirButtons()
{
    Window win;
    auto *tabs = win.ui().frameR->findChild<QTabWidget *>();
    QVERIFY(tabs);
    QCOMPARE(tabs->count(), 3);
    // Tab names with their button counts. The buttons sit four to a row, so there are (n + 3) / 4
    // rows: 27 buttons take 7 rows and 13 take 4.
    const QList<QPair<QString, int>> expected{{"R", 27}, {"W", 13}, {"P", 13}};
    for (int t = 0; t < 3; ++t) {
        QCOMPARE(tabs->tabText(t), expected[t].first);
        QWidget *page = tabs->widget(t);
        const QList<QPushButton *> buttons = page->findChildren<QPushButton *>();
        QCOMPARE(buttons.size(), expected[t].second);
        auto *grid = qobject_cast<QGridLayout *>(buttons.first()->parentWidget()->layout());
        QVERIFY(grid);
        QCOMPARE(grid->rowCount(), (expected[t].second + 3) / 4);
        for (QPushButton *b : buttons) {
            QVERIFY(b->objectName().startsWith(QStringLiteral("pushButtonParameter_")));
            QVERIFY2(!b->icon().pixmap(60, 20).isNull(), qPrintable(b->objectName()));
        }
    }
    QCOMPARE(tabs->tabToolTip(0), QStringLiteral("Параметры шероховатости"));
    // The last R row holds three: Rvk, Mr1, Mr2.
    auto *r = tabs->widget(0)->findChild<QPushButton *>(QStringLiteral("pushButtonParameter_Mr2(tp2)"));
    int row, col, rs, cs;
    auto *grid = static_cast<QGridLayout *>(r->parentWidget()->layout());
    grid->getItemPosition(grid->indexOf(r), &row, &col, &rs, &cs);
    // 27 = 6·4 + 3, so Mr2 is the third button of row 6.
    QCOMPARE(row, 6);
    QCOMPARE(col, 2);
    // L0 and l0 carry their own icons, compared pixel by pixel, and each has its own tooltip.
    for (const auto &pair : QList<QPair<QString, QString>>{{"L0", "l0_big"}, {"l0", "l0_small"}}) {
        auto *b = win.w.findChild<QPushButton *>(QStringLiteral("pushButtonParameter_") + pair.first);
        QVERIFY(b);
        const QIcon own(QStringLiteral(":/icons/icons/%1.svg").arg(pair.second));
        QCOMPARE(b->icon().pixmap(60, 20).toImage(), own.pixmap(60, 20).toImage());
        QCOMPARE(b->toolTip(), QStringLiteral("Расчёт %1 на выделенном участке").arg(pair.first));
    }
}

void TestContourAnalysisWidget::toolButtonChoosesItsTool_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("parameter");
    // Each row gives a button, the action that opens its frame, and the tool code the manager must
    // end up with.
    const QList<std::tuple<const char *, const char *, int>> table{
        {"pushButtonlayFlat", "actionLayFlat", 9},
        {"pushButtonLayFlatByTwo", "actionLayFlat", 10},
        {"pushButtonHorizontalDistance", "actionDistance", 1},
        {"pushButtonVerticalDistance", "actionDistance", 0},
        {"pushButtonMinMaxDistance", "actionDistance", 2},
        {"pushButtonDirectDistance", "actionDistance", 3},
        {"pushButtonMeanHeight", "actionDistance", 11},
        {"pushButtonDirectAngle", "actionAngle", 6},
        {"pushButtonHHorizonAngle", "actionAngle", 5},
        {"pushButtonVHorizonAngle", "actionAngle", 4},
        {"pushButtonRadius", "actionRadius", 7},
        {"pushButtonMultiRadius", "actionRadius", 8},
        {"pushButtonRMSE", "actionErrors", 12},
        {"pushButtonRadiusError", "actionErrors", 13},
        {"pushButtonRDESpecified", "actionErrors", 14},
        {"pushButtonRadiusErrorFilter", "actionErrors", 15},
        {"pushButtonRadiusErrorByTwoSegment", "actionErrors", 16},
        {"pushButtonRadiusErrorFilterMultipleSegments", "actionErrors", 17},
        {"pushButtonRadiusErrorWithRadianGraph", "actionErrors", 18},
        {"pushButtonDerivateFirst", "actionErrors", 19},
        {"pushButtonDerivateSecond", "actionErrors", 20},
        {"pushButtonCircumSelect", "actionCircumferenceAdditionalGeometry", 23},
        {"pushButtonAGCircumSpecified", "actionCircumferenceAdditionalGeometry", 24},
        {"pushButtonAddGeomHorizontalLine", "actionLineAdditionalGeometry", 25},
        {"pushButtonAddGeomVerticalLine", "actionLineAdditionalGeometry", 26},
        {"pushButtonAddGeomDoubleClickLine", "actionLineAdditionalGeometry", 27},
        {"pushButtonAddGeomPerpendicular", "actionLineAdditionalGeometry", 36},
        {"pushButtonAddGeomPoint", "actionLineAdditionalGeometry", 28},
        {"pushButtonAddGeomMiddlePoint", "actionLineAdditionalGeometry", 29},
        {"pushButtonAddGeomAverageDiameter", "actionLineAdditionalGeometry", 30},
        {"pushButtonFindMaxPoint", "actionLineAdditionalGeometry", 31},
        {"pushButtonFindMinPoint", "actionLineAdditionalGeometry", 32},
        {"pushButtonAddGeomText", "actionLineAdditionalGeometry", 33},
        {"pushButtonDXFPlane", "actionDXF", 34},
        {"pushButtonErrorPlane", "actionDXF", 35},
    };
    for (const auto &row : table)
        QTest::newRow(std::get<0>(row)) << std::get<0>(row) << std::get<1>(row) << std::get<2>(row) << QString();
    // Rmax and PΔa share code 38 and are told apart by the manager's parameter.
    QTest::newRow("Ra") << "pushButtonParameter_Ra" << "actionR" << 21 << QString();
    QTest::newRow("Rz") << "pushButtonParameter_Rz" << "actionR" << 22 << QString();
    QTest::newRow("Rmax") << "pushButtonParameter_Rmax" << "actionR" << 38 << "Rmax";
    QTest::newRow("PΔa") << "pushButtonParameter_PΔa" << "actionR" << 38 << "PΔa";
}

void TestContourAnalysisWidget::toolButtonChoosesItsTool()
{
    QFETCH(QString, button);
    QFETCH(QString, action);
    QFETCH(int, code);
    QFETCH(QString, parameter);
    Window win({tiltedTrace()});
    auto *b = win.w.findChild<QPushButton *>(button);
    auto *a = win.w.findChild<QAction *>(action);
    QVERIFY(b && a);
    // Points 2 to 5 are selected first, so the test can see that choosing a tool clears the
    // selection.
    win.plot()->curve(0)->setSelection(QCPDataSelection(QCPDataRange(2, 5)));
    if (code == 35) {
        // No drawing yet: the button stays off and chooses nothing.
        a->trigger();
        QVERIFY(!b->isEnabled());
        b->click();
        QCOMPARE(win.manager()->measurementType(), E_MEASUREMENTS::NONE);
        return;
    }
    // Tools that ask a radius or a count get their answer.
    if (code == 14 || code == 24 || code == 16 || code == 17)
        ModalAnswer::onModal<QInputDialog>([](QInputDialog *d) { d->accept(); });

    win.use(a, b);
    // The log text has no space between the button name and "was clicked".
    QVERIFY(readLog().contains(button + QStringLiteral("was clicked")));
    // Choosing any tool sets the plot's interactions to this flag value.
    QCOMPARE(int(win.plot()->interactions()), 0x202);
    QCOMPARE(int(win.manager()->measurementType()), code);
    if (code == 38)
        QCOMPARE(win.manager()->parameter(), parameter);
    QVERIFY(win.plot()->curve(0)->selection().isEmpty());
    // After the choice the frame's action is unchecked and its frames are closed. The button is
    // not checkable, and the action takes the button's icon.
    QVERIFY(!a->isChecked());
    QVERIFY(!win.ui().frameR->isVisible() && !win.ui().frameDistance->isVisible());
    QVERIFY(!b->isCheckable());
    QCOMPARE(a->icon().cacheKey(), b->icon().cacheKey());

    // Clicked again: no tool.
    b->click();
    QCOMPARE(win.manager()->measurementType(), E_MEASUREMENTS::NONE);
}

void TestContourAnalysisWidget::contourOpensAtOneToOne()
{
    Window win({tiltedTrace(), levelTrace(900)});
    QVERIFY(win.ui().pushButtonResetScale->isHidden());
    QCPAxisRect *rect = win.plot()->axisRect();
    // Pixels per millimetre along x and y may differ by at most 1 %.
    const double xPerUnit = rect->width() / win.plot()->xAxis->range().size();
    const double yPerUnit = rect->height() / win.plot()->yAxis->range().size();
    QVERIFY2(std::abs(xPerUnit / yPerUnit - 1) < 0.01, qPrintable(QString("%1 %2").arg(xPerUnit).arg(yPerUnit)));
    // The wider extent (10 mm in x) is the one fitted with its margins.
    QCOMPARE(win.plot()->xAxis->range().lower, -0.5);
    QCOMPARE(win.plot()->xAxis->range().upper, 10.5);
}

void TestContourAnalysisWidget::profileOpensWithMarginsAndWidensConstantKeys()
{
    {
        AbstractTrace *t = makeTrace(PROFILE, {0, 1000, 2000}, {10, 60, 110});
        Window win({t});
        QVERIFY(!win.ui().pushButtonResetScale->isHidden());
        // The x span of 0 to 2 mm gains 5 % on each side: −0.1 to 2.1.
        QCOMPARE(win.plot()->xAxis->range().lower, -0.1);
        QCOMPARE(win.plot()->xAxis->range().upper, 2.1);
        QCOMPARE(win.plot()->yAxis->range().lower, -0.02);
        QCOMPARE(win.plot()->yAxis->range().upper, 0.12);
    }
    {
        // Every point at one x: the x span is widened by one unit on the upper side.
        AbstractTrace *t = makeTrace(PROFILE, {500, 1500, 2500}, {10, 60, 110});
        (*t->data)[0] = {500, 500, 500};
        Window win({t});
        // Widened from 0.5 to 1.5 mm, then 5 % of that 1 mm span is added on each side.
        QCOMPARE(win.plot()->xAxis->range().lower, 0.5 - 0.05);
        QCOMPARE(win.plot()->xAxis->range().upper, 1.5 + 0.05);
    }
}

void TestContourAnalysisWidget::tracesDrawnInTheDisplayUnit_data()
{
    QTest::addColumn<int>("unit");
    QTest::addColumn<QPointF>("drawn");
    QTest::addColumn<QString>("suffix");
    QTest::newRow("mm") << 0 << QPointF(1.0, 0.2) << " мм";
    QTest::newRow("µm") << 1 << QPointF(1000, 200) << " мкм";
    QTest::newRow("nm") << 2 << QPointF(1000000, 200000) << " нм";
}

void TestContourAnalysisWidget::tracesDrawnInTheDisplayUnit()
{
    QFETCH(int, unit);
    QFETCH(QPointF, drawn);
    QFETCH(QString, suffix);
    Settings::instance().axis_unit = unit;
    Window win({makeTrace(CONTOUR, {0, 1000}, {50, 250})});
    // Point 1 lies at x = 1000 µm, drawn as 1, 1000 or 1000000 depending on the unit.
    QCOMPARE(win.point(0, 1), drawn);
    // Both axis tickers and the window show the same suffix that ProbeTool writes.
    QCOMPARE(AxisTicker::of(win.plot()->xAxis)->labelSuffix(), suffix);
    QCOMPARE(AxisTicker::of(win.plot()->yAxis)->labelSuffix(), suffix);
    QCOMPARE(win.w.displayUnitText(), suffix);
}

void TestContourAnalysisWidget::xOnlyWheelScalesByFactorPerTrace()
{
    Window win({tiltedTrace(), levelTrace(900)});
    // Two traces are drawn in x-only mode.
    win.use(win.ui().actionScale, win.ui().pushButtonScaleX);
    QVERIFY(readLog().contains(QStringLiteral("PushButtonScaleX was clicked")));
    const QCPRange x = win.plot()->xAxis->range();
    const QCPRange y = win.plot()->yAxis->range();
    const double f = win.plot()->axisRect()->rangeZoomFactor(Qt::Horizontal);
    QSignalSpy replots(win.plot(), &QCustomPlot::afterReplot);
    win.wheel(120);
    QCOMPARE(replots.count(), 1);
    const QCPRange x2 = win.plot()->xAxis->range();
    // One notch scales the x span by the square of the axis rect's horizontal zoom factor, keeping
    // the centre. The y range stays, and exactly one replot and one log line follow.
    QVERIFY(std::abs(x2.size() - x.size() * f * f) < 1e-9);
    QVERIFY(std::abs(x2.center() - x.center()) < 1e-9);
    QCOMPARE(win.plot()->yAxis->range(), y);
    QCOMPARE(countLogLines(QStringLiteral("Zoom in scale on x-axis")), 1);
}

void TestContourAnalysisWidget::panModesOfTwoWindowsKeepTheirOwnConnections()
{
    Window first({tiltedTrace()});
    Window second({tiltedTrace()});
    first.use(first.ui().actionScale, first.ui().pushButtonPAN);
    second.use(second.ui().actionScale, second.ui().pushButtonPAN);
    // Pan mode shows an open hand in the first window.
    QCOMPARE(first.plot()->cursor().shape(), Qt::OpenHandCursor);
    // Opening another frame in the first window ends its pan mode only.
    first.ui().actionDistance->trigger();
    // Triggering the distance action ends the first window's pan mode and clears its cursor.
    QVERIFY(!first.plot()->testAttribute(Qt::WA_SetCursor));
    const int before = countLogLines(QStringLiteral("Zoom in scale"));
    first.wheel(120);
    // The first window no longer zooms on the wheel, but the second still does and logs one line.
    QCOMPARE(countLogLines(QStringLiteral("Zoom in scale")), before);
    second.wheel(120);
    QCOMPARE(countLogLines(QStringLiteral("Zoom in scale")), before + 1);
}

void TestContourAnalysisWidget::middleDragPansInEveryModeUnseenByTools()
{
    Window win({tiltedTrace()});
    // Drags with the middle button by 60 px left and 40 px down. The x range must rise by 60 px
    // worth and the y range by 40 px worth, both scaled by the plot widget's width and height.
    auto drag = [&win](const char *mode) {
        const QCPRange x = win.plot()->xAxis->range();
        const QCPRange y = win.plot()->yAxis->range();
        const QPoint from = win.centre();
        win.middleDrag(from, from + QPoint(-60, 40));
        const double dx = 60 * x.size() / win.plot()->width();
        const double dy = y.size() * 40 / win.plot()->height();
        QVERIFY2(std::abs(win.plot()->xAxis->range().lower - (x.lower + dx)) < 1e-9, mode);
        QVERIFY2(std::abs(win.plot()->yAxis->range().lower - (y.lower + dy)) < 1e-9, mode);
    };
    drag("default");
    win.use(win.ui().actionScale, win.ui().pushButtonPAN);
    drag("pan");
    win.use(win.ui().actionScale, win.ui().pushButtonScaleX);
    drag("x only");
    win.use(win.ui().actionDistance, win.ui().pushButtonMeanHeight);
    drag("tool");
    // The tool would be made by a left press: the middle button made none.
    QVERIFY(!win.manager()->current());
    QVERIFY(win.plot()->curve(0)->selection().isEmpty());
}

void TestContourAnalysisWidget::openingAFrameEndsTheXOnlyMode()
{
    Window win({tiltedTrace(), levelTrace(900)});
    win.use(win.ui().actionScale, win.ui().pushButtonScaleX);
    // x-only mode shows a horizontal resize cursor.
    QCOMPARE(win.plot()->cursor().shape(), Qt::SizeHorCursor);
    win.ui().actionDistance->trigger();
    QVERIFY(win.ui().frameDistance->isVisible());
    QVERIFY(!win.ui().frameScale->isVisible());
    // Opening another frame clears the cursor and makes ScaleX checkable again, and the wheel no
    // longer changes x.
    QVERIFY(!win.plot()->testAttribute(Qt::WA_SetCursor));
    QVERIFY(win.ui().pushButtonScaleX->isCheckable());
    const QCPRange x = win.plot()->xAxis->range();
    win.wheel(120);
    QCOMPARE(win.plot()->xAxis->range(), x);
    // Opening another frame closes this one.
    win.ui().actionAngle->trigger();
    QVERIFY(!win.ui().actionDistance->isChecked());
    QVERIFY(!win.ui().frameDistance->isVisible());
    QVERIFY(readLog().contains(QStringLiteral("actionDistance close")));
}

void TestContourAnalysisWidget::levellingSurvivesRedrawsAndUnitChanges()
{
    Window win({tiltedTrace()});
    // Before levelling the tilted trace spans 0.5 mm in height.
    QVERIFY(std::abs(win.heightSpan(0) - 0.5) < 1e-9);
    // The user levels the trace about its first point.
    const QPointF first = win.point(0, 0);
    win.level(-std::atan2(0.5, 10.0), first);
    QVERIFY(win.heightSpan(0) < 1e-9);
    ProbeTool *height = win.place(E_MEASUREMENTS::HORIZONTAL_DISTANCE);
    ProbeTool *width = win.place(E_MEASUREMENTS::VERTICAL_DISTANCE);
    QVERIFY(height && width);
    const QString heightText = win.rowValue(height);
    const QString widthText = win.rowValue(width);
    const QPointF last = win.point(0, 100);
    // The HORIZONTAL_DISTANCE probe measures the height span, which is 0 once the trace is
    // levelled.
    QCOMPARE(heightText, QStringLiteral("0.0000 мм"));

    // What a cancelled settings dialog triggers: one replot.
    QSignalSpy replots(win.plot(), &QCustomPlot::afterReplot);
    win.w.recalcAllMeasurements();
    // One replot, with the levelling and both row texts unchanged.
    QCOMPARE(replots.count(), 1);
    QVERIFY(win.heightSpan(0) < 1e-9);
    QCOMPARE(win.rowValue(height), heightText);
    QCOMPARE(win.rowValue(width), widthText);

    // In µm every drawn coordinate is 1000 times the mm value, and the levelling stays.
    Settings::instance().axis_unit = 1;
    win.w.recalcAllMeasurements();
    QVERIFY(win.heightSpan(0) < 1e-6);
    QVERIFY(std::abs(win.point(0, 100).x() - last.x() * 1000) < 1e-6);
    QVERIFY(std::abs(win.point(0, 100).y() - last.y() * 1000) < 1e-6);
    QVERIFY(win.rowValue(height).endsWith(QStringLiteral(" мкм")));

    // Back in mm, the points and texts return to what they were before.
    Settings::instance().axis_unit = 0;
    win.w.recalcAllMeasurements();
    QVERIFY(win.heightSpan(0) < 1e-9);
    QVERIFY(std::abs(win.point(0, 100).x() - last.x()) < 1e-12);
    QVERIFY(std::abs(win.point(0, 100).y() - last.y()) < 1e-12);
    QCOMPARE(win.rowValue(height), heightText);
    QCOMPARE(win.rowValue(width), widthText);

    // The lay-flat reset alone brings the tilt back.
    win.use(win.ui().actionLayFlat, win.ui().pushButtonRST);
    QVERIFY(std::abs(win.heightSpan(0) - 0.5) < 1e-9);
    // The 0.5 mm span returns, the row shows it, and the level angle is 0.
    QCOMPARE(win.rowValue(height), QStringLiteral("0.5000 мм"));
    QVERIFY(win.ui().pushButtonlayFlat->isCheckable());
    QCOMPARE(win.w.levelAngle(), 0.0);
}

void TestContourAnalysisWidget::calibrationChangeKeepsEveryLevellingAndTheRanges()
{
    // A chain that keeps the points as they are, so the redraw must give what was drawn.
    Settings::instance().is_disabled_gauss_filter = false;
    Settings::instance().is_disabled_radius_elimination = false;
    Window win({tiltedTrace(), levelTrace(900)}, true);
    // Levelled in two steps about different points.
    const double angle = -std::atan2(0.5, 10.0);
    // Two half-angle rotations about different points: the first point, then point 50 as it lies
    // after the first turn.
    win.level(angle / 2, win.point(0, 0));
    win.level(angle / 2, win.point(0, 50));
    QVERIFY(win.heightSpan(0) < 1e-9);
    QVector<QPointF> drawn;
    for (int i = 0; i <= 100; i += 10)
        drawn << win.point(0, i) << win.point(1, i);
    const QCPRange x = win.plot()->xAxis->range();
    const QCPRange y = win.plot()->yAxis->range();

    // The redraw must reproduce both rotations at every 10th point of both curves and keep both
    // axis ranges.
    win.w.calibrationDataValueChangedManually();
    QVector<QPointF> redrawn;
    for (int i = 0; i <= 100; i += 10)
        redrawn << win.point(0, i) << win.point(1, i);
    for (int k = 0; k < drawn.size(); ++k) {
        QVERIFY2(std::abs(drawn[k].x() - redrawn[k].x()) < 1e-9 && std::abs(drawn[k].y() - redrawn[k].y()) < 1e-9,
                 qPrintable(QStringLiteral("%1: (%2, %3) -> (%4, %5)").arg(k).arg(drawn[k].x()).arg(drawn[k].y()).arg(redrawn[k].x()).arg(redrawn[k].y())));
    }
    QCOMPARE(win.plot()->xAxis->range(), x);
    QCOMPARE(win.plot()->yAxis->range(), y);
}

void TestContourAnalysisWidget::measurementAnnouncedTwiceHasOneRow()
{
    Window win({tiltedTrace()});
    ProbeTool *m = win.place(E_MEASUREMENTS::HORIZONTAL_DISTANCE);
    QVERIFY(m);
    // Placing the tool gives exactly one row in the lengths group, showing the 0.5 mm span.
    QCOMPARE(win.ui().measurementTree->lengthsGroup->childCount(), 1);
    QCOMPARE(win.rowValue(m), QStringLiteral("0.5000 мм"));
    win.level(-std::atan2(0.5, 10.0), win.point(0, 0));
    m->recalculate();
    // The tool is announced a second time after it has been recalculated. The row is updated in
    // place: still one row, now 0.0000 мм.
    m->announce();
    QCOMPARE(win.ui().measurementTree->lengthsGroup->childCount(), 1);
    QCOMPARE(win.rowValue(m), QStringLiteral("0.0000 мм"));
}

void TestContourAnalysisWidget::deletingFromTheTreeMenuRemovesEverything()
{
    Window win({tiltedTrace()});
    // Each ProbeTool adds one label item to the plot.
    const int items = win.plot()->itemCount();
    ProbeTool *a = win.place(E_MEASUREMENTS::HORIZONTAL_DISTANCE);
    ProbeTool *b = win.place(E_MEASUREMENTS::VERTICAL_DISTANCE);
    QVERIFY(a && b);
    QTreeWidgetItem *group = win.ui().measurementTree->lengthsGroup;
    // The group's column 1 averages its rows, (0.5 + 10) / 2 = 5.25. After the deletion only 10
    // remains.
    QCOMPARE(group->text(1), QString::number((0.5 + 10) / 2, 'f', 4));
    const int id = a->id();
    QTreeWidgetItem *row = win.w.rowOf(id);
    auto *tree = win.ui().measurementTree;
    tree->scrollToItem(row);
    // Runs once the context menu is active as a popup and triggers its "Удалить" entry. If no
    // popup is active, it does nothing.
    QTimer::singleShot(0, [] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu)
            return;
        for (QAction *act : menu->actions()) {
            if (act->text() == QStringLiteral("Удалить"))
                act->trigger();
        }
        menu->close();
    });
    emit tree->customContextMenuRequested(tree->visualItemRect(row).center());
    QCoreApplication::processEvents();

    QVERIFY(!win.manager()->measurement(id));
    QVERIFY(!win.w.rowOf(id));
    QCOMPARE(group->childCount(), 1);
    // The deleted tool's label is gone, and the other tool's label remains.
    QCOMPARE(win.plot()->itemCount(), items + 1);
    QCOMPARE(group->text(1), QString::number(10.0, 'f', 4));
}

void TestContourAnalysisWidget::selectionHighlightsOneMeasurement()
{
    Window win({tiltedTrace()});
    ProbeTool *a = win.place(E_MEASUREMENTS::HORIZONTAL_DISTANCE);
    ProbeTool *b = win.place(E_MEASUREMENTS::REGULAR_ANGLE);
    auto *tree = win.ui().measurementTree;
    // Selecting a measurement's row highlights that tool alone.
    win.w.rowOf(b->id())->setSelected(true);
    QVERIFY(b->isHighlighted());
    QVERIFY(!a->isHighlighted());
    tree->clearSelection();
    // Selecting a group row highlights nothing.
    tree->lengthsGroup->setSelected(true);
    QVERIFY(!a->isHighlighted() && !b->isHighlighted());
    // Clearing the selection logs "Selection empty" and leaves no delete shortcut.
    QTest::ignoreMessage(QtDebugMsg, "Selection empty");
    tree->clearSelection();
    QVERIFY(!a->isHighlighted() && !b->isHighlighted());
    QCOMPARE(win.w.deleteShortcutCount(), 0);
}

void TestContourAnalysisWidget::deleteKeyFollowsTheLastSelectedRow()
{
    Window win({tiltedTrace()});
    ProbeTool *a = win.place(E_MEASUREMENTS::HORIZONTAL_DISTANCE);
    ProbeTool *b = win.place(E_MEASUREMENTS::VERTICAL_DISTANCE);
    const int idA = a->id(), idB = b->id();
    auto *tree = win.ui().measurementTree;
    // The window must be active so the Delete key reaches it.
    QApplication::setActiveWindow(&win.w);
    QVERIFY(QTest::qWaitForWindowActive(&win.w));
    // The user clicks one row, then the other.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(win.w.rowOf(idA)).center());
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(win.w.rowOf(idB)).center());
    QCOMPARE(tree->selectedItems(), QList<QTreeWidgetItem *>{win.w.rowOf(idB)});
    // Two clicks in turn leave one shortcut, tied to the row clicked last, and Delete removes only
    // that measurement.
    QCOMPARE(win.w.deleteShortcutCount(), 1);
    QTest::keyClick(win.w.windowHandle(), Qt::Key_Delete);
    QVERIFY(!win.manager()->measurement(idB));
    QVERIFY(win.manager()->measurement(idA));
    QVERIFY(win.w.rowOf(idA));
}

void TestContourAnalysisWidget::reportNamesAndVariables()
{
    Window win({tiltedTrace()});
    ProbeTool *l1 = win.place(E_MEASUREMENTS::HORIZONTAL_DISTANCE);
    ProbeTool *l2 = win.place(E_MEASUREMENTS::VERTICAL_DISTANCE);
    ProbeTool *angle = win.place(E_MEASUREMENTS::REGULAR_ANGLE);
    ProbeTool *ra = win.place(E_MEASUREMENTS::RA);
    ProbeTool *line = win.place(E_MEASUREMENTS::CLICK_HORIZONTAL_LINE);
    QVERIFY(l1 && l2 && angle && ra && line);

    const QMap<QString, QString> data = win.w.reportData();
    // Distances are numbered L_1 and L_2 in the order placed; the angle is α_1 and roughness keeps
    // its name Ra.
    QCOMPARE(data.value("distance[0].name"), QStringLiteral("L_1"));
    QCOMPARE(data.value("distance[1].name"), QStringLiteral("L_2"));
    QCOMPARE(data.value("distance[1].value"), QStringLiteral("10.0000 мм"));
    QCOMPARE(data.value("angle[0].name"), QStringLiteral("α_1"));
    QCOMPARE(data.value("roughness[0].name"), QStringLiteral("Ra"));
    QCOMPARE(data.value("distance_count"), QStringLiteral("2"));
    QCOMPARE(data.value("angle_count"), QStringLiteral("1"));
    QCOMPARE(data.value("roughness_count"), QStringLiteral("1"));
    QCOMPARE(data.value("error_count"), QStringLiteral("0"));
    QCOMPARE(data.value("radius_count"), QStringLiteral("0"));
    QCOMPARE(data.value("distance_name"), QStringLiteral("ДЛИНЫ"));
    QCOMPARE(data.value("angle_name"), QStringLiteral("УГЛЫ"));
    // A group with no results has a count of 0 but no name key.
    QVERIFY(!data.contains("error_name") && !data.contains("radius_name"));
    QCOMPARE(data.value("traces_count"), QStringLiteral("1"));
    // The trace id in the report is one more than the copy's id.
    QCOMPARE(data.value("traces[0].id"), QString::number(win.w.traceCopies().first()->id + 1));
    QCOMPARE(data.value("part_name"), QStringLiteral("деталь"));
    // Exactly these measurement keys: the construction line gives none.
    QStringList keys;
    for (const QString &key : data.keys()) {
        if (key.contains(QLatin1Char('[')) && !key.startsWith(QStringLiteral("traces")))
            keys << key;
    }
    // A name and a value for each of the four listed results.
    QCOMPARE(keys.size(), 8);

    // For the report, labels take report names (the Ra tool's label becomes r_1) and fonts grow.
    // Rows are numbered, and the construction line keeps its value text.
    win.w.prepareForReport();
    QCOMPARE(l1->label->text(), QStringLiteral("L_1"));
    QCOMPARE(l2->label->text(), QStringLiteral("L_2"));
    QCOMPARE(angle->label->text(), QStringLiteral("α_1"));
    QCOMPARE(ra->label->text(), QStringLiteral("r_1"));
    QCOMPARE(line->label->text(), line->valueText());
    for (ProbeTool *m : {l1, l2, angle, ra, line})
        QVERIFY(m->largeFont);
    QCOMPARE(win.w.rowOf(l1->id())->text(0), QStringLiteral("1 Длина"));
    QCOMPARE(win.w.rowOf(l2->id())->text(0), QStringLiteral("2 Ширина"));
    QCOMPARE(win.w.rowOf(line->id())->text(0), QStringLiteral("Горизонтальная прямая"));
    QVERIFY(!win.plot()->selectionMarker() || !win.plot()->selectionMarker()->visible());

    // Afterwards the labels show values again, fonts shrink and the row names lose their numbers.
    win.w.restoreAfterReport();
    QCOMPARE(l1->label->text(), l1->valueText());
    QCOMPARE(ra->label->text(), ra->valueText());
    for (ProbeTool *m : {l1, l2, angle, ra, line})
        QVERIFY(!m->largeFont);
    QCOMPARE(win.w.rowOf(l1->id())->text(0), QStringLiteral("Длина"));
    QCOMPARE(win.w.rowOf(angle->id())->text(0), QStringLiteral("Угол"));
}

void TestContourAnalysisWidget::reportFilesByType()
{
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
    Window win({tiltedTrace()});
    win.place(E_MEASUREMENTS::HORIZONTAL_DISTANCE);
    const QString folder = QDir::currentPath() + QStringLiteral("/reports");
    QVERIFY(QDir().mkpath(folder));

    // A path without a suffix gets .docx. The folder is stored with a trailing slash, both in
    // memory and in saved settings.
    answerFileDialog(folder + QStringLiteral("/protocol"));
    win.w.printReport(&win.w, DOCX);
    QVERIFY(QFileInfo(folder + QStringLiteral("/protocol.docx")).size() > 0);
    QCOMPARE(Settings::instance().preferences.save_report_folder, folder + QLatin1Char('/'));
    QCOMPARE(Settings().preferences.save_report_folder, folder + QLatin1Char('/'));

    answerFileDialog(folder + QStringLiteral("/protocol.html"));
    win.w.printReport(&win.w, HTML);
    const QString html = QString::fromUtf8(TestEnvironment::readFile(folder + QStringLiteral("/protocol.html")));
    QVERIFY(html.contains(QStringLiteral("L_1")));
    // Both reports were opened through the desktop handler, the HTML one last.
    QCOMPARE(catcher.urls.size(), 2);
    QCOMPARE(catcher.urls.last(), QUrl::fromLocalFile(folder + QStringLiteral("/protocol.html")));

    // Cancelled: nothing written, folder unchanged.
    Settings::instance().preferences.save_report_folder = QStringLiteral("/elsewhere/");
    QStringList captions;
    // An empty path cancels the file dialog. Nothing is written, the folder stays and no URL is
    // opened, and the dialog's caption is recorded.
    answerFileDialogs({QString()}, &captions);
    win.w.printReport(&win.w, PDF);
    QCOMPARE(Settings::instance().preferences.save_report_folder, QStringLiteral("/elsewhere/"));
    QCOMPARE(captions, QStringList{QStringLiteral("Сохранить отчет")});
    QCOMPARE(catcher.urls.size(), 2);
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
}

void TestContourAnalysisWidget::unwritableReportPathWarnsByType_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("text");
    QTest::newRow("html") << int(HTML) << "Не удалось создать отчёт в выбранном формате.";
    QTest::newRow("docx") << int(DOCX)
                          << "Не удалось создать Word-отчёт. Проверьте наличие папки doctemplates с шаблонами рядом с приложением.";
}

void TestContourAnalysisWidget::unwritableReportPathWarnsByType()
{
    QFETCH(int, type);
    QFETCH(QString, text);
    Window win({tiltedTrace()});
    win.place(E_MEASUREMENTS::HORIZONTAL_DISTANCE);
    QStringList texts;
    // A folder that does not exist makes writing fail. One message box is answered with Ok, and
    // its title and text are kept.
    answerFileDialog(QDir::currentPath() + QStringLiteral("/missing/folder/report"));
    answerMessageBoxes({QMessageBox::Ok}, &texts);
    win.w.printReport(&win.w, FileType(type));
    QCOMPARE(texts, QStringList({QStringLiteral("Ошибка печати отчёта"), text}));
    // The names are back after the failure.
    QCOMPARE(win.ui().measurementTree->lengthsGroup->child(0)->text(0), QStringLiteral("Длина"));
}

void TestContourAnalysisWidget::reportWithoutTracesWarns()
{
    Window win;
    QStringList texts;
    // With no traces the warning comes directly, with no file dialog first.
    answerMessageBoxes({QMessageBox::Ok}, &texts);
    win.w.printReport(&win.w, HTML);
    QCOMPARE(texts, QStringList({QStringLiteral("Ошибка печати отчёта"), QStringLiteral("Нет трасс для сохранения отчёта")}));
}

void TestContourAnalysisWidget::deviceNameByType_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("name");
    QTest::newRow("0") << 0 << "Dizuredider м.415";
    QTest::newRow("2") << 2 << "Профилометр м.362";
    QTest::newRow("3") << 3 << "Профилометр м.362";
    QTest::newRow("4") << 4 << "Vididurorar ozuz";
    QTest::newRow("7") << 7 << QString();
}

void TestContourAnalysisWidget::deviceNameByType()
{
    QFETCH(int, type);
    QFETCH(QString, name);
    // The device type alone decides device_name. Type 7 gives no key at all.
    Settings::instance().device_type = type;
    Window win({tiltedTrace()});
    const QMap<QString, QString> data = win.w.reportData();
    QCOMPARE(data.contains("device_name"), !name.isEmpty());
    QCOMPARE(data.value("device_name"), name);
}

void TestContourAnalysisWidget::calibrationModeForcesDegreesInMemoryOnly()
{
    Settings &s = Settings::instance();
    // The stored value starts false.
    s.angles_in_deg = false;
    s.save();
    auto stored = [] { return Settings().angles_in_deg; };
    {
        Window win({tiltedTrace()}, true);
        // A calibration window forces degrees in memory only; the file still holds false.
        QVERIFY(s.angles_in_deg);
        QVERIFY(!stored());
        // Another dialog saving meanwhile writes the forced value...
        s.save();
        QVERIFY(stored());
    }
    // ...which the closing window puts right in memory and in the file.
    QVERIFY(!s.angles_in_deg);
    QVERIFY(!stored());
    {
        Window normal({tiltedTrace()});
        QVERIFY(!s.angles_in_deg);
    }
}

void TestContourAnalysisWidget::measuringATraceFromTheProfileWindow()
{
    // A contour trace file opened in the profile window.
    const QString file = QDir::currentPath() + QStringLiteral("/contour.txt");
    {
        std::unique_ptr<AbstractTrace> t(tiltedTrace());
        QVERIFY(TraceSaver().save(LOCAL_FORMAT, file, t.get()));
    }
    ProfileAnalysisWidget profile(nullptr);
    profile.resize(1200, 800);
    openFile(profile, file);
    // Waits up to 20 s until reading has stopped.
    QVERIFY(QTest::qWaitFor([&] { return !profile.isReadingRunning() && !profile.reading; }, 20000));
    QVector<AbstractTrace *> handed;
    int asked = 0;
    connect(&profile, &ProfileAnalysisWidget::readyForMeasurement, this,
            [&](QVector<AbstractTrace *> traces) {
                handed = traces;
                ++asked;
            });
    // Triggering the action must emit readyForMeasurement exactly once, with the one trace.
    profile.findChild<QAction *>(QStringLiteral("actionToMeasurement"))->trigger();
    QCOMPARE(asked, 1);
    QCOMPARE(handed.size(), 1);

    ContourAnalysisWidget window(nullptr, false, probeFactory());
    window.resize(1400, 900);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.setTraces(handed);
    // setTraces keeps copies, not the handed pointers.
    QVERIFY(window.traceCopies().first() != handed.first());
    Ui_ContourAnalysisWidget &ui = *window.ui;

    // Mean height over a range dragged along the trace, then a click to finish.
    ui.actionDistance->trigger();
    ui.pushButtonMeanHeight->click();
    Plot *plot = ui.plot;
    // Maps a point index to plot pixels, so the drag follows the trace on screen.
    auto pixel = [plot](int i) {
        const auto it = plot->curve(0)->data()->constBegin() + i;
        return QPoint(qRound(plot->xAxis->coordToPixel(it->key)), qRound(plot->yAxis->coordToPixel(it->value)));
    };
    auto send = [plot](QEvent::Type type, QPoint pos, Qt::MouseButton b, Qt::MouseButtons bs) {
        QMouseEvent e(type, pos, plot->mapToGlobal(pos), b, bs, Qt::NoModifier);
        QCoreApplication::sendEvent(plot, &e);
    };
    // Press at point 20, drag through points 30 to 60, release, then click at point 70 to finish
    // the tool.
    send(QEvent::MouseMove, pixel(20), Qt::NoButton, Qt::NoButton);
    send(QEvent::MouseButtonPress, pixel(20), Qt::LeftButton, Qt::LeftButton);
    for (int i = 30; i <= 60; i += 10)
        send(QEvent::MouseMove, pixel(i), Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, pixel(60), Qt::LeftButton, Qt::NoButton);
    send(QEvent::MouseButtonPress, pixel(70), Qt::LeftButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, pixel(70), Qt::LeftButton, Qt::NoButton);

    QTreeWidgetItem *group = ui.measurementTree->lengthsGroup;
    QCOMPARE(group->childCount(), 1);
    QVERIFY(group->child(0)->text(1).toDouble() >= 30);
    QVERIFY(window.measurementsManager->measurements().first()->isFinished());

    UrlCatcher catcher;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
    answerFileDialog(QDir::currentPath() + QStringLiteral("/road"));
    window.printReport(&window, HTML);
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    // The HTML report is written under the chosen name and opened exactly once.
    QCOMPARE(catcher.urls, QList<QUrl>{QUrl::fromLocalFile(QDir::currentPath() + QStringLiteral("/road.html"))});
    QVERIFY(QFileInfo(QDir::currentPath() + QStringLiteral("/road.html")).size() > 0);
}

ARDENTIX_TEST_MAIN(TestContourAnalysisWidget)
#include "tst_contouranalysiswidget.moc"
