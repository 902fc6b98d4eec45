/*
 * Tests CalibrationToolsWidget against the Settings singleton and the settings file on disk. It
 * checks which spin boxes and check boxes show for given traces and developer mode, and that an
 * edit reaches Settings and the traces at once without touching the file. It also checks how Save,
 * Save as and Discard write into consoles. resetSettings first writes known settings, so a test
 * can compare the file's bytes before and after, and a newly constructed Settings rereads the
 * file. Traces supplies four traces picked by letter, and answerPicker answers the modal console
 * picker from a timer that runs inside the dialog's event loop.
 */
#include "CalibrationToolsWidget.h"
#include "ContourTrace.h"
#include "ProfileTrace.h"
#include "Settings.h"
#include "TestEnvironment.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>

#include <functional>

// This lets QList<Console> serve as a QTest data column.
Q_DECLARE_METATYPE(Console)
#include <memory>

namespace {

// Only name and tool_head_radius_down are set, and other fields keep Console's defaults. One test
// expects a console's untouched displacement coefficient to read 0.0.
Console console(const QString &name, double down)
{
    Console c;
    c.name = name;
    c.tool_head_radius_down = down;
    return c;
}

// Known settings, written to settings.ini so a test can tell whether the file changed.
void resetSettings(bool developer, const QList<Console> &consoles = {}, const QString &current = QStringLiteral("No console"))
{
    Settings &s = Settings::instance();
    s = Settings();
    s.is_developer_mode = developer;
    s.device_type = CONTOUR;
    // The in-memory radius of 20 differs from the consoles' values, so a test can tell whether the
    // panel shows the current console's value (for example 44) or this one.
    s.tool_head_radius_down = 20;
    s.consoles = consoles;
    // When no console has the current name, current_console holds only that name. This models a
    // deleted current console, as the "C" row does.
    s.current_console = Console();
    s.current_console.name = current;
    for (const Console &c : consoles)
        if (c.name == current)
            s.current_console = c;
    s.upload_device_settings = false;
    // Saving makes the file the baseline that settingsFile() compares against.
    s.save();
}

QByteArray settingsFile()
{
    return TestEnvironment::readFile(TestEnvironment::settingsPath());
}

// down, up and rough differ in type and needle_pressing. pick returns the traces named by the
// letters D, U, R and P in that fixed order, ignores other letters, and returns none for an empty
// string.
struct Traces
{
    std::unique_ptr<ContourTrace> down{new ContourTrace(CONTOUR)};
    std::unique_ptr<ContourTrace> up{new ContourTrace(CONTOUR)};
    std::unique_ptr<ContourTrace> rough{new ContourTrace(CONTOURPROF)};
    std::unique_ptr<ProfileTrace> profile{new ProfileTrace};
    Traces()
    {
        down->needle_pressing = DOWN;
        up->needle_pressing = UP;
        rough->needle_pressing = DOWN;
    }
    QVector<AbstractTrace *> pick(const QString &which) const
    {
        QVector<AbstractTrace *> v;
        if (which.contains('D'))
            v << down.get();
        if (which.contains('U'))
            v << up.get();
        if (which.contains('R'))
            v << rough.get();
        if (which.contains('P'))
            v << profile.get();
        return v;
    }
};

QDoubleSpinBox *box(CalibrationToolsWidget &w, const char *name)
{
    return w.findChild<QDoubleSpinBox *>(QLatin1String(name));
}

QPushButton *button(CalibrationToolsWidget &w, const char *name)
{
    return w.findChild<QPushButton *>(QLatin1String(name));
}

// Clicks a button that opens the console picker and answers the picker: the name to pick
// among the listed ones, or empty to cancel. Returns whether the picker opened.
bool answerPicker(QPushButton *opener, const QString &pick)
{
    bool opened = false;
    // Timers die with this call, so an answer left unused never reaches a later picker.
    QObject scope;
    // click() blocks in the modal dialog's event loop, where this zero-delay timer fires and finds
    // the picker. If the click opens nothing, click() returns without running an event loop, so
    // the timer dies with scope and opened stays false.
    QTimer::singleShot(0, &scope, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        opened = true;
        auto *list = modal->findChild<QListWidget *>(QStringLiteral("list"));
        const QList<QListWidgetItem *> items = list->findItems(pick, Qt::MatchExactly);
        // An empty pick, or a name missing from the list, cancels the picker.
        if (pick.isEmpty() || items.isEmpty()) {
            QTest::mouseClick(modal->findChild<QPushButton *>(QStringLiteral("cancelButton")), Qt::LeftButton);
            return;
        }
        list->setCurrentItem(items.first());
        QTest::mouseClick(modal->findChild<QPushButton *>(QStringLiteral("selectButton")), Qt::LeftButton);
    });
    // A picker still open after 3 seconds is closed, so a missed answer cannot hang the test.
    QTimer::singleShot(3000, &scope, [] {
        if (QWidget *modal = QApplication::activeModalWidget())
            modal->close();
    });
    opener->click();
    return opened;
}

} // namespace

