// The fast settings panel, wired to the instrument panel as the profile window wires it.
#include "DeviceSignalMediator.h"
#include "FastSettingsWidget.h"
#include "MacroFiles.h"
#include "PanelBench.h"
#include "TestEnvironment.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

namespace {

// The fast settings beside the instrument panel, connected as in the profile window.
struct Wired
{
    // Builds the bench for the given instrument and puts a fast settings widget into the bench
    // window's layout. The widget is parented to that window, so it is deleted with the bench and
    // not by this struct. The mediator has no parent and lives as a plain member.
    explicit Wired(PanelBench::Instrument instrument)
        : bench(instrument)
        , mediator(nullptr)
    {
        fast = new FastSettingsWidget(&bench.window);
        bench.window.layout()->addWidget(fast);
    }

    // The hook has to be set before bench.start(), because the wiring needs the panel and the
    // panel only exists once the bench has built it. The result is bench.start()'s own success
    // flag.
    bool start()
    {
        // The lambda captures this, so a Wired must stay where it is once start() has been called;
        // copying or moving it would leave the hook pointing at the old object.
        bench.onPanelBuilt = [this] { wire(); };
        return bench.start();
    }

    // Panel and fast settings share one mediator. Instrument identification therefore reaches
    // setInterface on the widget, and each change the user makes in the widget reaches the
    // matching panel slot that sends the command.
    void wire()
    {
        bench.panel->connectMediator(&mediator);
        fast->connectMediator(&mediator);
        // This connection is what lets the widget show or hide its rows for the identified
        // instrument, which rowsFollowTheIdentifiedInstrument checks.
        QObject::connect(&mediator, &DeviceSignalMediator::newDeviceType, fast, &FastSettingsWidget::setInterface);
        DeviceControlWidget *panel = bench.panel;
        QObject::connect(fast, &FastSettingsWidget::newDeviceType, panel, &DeviceControlWidget::onNewDeviceType);
        QObject::connect(fast, &FastSettingsWidget::pressingPowerChanged, panel,
                         &DeviceControlWidget::onPressingPowerChanged);
        QObject::connect(fast, &FastSettingsWidget::mmPerRotationChanged, panel,
                         &DeviceControlWidget::onMMPerRotationChanged);
        QObject::connect(fast, &FastSettingsWidget::measuremenModeChanged, panel,
                         &DeviceControlWidget::onMeasuremenModeChanged);
    }

    // Finds a widget under the fast settings by its object name. It returns null when no such
    // child exists, and the tests dereference the result directly, so a renamed child ends the run
    // with a crash instead of a failed check.
    template <typename T>
    T *child(const char *name) const
    {
        return fast->findChild<T *>(QLatin1String(name));
    }
    QComboBox *combo(const char *name) const { return child<QComboBox>(name); }

    PanelBench bench;
    DeviceSignalMediator mediator;
    // Not owned here: bench.window deletes it. The bench member is declared first, so the window
    // already exists when the constructor parents the widget to it.
    FastSettingsWidget *fast;
};

// Builds a console whose upper radius is one more than its lower radius. For example, console("B",
// 30) gives 30 down and 31 up, which choosingAConsoleMakesItCurrent reads back after B is chosen.
Console console(const QString &name, double radius)
{
    Console c;
    c.name = name;
    c.tool_head_radius_down = radius;
    c.tool_head_radius_up = radius + 1;
    return c;
}

// A widget with no bench and no mediator. It is built from the current Settings only, and holder
// deletes it when holder leaves scope.
FastSettingsWidget *bareWidget(QWidget &holder)
{
    return new FastSettingsWidget(&holder);
}

} // namespace

class TestFastSettingsWidget : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void measurementModeReachesTheInstrument_data();
    void measurementModeReachesTheInstrument();
    void needlePressingSendsThePressingCommand();
    void traceFileNameIsSavedAtEveryKeystroke();
    void rowsFollowTheIdentifiedInstrument_data();
    void rowsFollowTheIdentifiedInstrument();
    void listsShowTheCurrentEntries();
    void choosingAConsoleMakesItCurrent();
    void reloadKeepsOrReplacesTheCurrentEntries_data();
    void reloadKeepsOrReplacesTheCurrentEntries();
    void macroListRefillChangesNoSetting();
};

