// Calibration, the instrument terminal and the sensor test on a simulated profilometer, and
// the probe calibration on the simulated contour instrument, through the real main window:
// its menus, the settings dialog and the dialogs it opens.
#include "ContourRoadSupport.h"
#include "ContourTrace.h"
#include "ModalAnswer.h"
#include "ProfileTrace.h"
#include "RoadSupport.h"
#include "TestEnvironment.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextEdit>
#include <QToolBox>

#include <functional>

namespace {

using ModalAnswer::Sequence;

// Catches the files the program hands to the desktop.
class UrlCatcher : public QObject
{
    Q_OBJECT
public slots:
    void open(const QUrl &url) { opened = url; }

public:
    QUrl opened;
};

template <typename T>
T *child(QWidget *parent, const char *name)
{
    auto *found = parent->findChild<T *>(QLatin1String(name));
    if (!found)
        qWarning() << "no" << name;
    return found;
}

// Brings up the settings page holding the widget by clicking that page's header.
void showPageOf(QDialog *settings, QWidget *widget)
{
    auto *toolBox = child<QToolBox>(settings, "toolBox");
    QWidget *page = widget;
    while (page && toolBox->indexOf(page) < 0)
        page = page->parentWidget();
    const QString title = toolBox->itemText(toolBox->indexOf(page));
    for (QAbstractButton *header : toolBox->findChildren<QAbstractButton *>())
        if (header->text() == title && header->parentWidget() == toolBox)
            QTest::mouseClick(header, Qt::LeftButton);
    QVERIFY2(QTest::qWaitFor([widget] { return widget->isVisible(); }, 10000),
             qPrintable("not shown: " + widget->objectName()));
}

void click(QDialog *settings, const char *name)
{
    auto *button = child<QAbstractButton>(settings, name);
    showPageOf(settings, button);
    QTest::mouseClick(button, Qt::LeftButton);
}

void clickOk(QDialog *dialog)
{
    if (auto *box = dialog->findChild<QDialogButtonBox *>())
        if (QPushButton *ok = box->button(QDialogButtonBox::Ok))
            return QTest::mouseClick(ok, Qt::LeftButton);
    for (QAbstractButton *button : dialog->findChildren<QAbstractButton *>())
        if (button->text() == QStringLiteral("OK") || button->text() == QStringLiteral("Ок"))
            return QTest::mouseClick(button, Qt::LeftButton);
    dialog->accept();
}

// In the calibration window: the lower tip radius typed as 5 and saved; returns the
// radius it showed before.
double typeTipRadiusAndSave(QDialog *calibration)
{
    auto *radius = child<QDoubleSpinBox>(calibration, "downHeadRadiusSpinBox");
    const double shown = radius->value();
    radius->setFocus();
    radius->selectAll();
    QTest::keyClicks(radius, QStringLiteral("5"));
    QTest::keyClick(radius, Qt::Key_Tab);
    QTest::mouseClick(child<QPushButton>(calibration, "savePushButton"), Qt::LeftButton);
    return shown;
}

// What the terminal shows after the echo of "CP" up to the instrument's reply "OK" (the
// line breaks the terminal adds to long lines taken out); empty while it shows no reply.
QString replyAfterEcho(const QString &shown)
{
    const QStringList lines = shown.split('\n');
    const int echo = lines.indexOf(QStringLiteral("CP"));
    if (echo < 0)
        return QString();
    const QString after = lines.mid(echo + 1).join(QString());
    const int reply = after.indexOf(QStringLiteral("OK"));
    return reply < 0 ? QString() : after.left(reply + 2);
}

void recordProfile(Road &road)
{
    SimulatedInstrument::ProfileTraceScript script;
    script.density = 400;
    script.preliminary = {0x2101};
    script.scale = 40000;
    for (int i = 0; i < 600; ++i)
        script.samples << quint16(0x1E00 + int(0x0800 * std::sin(i * 2 * M_PI / 40)));
    script.pointIntervalMs = 2;
    road.sim.setProfileTrace(script);
}

void prepareSettings()
{
    Settings &s = Settings::instance();
    s.is_developer_mode = true;
    s.preferences.enabled_params_count = 1;
    s.preferences.enabled_params = {{0, "Ra"}};
    Console a;
    a.name = QStringLiteral("A");
    a.tool_head_radius_down = 2;
    s.consoles = {a};
    s.current_console = a;
    s.applyCurrentConsole();
}

} // namespace

class TestRoadCalibration : public QObject
{
    Q_OBJECT

private slots:
    void calibrationAndTerminalReachTracesAndInstrument();
    void sensorTestGradesRecordingsAndReportsBySensorNumber();
    void contourCalibrationAsksTheServicePasswordAndReachesTheTrace();
};

