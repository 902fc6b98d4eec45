/*
 * Tests SettingsDialog: which controls each instrument type shows, how values move between
 * settings.ini, the Settings singleton and the widgets on OK or Cancel, the developer-code and
 * service-password gates, and the dialogs its buttons open. Before each test, init rewrites the
 * settings file and reloads Settings, so every test starts from defaults plus only the keys it
 * lists. Open shows the dialog without running it modally and looks up widgets by object name.
 * ModalAnswer::Sequence hands each modal dialog, in the order they open, to the next handler and
 * records its title, so tests compare which dialogs ran. Some tests connect a SimulatedInstrument
 * through Device and DeviceSignalMediator to check commands sent to it.
 */
#include "ColorPickerWidget.h"
#include "CalibrationToolsWidget.h"
#include "ConsoleControllerDialog.h"
#include "ContourTrace.h"
#include "DialogCalibration.h"
#include "EditableList.h"
#include "ModalAnswer.h"
#include "Device.h"
#include "DeviceSignalMediator.h"
#include "Logger.h"
#include "Settings.h"
#include "SettingsDialog.h"
#include "SimulatedInstrument.h"
#include "TestEnvironment.h"

#include <QAction>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTimer>
#include <QToolBox>

#include <functional>
#include <memory>

namespace {

using ModalAnswers = ModalAnswer::Sequence;

// The handler captures text by value so it outlives this call. It checks that the prompt is a
// password-mode input dialog with the expected label, an empty field and no help button before
// typing and accepting.
ModalAnswers::Handler typePassword(const QString &text)
{
    return [text](QDialog *d) {
        auto *input = qobject_cast<QInputDialog *>(d);
        QVERIFY(input);
        QCOMPARE(input->labelText(), QStringLiteral("Введите пароль из руководства по эксплуатации"));
        QCOMPARE(input->textEchoMode(), QLineEdit::Password);
        QVERIFY(input->textValue().isEmpty());
        QVERIFY(!(input->windowFlags() & Qt::WindowContextHelpButtonHint));
        input->setTextValue(text);
        input->accept();
    };
}

// The message text must match exactly; the box is then closed with its Ok button.
ModalAnswers::Handler closeMessage(const QString &text)
{
    return [text](QDialog *d) {
        auto *box = qobject_cast<QMessageBox *>(d);
        QVERIFY(box);
        QCOMPARE(box->text(), text);
        box->button(QMessageBox::Ok)->click();
    };
}

// Serves both as a cancelled password prompt and as a way to close a dialog without answering it.
void rejectDialog(QDialog *d) { d->reject(); }

// The text of the box shown after a refused password; closeMessage compares against it exactly.
const QString wrongPasswordText = QStringLiteral("Пароль указан в руководстве по эксплуатации");

// Writes the given keys into settings.ini (over defaults) and reloads the program's settings.
void storeSettings(const QVariantMap &values)
{
    // Removing the file first keeps keys from an earlier test from carrying over. The inner scope
    // destroys the QSettings so the file is written before a freshly constructed Settings reads it
    // and replaces the singleton.
    QFile::remove(TestEnvironment::settingsPath());
    {
        QSettings file(TestEnvironment::settingsPath(), QSettings::IniFormat);
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            file.setValue(it.key(), it.value());
    }
    Settings::instance() = Settings();
}

// A contour trace pressed down, long enough for the calibration window to plot.
std::unique_ptr<ContourTrace> plottableTrace()
{
    // Makes 201 points with x running from 0 to 10000 in steps of 50 and z = 100·sin(i/10), so z
    // stays within ±100. recalculate runs after the raw data is set.
    std::unique_ptr<ContourTrace> trace(new ContourTrace(CONTOUR));
    trace->needle_pressing = DOWN;
    QVector<double> x, z;
    for (int i = 0; i <= 200; ++i) {
        x << i * 50.0;
        z << 100.0 * std::sin(i / 10.0);
    }
    trace->setRawData({x, z});
    trace->recalculate();
    return trace;
}

QVariant stored(const QString &key)
{
    // Opens the file anew on every call, so it shows what was actually written rather than what is
    // held in memory.
    return QSettings(Settings::filePath(), QSettings::IniFormat).value(key);
}

QString readLog()
{
    // Reads the whole log file each time, so a check sees everything logged so far in the process.
    return QString::fromUtf8(TestEnvironment::readFile(QString::fromStdString(logger.fileName())));
}

template<typename T>
T *child(QWidget *dialog, const char *name)
{
    // qFatal stops the whole run on a wrong name instead of letting a test dereference null.
    T *w = dialog->findChild<T *>(QLatin1String(name));
    if (!w)
        qFatal("no widget %s", name);
    return w;
}

// The dialog shown (not run modally), on the settings and traces given.
struct Open
{
    // Has no parent and is owned here, so the dialog is destroyed when Open goes out of scope at
    // the end of the test.
    std::unique_ptr<SettingsDialog> dialog;
    Open(const QList<AbstractTrace *> &traces = {}, DeviceSignalMediator *mediator = nullptr)
        : dialog(new SettingsDialog(mediator, nullptr, traces))
    {
        dialog->show();
    }
    template<typename T>
    T *get(const char *name) { return child<T>(dialog.get(), name); }
    // Shown on its page, whichever page of the tool box is open.
    bool visible(const char *name)
    {
        // Walks up from the widget to the tool box page that holds it. isVisibleTo(page) then
        // ignores whether that page is the open one. A widget outside every page counts as not
        // visible.
        auto *toolBox = get<QToolBox>("toolBox");
        QWidget *w = get<QWidget>(name);
        QWidget *page = w;
        while (page && toolBox->indexOf(page) < 0)
            page = page->parentWidget();
        return page && w->isVisibleTo(page);
    }
    void release(const char *button) { QTest::mouseClick(get<QPushButton>(button), Qt::LeftButton); }
    void ok() { get<QDialogButtonBox>("buttonBox")->button(QDialogButtonBox::Ok)->click(); }
    void cancel() { get<QDialogButtonBox>("buttonBox")->button(QDialogButtonBox::Cancel)->click(); }
};

} // namespace

