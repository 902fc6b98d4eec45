/*
 * Tests Settings, which reads settings.ini through QSettings in INI format when constructed and
 * writes every key on save(). init deletes the file before each test, so each case starts either
 * with no file or with one it writes itself. expectedDefaults lists the exact key set and stored
 * text of a fresh save. The cases cover round trips through save and a new Settings, partial and
 * hand-written files, and text conversion. They also cover out-of-range counts, an unreadable
 * file, parameter-list completion, console selection and copying, stale keys and the shared
 * instance.
 */
#include "Settings.h"
#include "TestEnvironment.h"

#include <QSettings>

namespace {

const QString Cyr(const char *utf8) { return QString::fromUtf8(utf8); }

// Every key of a fresh save with its stored text.
QMap<QString, QString> expectedDefaults()
{
    // Values are compared as the text QSettings stores: booleans as true or false, doubles such as
    // 15.875 in plain form, and empty fields as empty strings.
    QMap<QString, QString> m{
        {"calibration/tool_head_radius_down", "20"},
        {"calibration/tool_head_radius_up", "20"},
        {"calibration/double_sided_probe_high", "22"},
        {"calibration/needle_bias", "0"},
        {"calibration/rack_prpendicular", "0"},
        {"calibration/reference_ball_radius", "15.875"},
        {"calibration/roughness_reference_value", "1.2"},
        {"calibration/roughness_ratio", "6.2"},
        {"calibration/calibration_Ra_value", "1"},
        {"calibration/x_axis_compression_ratio", "1"},
        {"calibration/y_axis_compression_ratio", "1"},
        {"calibration/displacement_coefficient", "0"},
        {"calibration/upload_device_settings", "false"},
        {"calibration/non_linearity_data", ""},
        {"device/alternative_managment", "false"},
        {"device/power_pressing", "1"},
        {"device/spinbox_filter_length_index", "1"},
        {"device/trace_length", "1"},
        {"device/measurement_mode", "0"},
        {"device/device_type", "2"},
        {"view/axis_unit", "0"},
        {"view/angles_in_deg", "false"},
        {"preferenses/alternative_measurement", "false"},
        {"preferenses/meadian_filter", "false"},
        {"preferenses/thread_angle_compensation", "false"},
        {"preferenses/base_filter", "false"},
        {"preferenses/median_filter_value", "3"},
        {"preferenses/thread_angle_compensation_value", "0"},
        {"preferenses/histogramm_density_value", "10"},
        {"preferenses/enabled_params_count", "1"},
        {"preferenses/disabled_params_count", "56"},
        {"preferenses/enabled_0", "Ra"},
        {"preferenses/standartisation_value", "0"},
        {"preferenses/is_ask_before_change_filter", "true"},
        {"preferenses/profile_filter_mode", "0"},
        {"preferenses/is_accept_filter", "true"},
        {"preferenses/inscribed_circle_radius_measurement", "1"},
        {"preferenses/graph_color", "#0048ba"},
        {"preferenses/selected_graph_color", "#ff0000"},
        {"preferenses/visual_objects_color", "#9b870c"},
        {"preferenses/non_linearity", "false"},
        {"preferenses/save_trace_folder", ""},
        {"preferenses/save_report_folder", ""},
        {"servise/factory_name", Cyr("Завод")},
        {"servise/default_trace_file_name", Cyr("Деталь")},
        {"servise/test_sensor_mode", "false"},
        {"servise/scale_x_resolution", "2"},
        {"servise/scale_z_resolution", "2"},
        {"servise/scale_r_resolution", "2"},
        {"servise/is_developer_mode", "false"},
        {"servise/service_password", "8274"},
        {"servise/developer_mode_code", "962"},
        {"servise/is_disabled_gauss_filter", "true"},
        {"servise/is_disabled_radius_elimination", "true"},
        {"servise/sensor_number", "1"},
        {"servise/downer_point_y", "0"},
        {"servise/is_swirel_table_installed", "false"},
        {"movement/needle_pressing", "1"},
        {"movement/current_speed", "0"},
        {"movement/mm_per_rotation", "1"},
        {"performance/openGL", "false"},
        {"performance/antialias", "false"},
        {"performance/line_width_graphs_profile", "1"},
        {"performance/line_width_graphs_measurement", "2"},
        {"performance/line_width_items", "2"},
        {"performance/sampling_index_spin_box", "2"},
        {"controllers/count", "0"},
        {"controllers/current_controller_name", "No name"},
        {"consoles/count", "0"},
        {"consoles/current_console", "No console"},
        {"macross/current_macross", Cyr("Нет макроса")},
    };
    // A fresh save lists all 56 names as disabled_0 to disabled_55 in id order, Ra included even
    // though it is also enabled_0.
    for (int i = 0; i < 56; ++i)
        m.insert(QStringLiteral("preferenses/disabled_%1").arg(i), parameterNames.value(i));
    return m;
}

} // namespace