void TestRoadCalibration::calibrationAndTerminalReachTracesAndInstrument()
{
    Road road(SimulatedInstrument::Profilometer);
    prepareSettings();
    recordProfile(road);
    QVERIFY(road.start(PROFILE));
    QVERIFY(road.record("startTraceButton"));
    AbstractTrace *trace = road.profile()->traces().first();
    const QString file = trace->filePath();
    QVERIFY(TestEnvironment::readFile(file).contains("tool_head_radius:2\n"));

    double shownRadius = 0;
    QString terminalText;
    bool commandReached = false;
    road.sim.clearReceived();
    Sequence answers({
        [&](QDialog *settings) {
            // The tip radius calibration window: 5 µm typed and saved into console A.
            click(settings, "consoleSettingsButton");
            // The reference Ra: 2.5 µm accepted, sent to the instrument.
            click(settings, "raCalibrationButton");
            // The terminal: a command typed and sent with Enter.
            click(settings, "termitePushButton");
            clickOk(settings);
        },
        [&](QDialog *calibration) {
            shownRadius = typeTipRadiusAndSave(calibration);
        },
        [&](QDialog *reference) {
            auto *value = reference->findChild<QDoubleSpinBox *>();
            value->setFocus();
            value->selectAll();
            QTest::keyClicks(value, QStringLiteral("2"));
            QTest::keyClick(value, Qt::Key_Period);
            QTest::keyClicks(value, QStringLiteral("5"));
            for (QPushButton *button : reference->findChildren<QPushButton *>())
                if (button->text() == QStringLiteral("Принять"))
                    QTest::mouseClick(button, Qt::LeftButton);
        },
        [&](QDialog *terminal) {
            auto *input = child<QTextEdit>(terminal, "enterTextEdit");
            auto *view = child<QPlainTextEdit>(terminal, "displayPlainTextEdit");
            input->setFocus();
            QTest::keyClicks(input, QStringLiteral("CP"));
            QTest::keyClick(input, Qt::Key_Return);
            // The dialog stays open until "CP" has reached the instrument and its reply is
            // shown; the time is only a guard against a hang.
            commandReached = QTest::qWaitFor(
                [&] {
                    return road.sim.commandTexts().contains("CP")
                        && !replyAfterEcho(view->toPlainText()).isEmpty();
                },
                60000);
            terminalText = view->toPlainText();
            terminal->reject();
        },
    });
    QVERIFY(road.clickMenu({"Настройки", "Параметры"}));
    QTRY_VERIFY_WITH_TIMEOUT(answers.done() && !QApplication::activeModalWidget(), 10000);
    QCOMPARE(answers.titles, (QStringList{"Параметры", "Калибровка", "Калибровка", "Termite"}));

    // The calibration showed console A and saved into it; the profile window gave it to
    // its trace and rewrote the trace's file.
    QCOMPARE(shownRadius, 2.0);
    const Settings stored;
    QCOMPARE(stored.current_console.name, QStringLiteral("A"));
    QCOMPARE(stored.consoles.first().tool_head_radius_down, 5.0);
    QCOMPARE(static_cast<ProfileTrace *>(trace)->tool_head_radius, 5.0);
    QVERIFY(TestEnvironment::readFile(file).contains("tool_head_radius:5\n"));

    // The reference Ra went to the instrument, and so did the typed command.
    QCOMPARE(stored.calibration_Ra_value, 2.5);
    QVERIFY(road.sim.waitForCommand("Ka02500"));
    QVERIFY2(commandReached, qPrintable(terminalText));
    QVERIFY(road.sim.commandTexts().contains("CP"));
    // The echo on a line of its own (the instrument's idle reports may be shown before it),
    // the reply on the lines after it.
    QVERIFY2(terminalText.split('\n').contains(QStringLiteral("CP")), qPrintable(terminalText));
    QVERIFY2(replyAfterEcho(terminalText).contains("OK"), qPrintable(terminalText));
}