// Runs before every test. It empties the lists, sets known current names and saves them, so that a
// freshly built Settings() in a test reads these values until the widget writes something new.
void TestFastSettingsWidget::init()
{
    InstrumentTestSetup::resetInstrumentSettings();
    Settings &s = Settings::instance();
    s.controllers.clear();
    s.consoles.clear();
    s.current_controller_name = QStringLiteral("No name");
    s.current_console = Console();
    s.current_macross = QStringLiteral("Нет макроса");
    s.default_trace_file_name = QStringLiteral("Деталь");
    s.save();
}

// Each row gives a combo index, the single command expected for it, and whether the calibration
// and centre-search buttons are enabled afterwards. Index 0 has no row of its own; every row
// switches back to it at the end.
void TestFastSettingsWidget::measurementModeReachesTheInstrument_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<bool>("calibration");
    QTest::newRow("Шероховатость") << 1 << QByteArray("PR0") << true;
    QTest::newRow("Измерение датчиком шероховатости") << 2 << QByteArray("PR1") << false;
    QTest::newRow("Дополнительная ось") << 3 << QByteArray("PR0") << false;
}

void TestFastSettingsWidget::measurementModeReachesTheInstrument()
{
    QFETCH(int, mode);
    QFETCH(QByteArray, command);
    QFETCH(bool, calibration);
    Wired w(PanelBench::Contour);
    QVERIFY(w.start());

    // Changing the index goes from the widget through measuremenModeChanged to the panel. The next
    // check requires exactly this one command and nothing else.
    w.combo("measurementModeComboBox")->setCurrentIndex(mode);
    QVERIFY(w.bench.sim.waitForCommand(command));
    QCOMPARE(w.bench.commands(), QList<QByteArray>{command});
    // A new Settings object is built here, so the check shows that the mode was saved and not only
    // held in memory.
    QCOMPARE(Settings().measurement_mode, mode);
    // Only mode 2 switches the panel's device to the profile type. Modes 1 and 3 keep the contour
    // type.
    QCOMPARE(int(w.bench.panel->device.type()), mode == 2 ? int(CONTOURPROF) : int(CONTOUR));
    QCOMPARE(w.bench.button("calibrationContourPushButton")->isEnabled(), calibration);
    QCOMPARE(w.bench.button("autoMinMaxPositionFinderButton")->isEnabled(), calibration);

    // Clears the received commands so the wait below matches a fresh PR0. Without this, the PR0
    // already received in rows 1 and 3 would satisfy the wait at once.
    w.bench.sim.clearReceived();
    w.combo("measurementModeComboBox")->setCurrentIndex(0);
    QVERIFY(w.bench.sim.waitForCommand("PR0"));
    QCOMPARE(Settings().measurement_mode, 0);
    QVERIFY(w.bench.button("calibrationContourPushButton")->isEnabled());
}

void TestFastSettingsWidget::needlePressingSendsThePressingCommand()
{
    // Set before the widget is built, so the pressing commands carry this level: Pu3 and Pd3.
    Settings::instance().power_pressing = 3;
    Wired w(PanelBench::Contour);
    QVERIFY(w.start());
    // The reset settings select index 1, "Вниз". Index 0 is "Вверх".
    QCOMPARE(w.combo("needlePressingComboBox")->currentText(), QStringLiteral("Вниз"));

    w.combo("needlePressingComboBox")->setCurrentIndex(0);
    QCOMPARE(w.combo("needlePressingComboBox")->currentText(), QStringLiteral("Вверх"));
    QVERIFY(w.bench.sim.waitForCommand("Pu3"));
    QCOMPARE(Settings().needle_pressing, int(UP));
    w.combo("needlePressingComboBox")->setCurrentIndex(1);
    QVERIFY(w.bench.sim.waitForCommand("Pd3"));
    QCOMPARE(Settings().needle_pressing, int(DOWN));
    // Exactly two commands arrive, which shows that building and wiring the widget sent no
    // pressing command of its own.
    QCOMPARE(w.bench.commands(), (QList<QByteArray>{"Pu3", "Pd3"}));
}