class TestSettings : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void freshSaveHoldsEveryKeyWithItsDefault();
    void defaultsWithoutFile();
    void changedValuesSurviveSaveAndLoad();
    void handWrittenFileLoadsKeysAndDefaultsTheRest();
    void conversionsOfStoredText();
    void corruptCountsAndIndicesFallBack_data();
    void corruptCountsAndIndicesFallBack();
    void unparseableFileStartsOnDefaultsAndIsKept();
    void parameterListsAreCompleted();
    void currentConsoleTakesValuesOfItsEntry();
    void shrunkListsLeaveOldKeys();
    void applyCurrentConsoleCopiesOnlyProbeValues();
    void unsavedChangeIsLost();
};

void TestSettings::init()
{
    // Runs before each test function; removing the file makes every Settings below start from
    // defaults unless the test writes its own file.
    QFile::remove(TestEnvironment::settingsPath());
}

void TestSettings::freshSaveHoldsEveryKeyWithItsDefault()
{
    Settings s;
    s.save();
    QVERIFY(QFile::exists(Settings::filePath()));
    QVERIFY(Settings::filePath().endsWith(QStringLiteral("/Ardentix/settings.ini")));
    QSettings file(Settings::filePath(), QSettings::IniFormat);
    const QMap<QString, QString> expected = expectedDefaults();
    // Both key lists are sorted before comparing, so an extra, missing or renamed key fails
    // whatever order QSettings returns them in.
    QStringList keys = file.allKeys();
    keys.sort();
    QStringList expectedKeys = expected.keys();
    expectedKeys.sort();
    QCOMPARE(keys, expectedKeys);
    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
        QCOMPARE(file.value(it.key()).toString(), it.value());
}

void TestSettings::defaultsWithoutFile()
{
    Settings s;
    // Constructing Settings creates the folder of the settings file but, without save(), no file.
    QVERIFY(QDir(QFileInfo(Settings::filePath()).absolutePath()).exists());
    QVERIFY(!QFile::exists(Settings::filePath()));
    QCOMPARE(s.reference_ball_radius, 15.875);
    QCOMPARE(s.device_type, 2);
    QCOMPARE(s.is_disabled_gauss_filter, true);
    QCOMPARE(s.is_disabled_radius_elimination, true);
    QCOMPARE(s.factory_name, Cyr("Завод"));
    // With no consoles stored, the current console equals a default-constructed Console.
    QCOMPARE(s.current_console, Console());
    QCOMPARE(s.preferences.enabled_params_count, 1);
    // Without a file the enabled list holds only Ra, at key 0.
    QCOMPARE(s.preferences.enabled_params, (QMap<int, QString>{{0, "Ra"}}));
    QCOMPARE(s.preferences.disabled_params_count, 56);
    QCOMPARE(s.preferences.disabled_params, parameterNames);
    QCOMPARE(s.preferences.graph_color, QStringLiteral("#0048ba"));
    QCOMPARE(s.current_controller_name, QStringLiteral("No name"));
    QVERIFY(s.controllers.isEmpty());
    QVERIFY(s.consoles.isEmpty());
}