class TestCalibrationToolsWidget : public QObject
{
    Q_OBJECT

private slots:
    void rowsFollowTracesAndDeveloperMode_data()
    {
        QTest::addColumn<QString>("traces");
        QTest::addColumn<bool>("developer");
        QTest::addColumn<QString>("shown"); // d u h b r s: down, up, height, bias, roughness, service
        QTest::newRow("down") << "D" << false << "d";
        QTest::newRow("up") << "U" << false << "u";
        QTest::newRow("down and up") << "DU" << false << "duhb";
        QTest::newRow("roughness contour") << "R" << false << "dr";
        QTest::newRow("profile") << "P" << false << "d";
        QTest::newRow("up and profile") << "UP" << true << "duhbs";
        QTest::newRow("none, developer") << "" << true << "s";
    }

    void rowsFollowTracesAndDeveloperMode()
    {
        QFETCH(QString, traces);
        QFETCH(bool, developer);
        QFETCH(QString, shown);
        resetSettings(developer);
        Traces t;
        CalibrationToolsWidget w(nullptr);
        w.init();
        w.setTraces(t.pick(traces));
        const QList<QPair<QChar, const char *>> rows = {
            {'d', "downHeadRadiusSpinBox"},         {'u', "upperHeadRadiusSpinBox"},
            {'h', "doubleSidedProbeHighSpinBox"},   {'b', "needleBiasSpinBox"},
            {'r', "roughnessRatioSpinBox"},         {'s', "rackPerpendicularSpinBox"},
            {'s', "xAxisCompressionRatioSpinBox"}, {'s', "yAxisCompressionRatioSpinBox"},
        };
        // Each listed box must be hidden exactly when its letter is absent from shown. The
        // displacement box shows in every row, and the check boxes follow developer mode alone.
        for (const auto &row : rows)
            QVERIFY2(box(w, row.second)->isHidden() != shown.contains(row.first), row.second);
        QVERIFY(!box(w, "displacementCoefficientSpinBox")->isHidden());
        for (QCheckBox *c : w.findChildren<QCheckBox *>())
            QCOMPARE(c->isHidden(), !developer);
    }

    void anEditReachesSettingsAndItsTracesButNotTheFile()
    {
        resetSettings(true);
        const QByteArray before = settingsFile();
        Traces t;
        CalibrationToolsWidget w(nullptr);
        w.init();
        w.setTraces(t.pick("DURP"));
        QSignalSpy changed(&w, &CalibrationToolsWidget::calibrationDataChanged);
        QVERIFY(w.saved());

        const double upBefore = t.up->tool_head_radius_up;
        // The down radius reaches down, rough and profile (as tool_head_radius), while up's upper
        // radius stays unchanged.
        box(w, "downHeadRadiusSpinBox")->setValue(35);
        QCOMPARE(Settings::instance().tool_head_radius_down, 35.0);
        QCOMPARE(t.down->tool_head_radius_down, 35.0);
        QCOMPARE(t.rough->tool_head_radius_down, 35.0);
        QCOMPARE(t.profile->tool_head_radius, 35.0);
        QCOMPARE(t.up->tool_head_radius_up, upBefore);

        box(w, "displacementCoefficientSpinBox")->setValue(0.25);
        QCOMPARE(Settings::instance().displacement_coefficient, 0.25);
        QCOMPARE(t.down->displacement_coefficient, 0.25);
        QCOMPARE(t.up->displacement_coefficient, 0.25);

        box(w, "xAxisCompressionRatioSpinBox")->setValue(1.01);
        QCOMPARE(t.rough->x_axis_compression_ratio, 1.01);
        QCOMPARE(Settings::instance().x_axis_compression_ratio, 1.01);

        // The box is set to the negation of the setting, and the setting is then expected to equal
        // the box. This edit therefore changes both values and is the fourth
        // calibrationDataChanged.
        w.findChild<QCheckBox *>("enableGaussFilterCheckBox")->setChecked(!Settings::instance().is_disabled_gauss_filter);
        QCOMPARE(Settings::instance().is_disabled_gauss_filter, w.findChild<QCheckBox *>("enableGaussFilterCheckBox")->isChecked());

        // Four edits emit four signals, and saved() turns false while the file stays byte-equal to
        // the baseline.
        QCOMPARE(changed.count(), 4);
        QVERIFY(!w.saved());
        QCOMPARE(settingsFile(), before);
    }