void TestFastSettingsWidget::traceFileNameIsSavedAtEveryKeystroke()
{
    QWidget holder;
    FastSettingsWidget *fast = bareWidget(holder);
    auto *edit = fast->findChild<QLineEdit *>(QStringLiteral("traceFileNameLineEdit"));
    QCOMPARE(edit->text(), QStringLiteral("Деталь"));
    QCOMPARE(edit->placeholderText(), QStringLiteral("Имя файла"));
    // The field is cleared first, so each saved value is the typed prefix alone. A fresh Settings
    // is read after every key, which proves each keystroke is saved at once: "В", then "Ва", then
    // "Вал".
    edit->clear();
    QStringList saved;
    for (const char *key : {"В", "а", "л"}) {
        PanelBench::sendKeyTo(edit, QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, false,
                              QString::fromUtf8(key));
        saved << Settings().default_trace_file_name;
    }
    QCOMPARE(saved, (QStringList{QStringLiteral("В"), QStringLiteral("Ва"), QStringLiteral("Вал")}));
}

// The instrument is stored as int because the column is typed int; the test casts it back to
// PanelBench::Instrument.
void TestFastSettingsWidget::rowsFollowTheIdentifiedInstrument_data()
{
    QTest::addColumn<int>("instrument");
    QTest::addColumn<bool>("profilometer");
    QTest::newRow("contour instrument") << int(PanelBench::Contour) << false;
    QTest::newRow("profilometer") << int(PanelBench::Profilometer) << true;
    QTest::newRow("small profilometer") << int(PanelBench::SmallProfilometer) << true;
}

void TestFastSettingsWidget::rowsFollowTheIdentifiedInstrument()
{
    QFETCH(int, instrument);
    QFETCH(bool, profilometer);
    Wired w{PanelBench::Instrument(instrument)};
    QVERIFY(w.start());

    // Collects the text of every visible, non-empty label and sorts it, so the comparison ignores
    // where each label sits in the layout.
    QStringList visible;
    for (QLabel *label : w.fast->findChildren<QLabel *>())
        if (label->isVisible() && !label->text().isEmpty())
            visible << label->text();
    visible.sort();
    // These two rows show for every instrument. Pressing, console and measurement mode are added
    // only for the contour instrument.
    QStringList expected{QStringLiteral("Имя файла сохранения"), QStringLiteral("Контролёр")};
    if (!profilometer)
        expected << QStringLiteral("Прижим иглы") << QStringLiteral("Текущая консоль")
                 << QStringLiteral("Режим измерения");
    expected.sort();
    QCOMPARE(visible, expected);
    // The upper label's visibility follows the instrument type: shown for both profilometers,
    // hidden for the contour instrument.
    QCOMPARE(w.child<QLabel>("upperLabel")->isVisible(), profilometer);
    // With the reset settings, the macro list is hidden on all three instruments.
    QVERIFY(!w.combo("macrosComboBox")->isVisible());

    // No instrument: the panel is out of use until one is found again.
    emit w.mediator.deviceLost();
    // deviceLost disables the whole widget, not just some of its rows. deviceOpened with any port
    // name turns it back on.
    QVERIFY(!w.fast->isEnabled());
    emit w.mediator.deviceOpened(QStringLiteral("port"));
    QVERIFY(w.fast->isEnabled());
}