void TestSettings::changedValuesSurviveSaveAndLoad()
{
    Settings s;
    s.tool_head_radius_down = 2.5;
    s.rack_prpendicular = -0.125;
    s.upload_device_settings = true;
    s.non_linearity_data = QString();
    s.device_type = 4;
    s.power_pressing = 3;
    // Cyrillic text with guillemets, a comma and a number sign must come back unchanged; commas
    // are special in QSettings INI values.
    s.factory_name = Cyr("ООО «Контур», цех №2");
    s.service_password = QStringLiteral("1111");
    // The leading zero must survive, so the code is held as text, not as a number.
    s.developer_mode_code = QStringLiteral("0451");
    s.default_trace_file_name = Cyr("Вал 12");
    s.is_disabled_gauss_filter = false;
    s.needle_pressing = 0;
    s.current_speed = 3;
    s.axis_unit = 2;
    s.openGL = true;
    s.sampling_index_spin_box = 4;
    s.current_macross = Cyr("Макрос 1");
    s.preferences.meadian_filter = true;
    s.preferences.thread_angle_compensation_value = 29.5;
    s.preferences.profile_filter_mode = 2;
    s.preferences.graph_color = QStringLiteral("#112233");
    s.preferences.save_trace_folder = Cyr("/данные/трассы");
    // The enabled list keeps the chosen order, not id order; rest gets every other name, keyed 0
    // to 52 in id order.
    s.preferences.enabled_params = {{0, "Rz"}, {1, Cyr("RΔq(Δq)")}, {2, "Ra"}};
    s.preferences.enabled_params_count = 3;
    QMap<int, QString> rest;
    for (const QString &name : parameterNames)
        if (name != "Rz" && name != Cyr("RΔq(Δq)") && name != "Ra")
            rest.insert(rest.size(), name);
    s.preferences.disabled_params = rest;
    s.preferences.disabled_params_count = rest.size();
    // Controllers are stored as count plus c_N keys, as the hand-written file below shows.
    s.controllers = QStringList{Cyr("Иванов"), "Smith"};
    s.current_controller_name = Cyr("Петров");
    Console k1;
    k1.name = Cyr("Консоль 1");
    k1.tool_head_radius_up = 5;
    k1.displacement_coefficient = 0.001;
    Console k2;
    k2.name = "K2";
    k2.needle_bias = -3;
    s.consoles = {k1, k2};
    s.current_console = k1;
    // save() writes the whole state; the reads below use a new Settings, so every value comes from
    // the file.
    s.save();

    Settings r;
    QCOMPARE(r.tool_head_radius_down, 2.5);
    QCOMPARE(r.rack_prpendicular, -0.125);
    QCOMPARE(r.upload_device_settings, true);
    QCOMPARE(r.non_linearity_data, QString());
    QCOMPARE(r.device_type, 4);
    QCOMPARE(r.power_pressing, 3);
    QCOMPARE(r.factory_name, s.factory_name);
    QCOMPARE(r.service_password, QStringLiteral("1111"));
    QCOMPARE(r.developer_mode_code, QStringLiteral("0451"));
    QCOMPARE(r.default_trace_file_name, s.default_trace_file_name);
    QCOMPARE(r.is_disabled_gauss_filter, false);
    QCOMPARE(r.needle_pressing, 0);
    QCOMPARE(r.current_speed, 3);
    QCOMPARE(r.axis_unit, 2);
    QCOMPARE(r.openGL, true);
    QCOMPARE(r.sampling_index_spin_box, 4);
    QCOMPARE(r.current_macross, s.current_macross);
    QCOMPARE(r.preferences.meadian_filter, true);
    QCOMPARE(r.preferences.thread_angle_compensation_value, 29.5);
    QCOMPARE(r.preferences.profile_filter_mode, 2);
    QCOMPARE(r.preferences.graph_color, QStringLiteral("#112233"));
    QCOMPARE(r.preferences.save_trace_folder, s.preferences.save_trace_folder);
    QCOMPARE(r.preferences.enabled_params, s.preferences.enabled_params);
    QCOMPARE(r.preferences.disabled_params, s.preferences.disabled_params);
    // 56 names minus the 3 enabled leaves 53.
    QCOMPARE(r.preferences.disabled_params_count, 53);
    QCOMPARE(r.controllers, s.controllers);
    QCOMPARE(r.current_controller_name, s.current_controller_name);
    QCOMPARE(r.consoles.size(), 2);
    QCOMPARE(r.consoles.at(0), k1);
    QCOMPARE(r.consoles.at(1), k2);
    QCOMPARE(r.current_console, k1);
}