class TestSettingsDialog : public QObject
{
    Q_OBJECT

private slots:
    // QtTest runs init before every test function, so each one reads defaults plus its own keys.
    void init() { storeSettings({}); }

    // The service page is at tool box index 4.
    void opensOnTheServicePage()
    {
        Open d;
        QCOMPARE(d.dialog->windowTitle(), QStringLiteral("Параметры"));
        QCOMPARE(d.get<QToolBox>("toolBox")->currentIndex(), 4);
        QCOMPARE(d.get<QToolBox>("toolBox")->itemText(4), QStringLiteral("Сервис"));
        QCOMPARE(d.dialog->locale().language(), QLocale::Russian);
    }

    // Contour controls show for types 0 and 1, profile controls for 2 and 4. High-precision
    // controls appear only on a contour type with non-linearity on; a profilometer with it on
    // still hides them. The console settings button is relabelled for types 2 and 4.
    void controlsFollowTheInstrumentType_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("nonLinearity");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QStringList>("hidden");
        const QStringList contourOnly{"consoleButton", "alternativeControlCheckBox",
                                      "pressingPowerLabel", "pressingPowerComboBox",
                                      "nonLinearityCheckBox", "swivelTableCheckBox"};
        const QStringList profileOnly{"raCalibrationButton", "askBeforeChangeFilterCheckBox",
                                      "paramsSettingsPushButton"};
        const QStringList highPrecision{"nonLinearityDataStatusLabel",
                                        "chooseNonLinearityDataPushButton"};
        QTest::newRow("contour") << 0 << false << contourOnly << profileOnly + highPrecision;
        QTest::newRow("contour, high precision") << 1 << true << contourOnly + highPrecision
                                                 << profileOnly;
        QTest::newRow("profilometer") << 2 << true << profileOnly << contourOnly + highPrecision;
        QTest::newRow("small profilometer") << 4 << false << profileOnly
                                            << contourOnly + highPrecision;
    }
    void controlsFollowTheInstrumentType()
    {
        QFETCH(int, type);
        QFETCH(bool, nonLinearity);
        QFETCH(QStringList, shown);
        QFETCH(QStringList, hidden);
        storeSettings({{"device/device_type", type}, {"preferenses/non_linearity", nonLinearity}});
        Open d;
        for (const QString &name : shown)
            QVERIFY2(d.visible(name.toLatin1()), qPrintable(name));
        for (const QString &name : hidden)
            QVERIFY2(!d.visible(name.toLatin1()), qPrintable(name));
        QCOMPARE(d.get<QPushButton>("consoleSettingsButton")->text(),
                 type == 2 || type == 4 ? QStringLiteral("Калибровка радиуса наконечника")
                                        : QStringLiteral("Настройка консоли"));
    }

    // Each box changes visibility at once, with no OK needed. Turning on OpenGL shows antialiasing
    // and hides sampling. The non-linearity box writes Settings::instance() on each click, in both
    // directions.
    void boxesShowTheirControlsAtOnce()
    {
        storeSettings({{"device/device_type", 0}, {"performance/openGL", true}});
        Open d;
        QVERIFY(!d.visible("detailPositionCorrectionButton"));
        QVERIFY(!d.visible("antialiasingCheckBox"));
        QVERIFY(d.visible("samplingComboBox") && d.visible("samplingLabel"));

        d.get<QCheckBox>("swivelTableCheckBox")->click();
        QVERIFY(d.visible("detailPositionCorrectionButton"));
        d.get<QCheckBox>("openGLCheckBox")->click();
        QVERIFY(d.visible("antialiasingCheckBox"));
        QVERIFY(!d.visible("samplingComboBox") && !d.visible("samplingLabel"));
        d.get<QCheckBox>("nonLinearityCheckBox")->click();
        QVERIFY(d.visible("chooseNonLinearityDataPushButton"));
        QVERIFY(d.visible("nonLinearityDataStatusLabel"));
        QCOMPARE(d.get<QLabel>("nonLinearityDataStatusLabel")->text(), QStringLiteral("Файл не найден"));
        QVERIFY(Settings::instance().preferences.non_linearity);
        d.get<QCheckBox>("nonLinearityCheckBox")->click();
        QVERIFY(!d.visible("chooseNonLinearityDataPushButton"));
        QVERIFY(!Settings::instance().preferences.non_linearity);
    }

    // The file is removed after the dialog is filled, so every key found after OK was written by
    // OK itself. Values are compared as strings. The combo boxes show, for example, power 3 as "30
    // мН (3 грамм)" and axis unit 2 as "нанометрах".
    void everyValueRoundTripsThroughOk()
    {
        const QVariantMap values{
            {"device/device_type", 0},
            {"device/alternative_managment", true},
            {"device/power_pressing", 3},
            {"view/axis_unit", 2},
            {"view/angles_in_deg", true},
            {"servise/test_sensor_mode", true},
            {"preferenses/alternative_measurement", true},
            {"preferenses/standartisation_value", 1},
            {"preferenses/non_linearity", true},
            {"preferenses/is_ask_before_change_filter", false},
            {"preferenses/graph_color", "#123456"},
            {"preferenses/selected_graph_color", "#00ff00"},
            {"preferenses/visual_objects_color", "#abcdef"},
            {"servise/factory_name", QStringLiteral("Цех №5")},
            {"servise/scale_x_resolution", 5},
            {"servise/scale_z_resolution", 6},
            {"servise/scale_r_resolution", 7},
            {"servise/is_swirel_table_installed", true},
            {"performance/openGL", true},
            {"performance/antialias", true},
            {"performance/line_width_graphs_profile", 3},
            {"performance/line_width_graphs_measurement", 4},
            {"performance/line_width_items", 5},
            {"performance/sampling_index_spin_box", 4},
        };
        storeSettings(values);
        Open d;
        QCOMPARE(d.get<ColorPickerWidget>("graphColorWidget")->color, QColor("#123456"));
        QCOMPARE(d.get<QComboBox>("pressingPowerComboBox")->currentText(),
                 QStringLiteral("30 мН (3 грамм)"));
        QCOMPARE(d.get<QComboBox>("axisUnit")->currentText(), QStringLiteral("нанометрах"));
        QFile::remove(TestEnvironment::settingsPath());
        d.ok();
        QCOMPARE(d.dialog->result(), int(QDialog::Accepted));
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            QVERIFY2(stored(it.key()).toString() == it.value().toString(), qPrintable(it.key()));
        QVERIFY(readLog().contains(QStringLiteral("INFO: Accept settings")));
        // The fill-in itself logs nothing.
        QVERIFY(!readLog().contains(QStringLiteral("change value to")));
    }

    // save() makes the file match the loaded settings before the snapshot. After Cancel the file
    // is byte-identical and axis_unit is back to 0 in memory, but the colour chosen and the
    // non-linearity switch stay in memory. The axis change was still logged with its new text.
    void cancelKeepsTheFileButColoursAndHighPrecisionStayInMemory()
    {
        storeSettings({{"device/device_type", 0}});
        Settings::instance().save();
        const QByteArray before = TestEnvironment::readFile(TestEnvironment::settingsPath());
        Open d;
        d.get<QComboBox>("axisUnit")->setCurrentIndex(1);
        d.get<QCheckBox>("nonLinearityCheckBox")->click();
        ModalAnswers answers({[](QDialog *dialog) {
            auto *colours = qobject_cast<QColorDialog *>(dialog);
            QVERIFY(colours);
            colours->setCurrentColor(QColor("#102030"));
            colours->accept();
        }});
        QTest::mouseClick(d.get<ColorPickerWidget>("graphSelectionColorWidget"), Qt::LeftButton);
        QCOMPARE(answers.titles, QStringList{"Выбор цвета"});
        d.cancel();

        QCOMPARE(d.dialog->result(), int(QDialog::Rejected));
        QCOMPARE(TestEnvironment::readFile(TestEnvironment::settingsPath()), before);
        const Settings &s = Settings::instance();
        QCOMPARE(s.axis_unit, 0);
        QCOMPARE(s.preferences.selected_graph_color, QStringLiteral("#102030"));
        QVERIFY(s.preferences.non_linearity);
        QVERIFY(readLog().contains(QStringLiteral("INFO: axisUnit change value to микрометрах")));
    }

    void developerCodeSwitchesTheModeAtItsLastDigit_data()
    {
        QTest::addColumn<QString>("storedCode");
        QTest::addColumn<QString>("code");
        QTest::newRow("default code") << QString() << "962";
        QTest::newRow("code from the settings") << "0451" << "0451";
    }
    // The factory name is cleared, then the code is typed one character at a time. Developer mode
    // must stay off until the final character, and it comes on at once, both in memory and in the
    // file, together with the name. One Backspace switches it off again. In developer mode
    // checkServicePassword passes with no dialog.
    void developerCodeSwitchesTheModeAtItsLastDigit()
    {
        QFETCH(QString, storedCode);
        QFETCH(QString, code);
        QVariantMap values{{"device/device_type", 0}};
        if (!storedCode.isEmpty())
            values.insert("servise/developer_mode_code", storedCode);
        storeSettings(values);
        Open d;
        QVERIFY(!d.visible("termitePushButton"));
        QLineEdit *name = d.get<QLineEdit>("factoryNameLineEdit");
        name->selectAll();
        QTest::keyClick(name, Qt::Key_Delete);
        for (int i = 0; i < code.size(); ++i) {
            QTest::keyClicks(name, code.mid(i, 1));
            const bool last = i == code.size() - 1;
            QCOMPARE(Settings::instance().is_developer_mode, last);
            QCOMPARE(d.visible("termitePushButton"), last);
            QCOMPARE(d.visible("scaleXResolutionSpinBox"), last);
            QCOMPARE(d.visible("sensorTestCheckBox"), last);
        }
        QCOMPARE(stored("servise/is_developer_mode").toBool(), true);
        QCOMPARE(stored("servise/factory_name").toString(), code);
        // Developer mode lifts the service lock: no prompt.
        ModalAnswers none({});
        QVERIFY(d.dialog->checkServicePassword());
        QVERIFY(none.titles.isEmpty());

        QTest::keyClick(name, Qt::Key_Backspace);
        QCOMPARE(Settings::instance().is_developer_mode, false);
        QCOMPARE(stored("servise/is_developer_mode").toBool(), false);
        QCOMPARE(stored("servise/factory_name").toString(), code.chopped(1));
        QVERIFY(!d.visible("termitePushButton"));
        // What is typed there never reaches the log.
        QVERIFY(!readLog().contains(code));
    }

    // Profilometers (2, 4) pass with no prompt. Contour types prompt; a wrong or longer entry is
    // refused with a message, and a cancel fails with no message. A stored password replaces the
    // built-in one.
    void serviceLockAsksOnlyForContourInstruments_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("storedPassword");
        QTest::addColumn<QString>("typed"); // empty: the prompt is cancelled
        QTest::addColumn<QStringList>("dialogs");
        QTest::addColumn<bool>("passes");
        QTest::addColumn<QString>("button");
        const QStringList prompt{"Система безопасности"};
        const QStringList refused{"Система безопасности", "Неверный пароль"};
        const QString controllers = QStringLiteral("openControllerDialog");
        QTest::newRow("profilometer") << 2 << QString() << QString() << QStringList() << true
                                      << controllers;
        QTest::newRow("small profilometer") << 4 << QString() << QString() << QStringList() << true
                                            << controllers;
        QTest::newRow("right password") << 0 << QString() << "8274" << prompt << true << controllers;
        QTest::newRow("consoles, right password") << 1 << QString() << "8274" << prompt << true
                                                  << "consoleButton";
        QTest::newRow("wrong password") << 1 << QString() << "8275" << refused << false << controllers;
        QTest::newRow("only the whole text") << 0 << QString() << "82745" << refused << false
                                             << controllers;
        QTest::newRow("cancelled") << 0 << QString() << QString() << prompt << false << controllers;
        QTest::newRow("stored password") << 0 << "1111" << "1111" << prompt << true << controllers;
        QTest::newRow("built-in one no longer") << 0 << "1111" << "8274" << refused << false
                                                << controllers;
    }
    // Round 0 presses the button; when the lock passes, the editor's title follows the prompt.
    // Round 1 calls checkServicePassword directly and expects the same dialogs without the editor.
    // qWait lets queued dialogs open and close before the titles are compared. Finally, the
    // password in force must not appear in the log.
    void serviceLockAsksOnlyForContourInstruments()
    {
        QFETCH(int, type);
        QFETCH(QString, storedPassword);
        QFETCH(QString, typed);
        QFETCH(QStringList, dialogs);
        QFETCH(bool, passes);
        QFETCH(QString, button);
        QVariantMap values{{"device/device_type", type}};
        if (!storedPassword.isEmpty())
            values.insert("servise/service_password", storedPassword);
        storeSettings(values);
        Open d;

        // Through the button first, then asked directly for the answer.
        for (int round = 0; round < 2; ++round) {
            QList<ModalAnswers::Handler> handlers;
            if (!dialogs.isEmpty())
                handlers << (typed.isEmpty() ? ModalAnswers::Handler(rejectDialog) : typePassword(typed));
            if (dialogs.size() > 1)
                handlers << closeMessage(wrongPasswordText);
            // The editor itself, when the lock lets it open, is closed unanswered.
            ModalAnswers answers(handlers);
            QStringList expected = dialogs;
            if (round == 0) {
                d.release(button.toLatin1());
                if (passes)
                    expected << (button == "consoleButton" ? "Консоли" : "Контроллеры");
            } else {
                QCOMPARE(d.dialog->checkServicePassword(), passes);
            }
            QTest::qWait(30);
            QCOMPARE(answers.titles, expected);
        }
        QVERIFY(!readLog().contains(storedPassword.isEmpty() ? QStringLiteral("8274") : storedPassword));
    }

    // Type 2 opens the controller editor with no lock. Invoking the editor's
    // setCurrentConsoleForAllTraces must make SettingsDialog emit its own signal exactly once.
    void consoleEditorRelaysItsCurrentConsoleSignal()
    {
        storeSettings({{"device/device_type", 2}});
        Open d;
        QSignalSpy relayed(d.dialog.get(), &SettingsDialog::setCurrentConsoleForAllTraces);
        ModalAnswers answers({[](QDialog *dialog) {
            QVERIFY(!(dialog->windowFlags() & Qt::WindowContextHelpButtonHint));
            QMetaObject::invokeMethod(dialog, "setCurrentConsoleForAllTraces");
            dialog->reject();
        }});
        d.release("openControllerDialog");
        QCOMPARE(answers.titles, QStringList{"Контроллеры"});
        QCOMPARE(relayed.count(), 1);
    }

    // With no traces, the error box comes first and no password prompt appears. With one trace,
    // the prompt is shown first and rejecting it ends the chain.
    void probeCalibrationWithoutTracesWarnsWithoutPrompt()
    {
        storeSettings({{"device/device_type", 0}});
        Open d;
        {
            ModalAnswers answers({closeMessage(QStringLiteral(
                "Нет трассы для калибровки. Откройте или запишите хотя бы одну трассу"))});
            d.release("consoleSettingsButton");
            QTest::qWait(30);
            QCOMPARE(answers.titles, QStringList{"Ошибка"});
        }

        // With a trace the lock asks first.
        ContourTrace trace(0);
        Open withTrace({&trace});
        ModalAnswers prompt({rejectDialog});
        withTrace.release("consoleSettingsButton");
        QTest::qWait(30);
        QCOMPARE(prompt.titles, QStringList{"Система безопасности"});
    }

    // The calibration window switches angles to degrees only while it is open. After it closes,
    // the checkbox still reads radians, and OK saves false.
    void probeCalibrationLeavesTheAngleFormatAlone()
    {
        storeSettings({{"device/device_type", 2}, {"view/angles_in_deg", false}});
        std::unique_ptr<ContourTrace> trace = plottableTrace();
        Open d({trace.get()});
        bool forcedWhileOpen = false;
        ModalAnswers answers({[&](QDialog *dialog) {
            QVERIFY(qobject_cast<DialogCalibration *>(dialog));
            // The window shows angles in degrees while it calibrates.
            forcedWhileOpen = Settings::instance().angles_in_deg;
            // The title bar's close button (Escape belongs to the window's tools).
            dialog->close();
        }});
        d.release("consoleSettingsButton");
        QCOMPARE(answers.titles, QStringList{"Калибровка"});
        QVERIFY(forcedWhileOpen);
        QVERIFY(!d.get<QCheckBox>("anglesInDoubleCB")->isChecked());
        d.ok();
        QVERIFY(!Settings::instance().angles_in_deg);
        QCOMPARE(stored("view/angles_in_deg").toBool(), false);
    }

    // The handlers run in sequence: type the stored service password, select console B in the list
    // and trigger its first extra action, check that the calibration shows B's radius of 35 and
    // save, then accept the console editor. Settings constructed afresh reads the file, confirming
    // B is current and neither console's radius changed.
    void consoleEditorCalibratesTheSelectedConsole()
    {
        // Consoles A (tip radius 20, current) and B (35), on a contour instrument.
        storeSettings({{"device/device_type", 0},
                       {"consoles/current_console", "A"},
                       {"calibration/tool_head_radius_down", 20},
                       {"consoles/count", 2},
                       {"consoles/p_0", "A"},
                       {"consoles/p_0/tool_head_radius_down", 20},
                       {"consoles/p_1", "B"},
                       {"consoles/p_1/tool_head_radius_down", 35}});
        QCOMPARE(Settings::instance().consoles.size(), 2);
        std::unique_ptr<ContourTrace> trace = plottableTrace();
        Open d({trace.get()});
        QSignalSpy relayed(d.dialog.get(), &SettingsDialog::setCurrentConsoleForAllTraces);
        double shown = 0;
        ModalAnswers answers({typePassword(Settings::instance().service_password),
                              [](QDialog *dialog) {
                                  auto *list = dialog->findChild<EditableList *>(QStringLiteral("listWidget"));
                                  QVERIFY(list);
                                  QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                                                    list->visualItemRect(list->item(1)).center());
                                  QVERIFY(list->item(1)->isSelected());
                                  list->extraActions.first()->trigger();
                              },
                              [&shown](QDialog *dialog) {
                                  QVERIFY(qobject_cast<DialogCalibration *>(dialog));
                                  auto *radius = dialog->findChild<QDoubleSpinBox *>(QStringLiteral("downHeadRadiusSpinBox"));
                                  QVERIFY(radius && radius->isVisible());
                                  shown = radius->value();
                                  QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("savePushButton")),
                                                    Qt::LeftButton);
                              },
                              [](QDialog *editor) {
                                  // Back in the editor once the calibration closed.
                                  QVERIFY(qobject_cast<ConsoleControllerDialog *>(editor));
                                  auto *box = editor->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
                                  box->button(QDialogButtonBox::Ok)->click();
                              }});
        d.release("consoleButton");
        QCOMPARE(answers.titles, (QStringList{"Система безопасности", "Консоли", "Калибровка", "Консоли"}));
        QCOMPARE(shown, 35.0);
        QCOMPARE(relayed.count(), 1);
        const Settings reread;
        QCOMPARE(reread.current_console.name, QStringLiteral("B"));
        QCOMPARE(reread.consoles.at(1).tool_head_radius_down, 35.0);
        QCOMPARE(reread.consoles.at(0).tool_head_radius_down, 20.0);
    }

    // The test waits up to 5 s for the instrument type to be identified, then up to 10 s for the
    // set-up. Only after that is the received log cleared, so the later "CP" can only come from
    // the terminal. The part-alignment wizard needs the swivel table setting and is opened and
    // rejected.
    void terminalAndPartAlignmentRunOnTheInstrument()
    {
        storeSettings({{"device/device_type", 0},
                       {"servise/is_developer_mode", true},
                       {"servise/is_swirel_table_installed", true}});
        SimulatedInstrument sim(SimulatedInstrument::ContourInstrument);
        QVERIFY(sim.open());
        Device device(sim.portLister());
        QSignalSpy identified(&device, &Device::newDeviceType);
        QVERIFY(identified.wait(5000));
        DeviceSignalMediator mediator(nullptr);
        mediator.setDevice(&device);
        Open d({}, &mediator);
        QVERIFY(d.visible("termitePushButton"));
        // The set-up's commands have gone out: a "CP" received from here on is the terminal's.
        QTRY_VERIFY_WITH_TIMEOUT(device.isSetUp(), 10000);
        sim.clearReceived();
        bool echoed = false;
        {
            ModalAnswers answers({[&](QDialog *dialog) {
                QVERIFY(!(dialog->windowFlags() & Qt::WindowContextHelpButtonHint));
                auto *input = dialog->findChild<QTextEdit *>(QStringLiteral("enterTextEdit"));
                auto *view = dialog->findChild<QPlainTextEdit *>(QStringLiteral("displayPlainTextEdit"));
                input->setFocus();
                QTest::keyClicks(input, QStringLiteral("CP"));
                QTest::keyClick(input, Qt::Key_Return);
                // On a line of its own, after whatever the instrument sent before it.
                echoed = QTest::qWaitFor(
                    [&] { return view->toPlainText().split(QLatin1Char('\n')).contains(QStringLiteral("CP")); },
                    10000);
                dialog->reject();
            }});
            d.release("termitePushButton");
            QCOMPARE(answers.titles.size(), 1);
        }
        QVERIFY(echoed);
        QVERIFY(sim.waitForCommand("CP"));

        QVERIFY(d.visible("detailPositionCorrectionButton"));
        ModalAnswers wizard({rejectDialog});
        d.release("detailPositionCorrectionButton");
        QCOMPARE(wizard.titles, QStringList{"Коррекция детали"});
    }

    // The parameters dialog has no help button, and after it closes no enabledList remains among
    // the settings dialog's children.
    void parametersButtonRunsTheParametersDialog()
    {
        storeSettings({{"device/device_type", 2}});
        Open d;
        bool helpButton = true;
        ModalAnswers answers({[&helpButton](QDialog *dialog) {
            helpButton = dialog->windowFlags() & Qt::WindowContextHelpButtonHint;
            QVERIFY(dialog->findChild<QListWidget *>(QStringLiteral("enabledList")));
            dialog->reject();
        }});
        d.release("paramsSettingsPushButton");
        QCOMPARE(answers.titles, QStringList{"Настройки"});
        QVERIFY(!helpButton);
        // Gone once closed.
        QVERIFY(!d.dialog->findChild<QListWidget *>(QStringLiteral("enabledList")));
    }

    // Writes 401 tab-separated rows with x stepping by 25. Cancelling the file choice leaves the
    // status unchanged. Choosing the file writes non_linearity/non_linearity.txt under the current
    // directory, and the status switches to found.
    void chosenHighPrecisionTraceWritesTheTable()
    {
        storeSettings({{"device/device_type", 0}, {"preferenses/non_linearity", true}});
        QByteArray rows;
        for (int i = 0; i <= 400; ++i)
            rows += QByteArray::number(i * 25) + "\t" + QByteArray::number(1000 + i % 7) + "\t"
                    + QByteArray::number(i % 5) + "\n";
        const QString source = QDir::currentPath() + QStringLiteral("/flat.txt");
        QVERIFY(TestEnvironment::writeFile(source, rows));

        Open d;
        QCOMPARE(d.get<QLabel>("nonLinearityDataStatusLabel")->text(), QStringLiteral("Файл не найден"));
        // Cancelling the file choice changes nothing.
        {
            ModalAnswers cancelled({rejectDialog});
            d.release("chooseNonLinearityDataPushButton");
            QCOMPARE(cancelled.titles, QStringList{"Открыть трассу"});
            QCOMPARE(d.get<QLabel>("nonLinearityDataStatusLabel")->text(),
                     QStringLiteral("Файл не найден"));
        }

        ModalAnswers chosen({[source](QDialog *dialog) {
            auto *files = qobject_cast<QFileDialog *>(dialog);
            QVERIFY(files);
            QCOMPARE(files->nameFilters(), QStringList{"Трасса нелинейности (*.txt)"});
            // Typed into the name field: the dialog's folder model fills in only later.
            auto *name = files->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            QVERIFY(name);
            name->setText(source);
            // QFileDialog::accept is protected, so it is called through QDialog, where it is
            // public and dispatches virtually to the file dialog's override.
            static_cast<QDialog *>(files)->accept();
        }});
        d.release("chooseNonLinearityDataPushButton");
        QVERIFY(QFile::exists(QStringLiteral("non_linearity/non_linearity.txt")));
        QCOMPARE(d.get<QLabel>("nonLinearityDataStatusLabel")->text(), QStringLiteral("Файл найден"));
    }

    // The test waits for "PS0" so the set-up is done before the dialog opens. A cancelled
    // calibration leaves the Ra value at 1.0. Accepting 2.5 stores it in memory and in the file
    // and sends "Ka02500", while the unaccepted line width change never reaches the file.
    void acceptedReferenceRaIsSavedAndSentToTheProfilometer()
    {
        storeSettings({{"device/device_type", 2}, {"performance/line_width_items", 3}});
        SimulatedInstrument sim(SimulatedInstrument::Profilometer);
        QVERIFY(sim.open());
        Device device(sim.portLister());
        QSignalSpy identified(&device, &Device::newDeviceType);
        QVERIFY(identified.wait(5000));
        QVERIFY(sim.waitForCommand("PS0"));
        DeviceSignalMediator mediator(nullptr);
        mediator.setDevice(&device);

        Open d({}, &mediator);
        d.get<QSpinBox>("lineWidthItemSpinBox")->setValue(9); // not accepted: must stay 3
        {
            ModalAnswers cancelled({rejectDialog});
            d.release("raCalibrationButton");
            QCOMPARE(cancelled.titles, QStringList{"Калибровка"});
            QCOMPARE(Settings::instance().calibration_Ra_value, 1.0);
        }

        sim.clearReceived();
        ModalAnswers accepted({[](QDialog *dialog) {
            auto *spin = dialog->findChild<QDoubleSpinBox *>();
            QVERIFY(spin);
            QCOMPARE(spin->value(), 1.0);
            spin->setValue(2.5);
            for (QPushButton *button : dialog->findChildren<QPushButton *>())
                if (button->text() == QStringLiteral("Принять"))
                    QTest::mouseClick(button, Qt::LeftButton);
        }});
        d.release("raCalibrationButton");
        QCOMPARE(accepted.titles, QStringList{"Калибровка"});
        QCOMPARE(Settings::instance().calibration_Ra_value, 2.5);
        QCOMPARE(stored("calibration/calibration_Ra_value").toDouble(), 2.5);
        QCOMPARE(stored("performance/line_width_items").toInt(), 3);
        QVERIFY(sim.waitForCommand("Ka02500"));
    }
};

ARDENTIX_TEST_MAIN(TestSettingsDialog)
#include "tst_settingsdialog.moc"