void TestRoadCalibration::sensorTestGradesRecordingsAndReportsBySensorNumber()
{
    Road road(SimulatedInstrument::Profilometer);
    prepareSettings();
    Settings::instance().sensor_number = 41;
    recordProfile(road);
    QVERIFY(road.start(PROFILE));

    // Sensor-test mode switched on in the settings. (The answers end here: left alive they
    // would reject the report's file dialog too.)
    {
        Sequence answers({[](QDialog *settings) {
            auto *box = child<QCheckBox>(settings, "sensorTestCheckBox");
            showPageOf(settings, box);
            QTest::mouseClick(box, Qt::LeftButton);
            clickOk(settings);
        }});
        QVERIFY(road.clickMenu({"Настройки", "Параметры"}));
        QTRY_VERIFY_WITH_TIMEOUT(answers.done() && !QApplication::activeModalWidget(), 10000);
    }
    QVERIFY(Settings().test_sensor_mode);
    auto *panel = road.profile()->findChild<QWidget *>(QStringLiteral("testSensorWidget"));
    QVERIFY(panel && panel->isVisible());
    QVERIFY(!road.profile()->findChild<QTreeWidget *>(QStringLiteral("tracesListTreeWidget"))->isVisible());

    // A recording is graded: its Ra lands in a row of the reference table.
    QVERIFY(road.record("startTraceButton"));
    AbstractTrace *trace = road.profile()->traces().first();
    const QString ra = static_cast<ProfileTrace *>(trace)->paramValues.value(QStringLiteral("Ra"));
    QVERIFY(!ra.isEmpty());
    auto *table = panel->findChild<QTreeWidget *>(QStringLiteral("raStandardTreeWidget"));
    QStringList measured;
    for (int i = 0; i < table->topLevelItemCount(); ++i)
        measured << table->topLevelItem(i)->text(1);
    QVERIFY2(measured.contains(QString::number(ra.toDouble(), 'g', 6)), qPrintable(ra + " " + measured.join(' ')));

    // The report is named by the sensor number and advances it.
    const QString report = road.folder.filePath(QStringLiteral("sensor.html"));
    QString proposed;
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
    // The road has its controller chosen, so the file dialog is the only question.
    Sequence save({[&](QDialog *dialog) {
        auto *files = qobject_cast<QFileDialog *>(dialog);
        QVERIFY(files);
        proposed = child<QLineEdit>(files, "fileNameEdit")->text();
        ModalAnswer::typeFileName(files, report);
    }});
    QVERIFY(road.clickMenu({"Отчет", "Сохранить", "В формате .html"}));
    QTRY_VERIFY2_WITH_TIMEOUT(save.done() && !QApplication::activeModalWidget(), qPrintable(save.titles.join('|')), 10000);
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    QCOMPARE(proposed, QStringLiteral("№41"));
    QVERIFY(QFile::exists(report));
    QCOMPARE(catcher.opened, QUrl::fromLocalFile(report));
    const QString html = QString::fromUtf8(TestEnvironment::readFile(report));
    QVERIFY(html.contains(QStringLiteral("41")));
    QVERIFY(html.contains(QString::number(ra.toDouble(), 'g', 6)));
    QCOMPARE(Settings().sensor_number, 42);
}

void TestRoadCalibration::contourCalibrationAsksTheServicePasswordAndReachesTheTrace()
{
    MessageCatcher unexpected;
    ContourRoad road;
    prepareSettings();
    Settings::instance().is_developer_mode = false;
    QVERIFY(road.startContour());
    QVERIFY(road.recordContour());
    QCOMPARE(road.profile()->traces().size(), 1);
    auto *trace = static_cast<ContourTrace *>(road.profile()->traces().first());
    road.savedFiles << trace->filePath();
    QVERIFY(TestEnvironment::readFile(trace->filePath()).contains("tool_head_radius_down:2\n"));

    // The probe calibration is a service task on the contour instrument: the password
    // from the manual first, then the calibration window on the recorded contour.
    double shownRadius = 0;
    bool plotted = false;
    Sequence answers({
        [&](QDialog *settings) {
            click(settings, "consoleSettingsButton");
            clickOk(settings);
        },
        [&](QDialog *prompt) {
            auto *input = qobject_cast<QInputDialog *>(prompt);
            QVERIFY(input);
            QCOMPARE(input->textEchoMode(), QLineEdit::Password);
            auto *edit = input->findChild<QLineEdit *>();
            QTest::keyClicks(edit, Settings::instance().service_password);
            QTest::keyClick(edit, Qt::Key_Return);
        },
        [&](QDialog *calibration) {
            auto *plot = calibration->findChild<QCustomPlot *>();
            plotted = plot && plot->plottableCount() > 0 && plot->plottable(0)->interface1D()
                      && plot->plottable(0)->interface1D()->dataCount() > 100;
            shownRadius = typeTipRadiusAndSave(calibration);
        },
    });
    QVERIFY(road.clickMenu({"Настройки", "Параметры"}));
    QTRY_VERIFY_WITH_TIMEOUT(answers.done() && !QApplication::activeModalWidget(), 10000);
    QCOMPARE(answers.titles, (QStringList{"Параметры", "Система безопасности", "Калибровка"}));
    QVERIFY2(unexpected.texts.isEmpty(), qPrintable(unexpected.texts.join('\n')));

    // Console A showed and took the radius; the contour and its file have it now.
    QCOMPARE(shownRadius, 2.0);
    QVERIFY(plotted);
    const Settings stored;
    QCOMPARE(stored.current_console.name, QStringLiteral("A"));
    QCOMPARE(stored.consoles.first().tool_head_radius_down, 5.0);
    QCOMPARE(trace->tool_head_radius_down, 5.0);
    QVERIFY(TestEnvironment::readFile(trace->filePath()).contains("tool_head_radius_down:5\n"));

    // The instrument goes on: the next recording carries the new radius.
    QVERIFY(road.recordContour());
    auto *next = static_cast<ContourTrace *>(road.profile()->traces().last());
    road.savedFiles << next->filePath();
    QCOMPARE(next->tool_head_radius_down, 5.0);
}

ARDENTIX_TEST_MAIN(TestRoadCalibration)
#include "tst_road_calibration.moc"