void TestSettings::handWrittenFileLoadsKeysAndDefaultsTheRest()
{
    // Only four sections are present; every key not written must take its default, as the later
    // checks show.
    QVERIFY(TestEnvironment::writeFile(TestEnvironment::settingsPath(),
                                       "[calibration]\n"
                                       "needle_bias=1.5\n"
                                       "[device]\n"
                                       "device_type=0\n"
                                       "[servise]\n"
                                       "is_disabled_radius_elimination=false\n"
                                       "[controllers]\n"
                                       "count=1\n"
                                       "c_0=Operator\n"));
    Settings s;
    QCOMPARE(s.needle_bias, 1.5);
    QCOMPARE(s.device_type, 0);
    QCOMPARE(s.is_disabled_radius_elimination, false);
    // count=1 with c_0 gives a one-entry controller list.
    QCOMPARE(s.controllers, QStringList{"Operator"});
    QCOMPARE(s.tool_head_radius_down, 20.0);
    QCOMPARE(s.is_disabled_gauss_filter, true);
    QCOMPARE(s.factory_name, Cyr("Завод"));
    QCOMPARE(s.preferences.histogramm_density_value, 10);
    QCOMPARE(s.preferences.disabled_params_count, 56);
}

void TestSettings::conversionsOfStoredText()
{
    QVERIFY(TestEnvironment::writeFile(TestEnvironment::settingsPath(),
                                       "[device]\n"
                                       "trace_length=abc\n"
                                       "alternative_managment=FALSE\n"
                                       "[calibration]\n"
                                       "upload_device_settings=yes\n"
                                       "tool_head_radius_up=x\n"
                                       "[view]\n"
                                       "angles_in_deg=0\n"));
    Settings s;
    // Unparseable numbers become 0, and QVariant::toBool treats any text other than empty, 0 or
    // false in any case as true, so yes reads as true.
    QCOMPARE(s.trace_length, 0);
    QCOMPARE(s.alternative_managment, false);
    QCOMPARE(s.upload_device_settings, true);
    QCOMPARE(s.tool_head_radius_up, 0.0);
    QCOMPARE(s.angles_in_deg, false);
}

void TestSettings::corruptCountsAndIndicesFallBack_data()
{
    QTest::addColumn<QByteArray>("ini");
    // Each row corrupts one value: counts far above the stored entries or below zero, or indices
    // out of range, must fall back to defaults.
    QTest::newRow("huge enabled count") << QByteArray("[preferenses]\nenabled_params_count=2000000000\n");
    QTest::newRow("negative disabled count") << QByteArray("[preferenses]\ndisabled_params_count=-5\n");
    QTest::newRow("huge console count") << QByteArray("[consoles]\ncount=999999999\n");
    QTest::newRow("huge controller count") << QByteArray("[controllers]\ncount=2147483647\n");
    QTest::newRow("filter index 7") << QByteArray("[device]\nspinbox_filter_length_index=7\n");
    QTest::newRow("speed index -1") << QByteArray("[movement]\ncurrent_speed=-1\n");
    QTest::newRow("sampling index 5") << QByteArray("[performance]\nsampling_index_spin_box=5\n");
}