    void theCurrentConsolesValuesAreShown()
    {
        resetSettings(false, {console("A", 33), console("B", 44)}, "B");
        CalibrationToolsWidget w(nullptr);
        w.init();
        // B is current, so its 44 is shown instead of the in-memory 20. With no consoles the
        // in-memory 20 shows.
        QCOMPARE(box(w, "downHeadRadiusSpinBox")->value(), 44.0);
        resetSettings(false);
        CalibrationToolsWidget plain(nullptr);
        plain.init();
        QCOMPARE(box(plain, "downHeadRadiusSpinBox")->value(), 20.0);
    }

    void saveStoresIntoTheCurrentConsole_data()
    {
        QTest::addColumn<QByteArray>("edited");
        QTest::addColumn<bool>("upload");
        // upload_device_settings is expected to be true only after the x ratio or perpendicularity
        // changed, not the tip radius.
        QTest::newRow("tip radius") << QByteArray("downHeadRadiusSpinBox") << false;
        QTest::newRow("x ratio") << QByteArray("xAxisCompressionRatioSpinBox") << true;
        QTest::newRow("perpendicularity") << QByteArray("rackPerpendicularSpinBox") << true;
    }

    void saveStoresIntoTheCurrentConsole()
    {
        QFETCH(QByteArray, edited);
        QFETCH(bool, upload);
        resetSettings(true, {console("A", 33), console("B", 44)}, "B");
        CalibrationToolsWidget w(nullptr);
        w.init();
        box(w, "downHeadRadiusSpinBox")->setValue(40); // shown from console B
        // The box is raised by one singleStep, so it changes whatever its starting value.
        box(w, edited.constData())->setValue(box(w, edited.constData())->value() + box(w, edited.constData())->singleStep());
        QSignalSpy closed(&w, &CalibrationToolsWidget::closeDialogCalibration);
        QSignalSpy consoleSet(&w, &CalibrationToolsWidget::setCurrentConsoleForAllTraces);
        // With a current console, Save writes without opening the picker, closes the dialog once
        // and emits setCurrentConsoleForAllTraces once.
        QVERIFY(!answerPicker(button(w, "savePushButton"), QString()));
        QCOMPARE(closed.count(), 1);
        QCOMPARE(consoleSet.count(), 1);
        QVERIFY(w.saved());
        Settings reread;
        QCOMPARE(reread.current_console.name, QStringLiteral("B"));
        QCOMPARE(reread.consoles.at(1).tool_head_radius_down, box(w, "downHeadRadiusSpinBox")->value());
        // In the tip-radius row the extra step raises 40 further, so the check compares with the
        // shown value and requires at least 40.
        QVERIFY(reread.consoles.at(1).tool_head_radius_down >= 40);
        QCOMPARE(reread.consoles.at(0).tool_head_radius_down, 33.0);
        QCOMPARE(reread.upload_device_settings, upload);
    }

    void saveKeepsTheShownValuesOfFieldsNotEdited()
    {
        // The in-memory keys (tip radius 20, the rest at their defaults) differ from the
        // current console the panel shows; only the displacement coefficient is edited.
        Console b = console("B", 44);
        b.tool_head_radius_up = 45;
        b.double_sided_probe_high = 46;
        b.needle_bias = 47;
        b.roughness_ratio = 48;
        b.displacement_coefficient = 1;
        resetSettings(false, {console("A", 33), b}, "B");
        Traces traces;
        CalibrationToolsWidget w(nullptr);
        w.init();
        w.setTraces(traces.pick("D"));
        box(w, "displacementCoefficientSpinBox")->setValue(2);
        QVERIFY(!answerPicker(button(w, "savePushButton"), QString()));
        const Settings reread;
        b.displacement_coefficient = 2;
        // B is stored whole with only displacement changed to 2, so the shown values 45 to 48 are
        // kept. The top-level keys take the console's values too: 44 and 48 rather than 20 and the
        // default.
        QVERIFY(reread.consoles.at(1) == b);
        QVERIFY(reread.current_console == b);
        QCOMPARE(reread.tool_head_radius_down, 44.0);
        QCOMPARE(reread.roughness_ratio, 48.0);
    }

    void saveWithoutACurrentConsoleAsksForOne_data()
    {
        QTest::addColumn<QList<Console>>("consoles");
        QTest::addColumn<QString>("current");
        QTest::newRow("no console") << QList<Console>{} << QStringLiteral("No console");
        // "C" matches neither console, so Save treats it like having no console at all.
        QTest::newRow("current one deleted") << QList<Console>{console("18", 18), console("14", 14)} << QStringLiteral("C");
    }