void TestFastSettingsWidget::listsShowTheCurrentEntries()
{
    // The lists are changed in memory only and not saved. The file snapshot is taken before the
    // widget is built, so the check below shows that construction wrote nothing.
    Settings &s = Settings::instance();
    s.controllers = QStringList{QStringLiteral("Иванов"), QStringLiteral("Петров")};
    s.current_controller_name = QStringLiteral("Петров");
    s.consoles = {console(QStringLiteral("A"), 10), console(QStringLiteral("B"), 30)};
    // This console equals list entry B in every value, so the combo selects B.
    s.current_console = console(QStringLiteral("B"), 30);
    const QByteArray file = TestEnvironment::readFile(Settings::filePath());

    QWidget holder;
    FastSettingsWidget *fast = bareWidget(holder);
    QCOMPARE(fast->findChild<QComboBox *>(QStringLiteral("controllersComboBox"))->currentText(),
             QStringLiteral("Петров"));
    QCOMPARE(fast->findChild<QComboBox *>(QStringLiteral("consoleComboBox"))->currentText(), QStringLiteral("B"));
    QCOMPARE(TestEnvironment::readFile(Settings::filePath()), file); // building saves nothing

    // A current console whose values differ from its namesake's is not selected.
    s.current_console.tool_head_radius_down = 31;
    QWidget holder2;
    // This widget is built from the altered current console. Its lower radius is 31, while entry
    // B's is 30.
    FastSettingsWidget *other = bareWidget(holder2);
    // No entry matches by value, so the combo stays on the first entry, "A".
    QCOMPARE(other->findChild<QComboBox *>(QStringLiteral("consoleComboBox"))->currentText(), QStringLiteral("A"));
    // Building the widget leaves the mismatched current console as it was; it is not replaced by
    // A.
    QCOMPARE(s.current_console.tool_head_radius_down, 31.0);
}

// Choosing entry B copies its radii into the top-level radius settings as well as into
// current_console. Choosing the second controller saves its name.
void TestFastSettingsWidget::choosingAConsoleMakesItCurrent()
{
    Settings &s = Settings::instance();
    s.consoles = {console(QStringLiteral("A"), 10), console(QStringLiteral("B"), 30)};
    s.current_console = console(QStringLiteral("A"), 10);
    s.controllers = QStringList{QStringLiteral("Иванов"), QStringLiteral("Петров")};
    QWidget holder;
    FastSettingsWidget *fast = bareWidget(holder);

    fast->findChild<QComboBox *>(QStringLiteral("consoleComboBox"))->setCurrentIndex(1);
    fast->findChild<QComboBox *>(QStringLiteral("controllersComboBox"))->setCurrentIndex(1);
    // A freshly built Settings shows that both choices were saved.
    const Settings saved;
    QCOMPARE(saved.current_console, console(QStringLiteral("B"), 30));
    QCOMPARE(saved.tool_head_radius_down, 30.0);
    QCOMPARE(saved.tool_head_radius_up, 31.0);
    QCOMPARE(saved.current_controller_name, QStringLiteral("Петров"));
}

// Row 1: the placeholder controller and console names are replaced by the first entries, A and K1,
// and K1's radius of 10 is taken. Row 2: listed names stay, and K2 brings a radius of 30. Row 3:
// both lists are empty, so the names stay and the radius keeps the 20 the test sets.
void TestFastSettingsWidget::reloadKeepsOrReplacesTheCurrentEntries_data()
{
    QTest::addColumn<QStringList>("controllers");
    QTest::addColumn<QString>("currentController");
    QTest::addColumn<QString>("expectedController");
    QTest::addColumn<QString>("currentConsole");
    QTest::addColumn<QString>("expectedConsole");
    QTest::addColumn<double>("expectedRadius");

    const QStringList ab{QStringLiteral("A"), QStringLiteral("B")};
    QTest::newRow("no name yet: the first entries") << ab << "No name"
                                                    << "A"
                                                    << "No console"
                                                    << "K1" << 10.0;
    QTest::newRow("listed names stay") << ab << "B"
                                       << "B"
                                       << "K2" << "K2" << 30.0;
    QTest::newRow("empty lists leave the names") << QStringList() << "Z"
                                                 << "Z"
                                                 << "No console"
                                                 << "No console" << 20.0;
}