void TestSettings::corruptCountsAndIndicesFallBack()
{
    QFETCH(QByteArray, ini);
    QVERIFY(TestEnvironment::writeFile(TestEnvironment::settingsPath(),
                                       ini + "[calibration]\nneedle_bias=4\n"));
    Settings s;
    QCOMPARE(s.needle_bias, 4.0); // the rest of the file is kept
    // Expected defaults: Ra enabled, all 56 disabled, no consoles or controllers, filter index 1,
    // speed index 0 and sampling index 2.
    QCOMPARE(s.preferences.enabled_params, (QMap<int, QString>{{0, "Ra"}}));
    QCOMPARE(s.preferences.disabled_params.size(), 56);
    QVERIFY(s.consoles.isEmpty());
    QVERIFY(s.controllers.isEmpty());
    QCOMPARE(s.spinbox_filter_length_index, 1);
    QCOMPARE(s.current_speed, 0);
    QCOMPARE(s.sampling_index_spin_box, 2);
}

void TestSettings::unparseableFileStartsOnDefaultsAndIsKept()
{
    // A stray key before any section and a broken section header.
    const QByteArray garbage("\xff\xfe\x00garbage\n[device\ndevice_type=0\n[[[\n=\n", 31);
    QVERIFY(TestEnvironment::writeFile(TestEnvironment::settingsPath(), garbage));
    {
        Settings s;
        // If Qt happens to parse this file, the failure path cannot be reached, so the test is
        // skipped instead of failing.
        if (!s.loadFailed)
            QSKIP("Qt's INI reader accepted this file");
        QCOMPARE(s.device_type, 2);
    }
    // Checked after the Settings is destroyed: since loading failed, nothing may rewrite or remove
    // the file.
    QCOMPARE(TestEnvironment::readFile(TestEnvironment::settingsPath()), garbage);
}

void TestSettings::parameterListsAreCompleted()
{
    // Three names enabled and an empty hidden list: the other 53 are appended in id order.
    QVERIFY(TestEnvironment::writeFile(TestEnvironment::settingsPath(),
                                       "[preferenses]\n"
                                       "enabled_params_count=3\n"
                                       "enabled_0=Rz\nenabled_1=Rq\nenabled_2=Ra\n"
                                       "disabled_params_count=0\n"));
    {
        Settings s;
        QCOMPARE(s.preferences.enabled_params_count, 3);
        // 3 enabled out of 56 leaves 53, keyed 0 to 52. Key 0 is Rmax, the lowest id not enabled,
        // and key 52 is id 55.
        QCOMPARE(s.preferences.disabled_params_count, 53);
        QCOMPARE(s.preferences.disabled_params.firstKey(), 0);
        QCOMPARE(s.preferences.disabled_params.lastKey(), 52);
        QCOMPARE(s.preferences.disabled_params.value(0), QStringLiteral("Rmax"));
        QCOMPARE(s.preferences.disabled_params.value(52), Cyr("PΔa"));
    }
    // Hidden list with ten keys and no "Wa" anywhere: the missing ones follow from key 10.
    QByteArray ini("[preferenses]\nenabled_params_count=1\nenabled_0=Ra\ndisabled_params_count=10\n");
    for (int i = 0; i < 10; ++i)
        ini += QStringLiteral("disabled_%1=%2\n").arg(i).arg(parameterNames.value(i + 1)).toUtf8();
    QVERIFY(TestEnvironment::writeFile(TestEnvironment::settingsPath(), ini));
    Settings s;
    // Ids 11 to 55 are missing, 45 names appended from key 10, for 55 in total. Key 10 is id 11,
    // Rku, and Wa at id 30 lands at 10 + (30 - 11) = 29.
    QCOMPARE(s.preferences.disabled_params_count, 55);
    QCOMPARE(s.preferences.disabled_params.value(10), QStringLiteral("Rku"));
    QCOMPARE(s.preferences.disabled_params.key(QStringLiteral("Wa")), 10 + 30 - 11);
    QCOMPARE(s.preferences.disabled_params.lastKey(), 54);
}