    void saveWithoutACurrentConsoleAsksForOne()
    {
        QFETCH(QList<Console>, consoles);
        QFETCH(QString, current);
        resetSettings(false, consoles, current);
        const QByteArray before = settingsFile();
        CalibrationToolsWidget w(nullptr);
        w.init();
        QSignalSpy closed(&w, &CalibrationToolsWidget::closeDialogCalibration);
        box(w, "displacementCoefficientSpinBox")->setValue(1.5);
        // Cancelling the picker leaves the dialog open, saved() false and the file unchanged.
        QVERIFY(answerPicker(button(w, "savePushButton"), QString()));
        QCOMPARE(closed.count(), 0);
        QVERIFY(!w.saved());
        QCOMPARE(settingsFile(), before);

        // With no consoles the picker has nothing to pick.
        if (consoles.isEmpty())
            return;
        // Picking "14" saves into index 1 and makes it current, while "18" keeps the default 0.0.
        QVERIFY(answerPicker(button(w, "savePushButton"), QStringLiteral("14")));
        QCOMPARE(closed.count(), 1);
        Settings reread;
        QCOMPARE(reread.current_console.name, QStringLiteral("14"));
        QCOMPARE(reread.consoles.at(1).displacement_coefficient, 1.5);
        QCOMPARE(reread.consoles.at(0).displacement_coefficient, 0.0);
    }

    void saveAsStoresIntoThePickedConsole()
    {
        resetSettings(false, {console("A", 33), console("B", 44)}, "A");
        CalibrationToolsWidget w(nullptr);
        w.init();
        box(w, "downHeadRadiusSpinBox")->setValue(50);
        QSignalSpy closed(&w, &CalibrationToolsWidget::closeDialogCalibration);
        // Save as opens the picker even though A is current, and cancelling it does not close the
        // dialog.
        QVERIFY(answerPicker(button(w, "saveAsPushButton"), QString()));
        QCOMPARE(closed.count(), 0);
        QVERIFY(answerPicker(button(w, "saveAsPushButton"), QStringLiteral("B")));
        QCOMPARE(closed.count(), 1);
        Settings reread;
        QCOMPARE(reread.current_console.name, QStringLiteral("B"));
        // The picked B receives 50 and becomes current, while A keeps 33.
        QCOMPARE(reread.consoles.at(1).tool_head_radius_down, 50.0);
        QCOMPARE(reread.consoles.at(0).tool_head_radius_down, 33.0);
    }

    void discardRestoresTheElevenValues()
    {
        resetSettings(true);
        // This is a copy rather than a reference, so it keeps the values from before the edits.
        const Settings before = Settings::instance();
        const QByteArray file = settingsFile();
        CalibrationToolsWidget w(nullptr);
        w.init();
        // Every spin box moves by ten steps and every check box flips. Discard must then restore
        // each of the eleven compared values and leave the file untouched.
        for (QDoubleSpinBox *b : w.findChildren<QDoubleSpinBox *>())
            b->setValue(b->value() + 10 * b->singleStep());
        for (QCheckBox *c : w.findChildren<QCheckBox *>())
            c->setChecked(!c->isChecked());
        QVERIFY(!w.saved());
        QSignalSpy closed(&w, &CalibrationToolsWidget::closeDialogCalibration);
        w.clickDiscard();
        QCOMPARE(closed.count(), 1);
        QVERIFY(w.saved());
        const Settings &s = Settings::instance();
        QCOMPARE(s.tool_head_radius_down, before.tool_head_radius_down);
        QCOMPARE(s.tool_head_radius_up, before.tool_head_radius_up);
        QCOMPARE(s.double_sided_probe_high, before.double_sided_probe_high);
        QCOMPARE(s.needle_bias, before.needle_bias);
        QCOMPARE(s.x_axis_compression_ratio, before.x_axis_compression_ratio);
        QCOMPARE(s.y_axis_compression_ratio, before.y_axis_compression_ratio);
        QCOMPARE(s.displacement_coefficient, before.displacement_coefficient);
        QCOMPARE(s.rack_prpendicular, before.rack_prpendicular);
        QCOMPARE(s.roughness_ratio, before.roughness_ratio);
        QCOMPARE(s.is_disabled_gauss_filter, before.is_disabled_gauss_filter);
        QCOMPARE(s.is_disabled_radius_elimination, before.is_disabled_radius_elimination);
        QCOMPARE(settingsFile(), file);
    }
};

ARDENTIX_TEST_MAIN(TestCalibrationToolsWidget)
#include "tst_calibrationtoolswidget.moc"