void TestFastSettingsWidget::reloadKeepsOrReplacesTheCurrentEntries()
{
    QFETCH(QStringList, controllers);
    QFETCH(QString, currentController);
    QFETCH(QString, expectedController);
    QFETCH(QString, currentConsole);
    QFETCH(QString, expectedConsole);
    QFETCH(double, expectedRadius);

    QWidget holder;
    // The widget is built before the lists change, so reloadFromSettings must pick up lists that
    // construction never saw.
    FastSettingsWidget *fast = bareWidget(holder);
    // The settings dialog changed the lists meanwhile.
    Settings &s = Settings::instance();
    s.controllers = controllers;
    s.current_controller_name = currentController;
    // Consoles are filled only when controllers are. The third row leaves both lists empty.
    if (!controllers.isEmpty())
        s.consoles = {console(QStringLiteral("K1"), 10), console(QStringLiteral("K2"), 30)};
    s.current_console = Console();
    s.current_console.name = currentConsole;
    // 20 matches no console, so a radius of 20 afterwards shows that no console was applied.
    s.tool_head_radius_down = 20;

    fast->reloadFromSettings();
    QCOMPARE(s.current_controller_name, expectedController);
    QCOMPARE(s.current_console.name, expectedConsole);
    QCOMPARE(s.tool_head_radius_down, expectedRadius);
    // With empty lists the combos have no items, and currentText is an empty string.
    QCOMPARE(fast->findChild<QComboBox *>(QStringLiteral("controllersComboBox"))->currentText(),
             controllers.isEmpty() ? QString() : expectedController);
    QCOMPARE(fast->findChild<QComboBox *>(QStringLiteral("consoleComboBox"))->currentText(),
             controllers.isEmpty() ? QString() : expectedConsole);
}

void TestFastSettingsWidget::macroListRefillChangesNoSetting()
{
    listMacros();
    // Two macros are saved before the widget exists, so its first fill lists them. "A" is saved
    // after "b" but is listed before it.
    QVERIFY(saveMacro(QStringLiteral("b"), {{1, 2}}));
    QVERIFY(saveMacro(QStringLiteral("A"), {{2, 1}}));
    Settings &s = Settings::instance();
    s.measurement_mode = 1;
    s.current_macross = QStringLiteral("b");
    s.save();
    QWidget holder;
    FastSettingsWidget *fast = bareWidget(holder);
    auto *macros = fast->findChild<QComboBox *>(QStringLiteral("macrosComboBox"));
    // The snapshot is taken after construction. From here on, only the refill could change the
    // file.
    const QByteArray file = TestEnvironment::readFile(Settings::filePath());

    QVERIFY(saveMacro(QStringLiteral("c"), {{4, 0}}));
    // The refill picks up "c", which was saved after the widget was built. The no-macro entry
    // stays first.
    fast->setupMacros();
    QStringList items;
    for (int i = 0; i < macros->count(); ++i)
        items << macros->itemText(i);
    QCOMPARE(items, (QStringList{QStringLiteral("Нет макроса"), QStringLiteral("A"), QStringLiteral("b"),
                                 QStringLiteral("c")}));
    // The refill keeps the current macro selected and changes neither the measurement mode nor the
    // saved file.
    QCOMPARE(macros->currentText(), QStringLiteral("b"));
    QCOMPARE(fast->findChild<QComboBox *>(QStringLiteral("measurementModeComboBox"))->currentIndex(), 1);
    QCOMPARE(s.measurement_mode, 1);
    QCOMPARE(TestEnvironment::readFile(Settings::filePath()), file);

    // A current macro that is not in the list leaves no item selected (index -1). The refill does
    // not fall back to the first entry.
    s.current_macross = QStringLiteral("gone");
    fast->setupMacros();
    QCOMPARE(macros->currentIndex(), -1);
}

ARDENTIX_TEST_MAIN(TestFastSettingsWidget)
#include "tst_fastsettingswidget.moc"