void TestSettings::currentConsoleTakesValuesOfItsEntry()
{
    // Each console is p_N for its name with p_N\field subkeys; fields not written take Console
    // defaults.
    const QByteArray consoles("[consoles]\ncount=2\n"
                              "p_0=K1\np_0\\tool_head_radius_down=1\np_0\\roughness_ratio=2\n"
                              "p_1=K2\np_1\\tool_head_radius_down=3\np_1\\needle_bias=4\n");
    // current_console is stored by name; the loader takes the values of the entry with that name.
    QVERIFY(TestEnvironment::writeFile(TestEnvironment::settingsPath(), consoles + "current_console=K2\n"));
    {
        Settings s;
        QCOMPARE(s.consoles.size(), 2);
        QCOMPARE(s.current_console.name, QStringLiteral("K2"));
        QCOMPARE(s.current_console.tool_head_radius_down, 3.0);
        QCOMPARE(s.current_console.needle_bias, 4.0);
        // K2 has no roughness_ratio, so it keeps the default 6.2 and does not borrow K1's 2.
        QCOMPARE(s.current_console.roughness_ratio, 6.2);
        QCOMPARE(s.consoles.at(0).roughness_ratio, 2.0);
    }
    // QSettings caches files by size and modification time: a file of another size is reread.
    QVERIFY(TestEnvironment::writeFile(TestEnvironment::settingsPath(), consoles + "current_console=K3\n\n"));
    Settings s;
    Console expected;
    expected.name = QStringLiteral("K3");
    // A name with no matching entry gives a default Console carrying only that name.
    QCOMPARE(s.current_console, expected);
}

void TestSettings::shrunkListsLeaveOldKeys()
{
    Settings s;
    for (int i = 0; i < 3; ++i) {
        Console c;
        c.name = QStringLiteral("C%1").arg(i);
        s.consoles.append(c);
    }
    s.save();
    // Shrinking from three consoles to one and saving again rewrites count but leaves keys such as
    // p_2 in the file.
    s.consoles.removeLast();
    s.consoles.removeLast();
    s.save();
    QSettings file(Settings::filePath(), QSettings::IniFormat);
    QCOMPARE(file.value("consoles/count").toInt(), 1);
    QCOMPARE(file.value("consoles/p_2").toString(), QStringLiteral("C2"));
    // The loader reads only count entries, so the stale keys are ignored.
    Settings r;
    QCOMPARE(r.consoles.size(), 1);
    QCOMPARE(r.consoles.at(0).name, QStringLiteral("C0"));
}

void TestSettings::applyCurrentConsoleCopiesOnlyProbeValues()
{
    Settings s;
    s.rack_prpendicular = 0.5;
    s.x_axis_compression_ratio = 1.1;
    // After the name, the aggregate order, as the checks below show, is tool_head_radius_down,
    // tool_head_radius_up, double_sided_probe_high, needle_bias, roughness_ratio,
    // displacement_coefficient.
    s.current_console = Console{QStringLiteral("K"), 1, 2, 3, 4, 5, 6};
    s.applyCurrentConsole();
    QCOMPARE(s.tool_head_radius_down, 1.0);
    QCOMPARE(s.tool_head_radius_up, 2.0);
    QCOMPARE(s.double_sided_probe_high, 3.0);
    QCOMPARE(s.needle_bias, 4.0);
    QCOMPARE(s.roughness_ratio, 5.0);
    QCOMPARE(s.displacement_coefficient, 6.0);
    // Fields a console does not carry, such as rack_prpendicular, x_axis_compression_ratio and
    // reference_ball_radius, are left unchanged.
    QCOMPARE(s.rack_prpendicular, 0.5);
    QCOMPARE(s.x_axis_compression_ratio, 1.1);
    QCOMPARE(s.reference_ball_radius, 15.875);
}

void TestSettings::unsavedChangeIsLost()
{
    Settings s;
    s.save();
    s.sensor_number = 42;
    // A new Settings reads the file, not another object's memory, so the change made after save()
    // is absent.
    Settings r;
    QCOMPARE(r.sensor_number, 1);
    // instance() returns the same object on every call.
    QVERIFY(&Settings::instance() == &Settings::instance());
}

ARDENTIX_TEST_MAIN(TestSettings)
#include "tst_settings.moc"
