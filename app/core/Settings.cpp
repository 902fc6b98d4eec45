/*
 * Loads and saves the program's settings as an INI file in the user's writable data folder, and
 * holds the parameter names and default colors. The constructor sets a few defaults and calls
 * load(). load() reads every key with a default of its own and checks list counts and table
 * indexes before using them. It rebuilds the parameter lists so that every known name appears,
 * then restores the console list and the current console. save() writes the same keys back and
 * syncs, and applyCurrentConsole() copies the current console's probe values onto the calibration
 * fields, which load() leaves to the calibration keys.
 */
#include "Settings.h"

#include "Constants.h"
#include "Logger.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QSettings>
#include <QStandardPaths>

// Parameter names keyed by index 0 to 55, 56 entries. They are the defaults of the disabled_i
// keys, the default disabled count, and the full set that load() completes the two lists from.
const QMap<int, QString> parameterNames{
    {0, QStringLiteral("Ra")},       {1, QStringLiteral("Rmax")},     {2, QStringLiteral("Rp")},
    {3, QStringLiteral("Rv")},       {4, QStringLiteral("Rz")},       {5, QStringLiteral("R3z")},
    {6, QStringLiteral("Rz10")},     {7, QStringLiteral("Rc")},       {8, QStringLiteral("Rt")},
    {9, QStringLiteral("Rq")},       {10, QStringLiteral("Rsk")},     {11, QStringLiteral("Rku")},
    {12, QStringLiteral("RSm")},     {13, QStringLiteral("Rm")},      {14, QStringLiteral("RΔq(Δq)")},
    {15, QStringLiteral("RΔa(Δa)")}, {16, QStringLiteral("S")},       {17, QStringLiteral("D")},
    {18, QStringLiteral("Dp")},      {19, QStringLiteral("L0")},      {20, QStringLiteral("l0")},
    {21, QStringLiteral("λq")},      {22, QStringLiteral("λa")},      {23, QStringLiteral("ηp")},
    {24, QStringLiteral("tp")},      {25, QStringLiteral("Rk")},      {26, QStringLiteral("Rpk")},
    {27, QStringLiteral("Rvk")},     {28, QStringLiteral("Mr1(tp1)")}, {29, QStringLiteral("Mr2(tp2)")},
    {30, QStringLiteral("Wa")},      {31, QStringLiteral("Wmax")},    {32, QStringLiteral("Wp")},
    {33, QStringLiteral("Wv")},      {34, QStringLiteral("Wz")},      {35, QStringLiteral("Wc")},
    {36, QStringLiteral("Wt")},      {37, QStringLiteral("Wq")},      {38, QStringLiteral("Wsk")},
    {39, QStringLiteral("Wku")},     {40, QStringLiteral("WSm")},     {41, QStringLiteral("WΔq")},
    {42, QStringLiteral("WΔa")},     {43, QStringLiteral("Pa")},      {44, QStringLiteral("Pmax")},
    {45, QStringLiteral("Pp")},      {46, QStringLiteral("Pv")},      {47, QStringLiteral("Pz")},
    {48, QStringLiteral("Pc")},      {49, QStringLiteral("Pt")},      {50, QStringLiteral("Pq")},
    {51, QStringLiteral("Psk")},     {52, QStringLiteral("Pku")},     {53, QStringLiteral("PSm")},
    {54, QStringLiteral("PΔq")},     {55, QStringLiteral("PΔa")},
};
// Used both as the constructor's preferences and as load()'s fallbacks, so a missing key and a
// fresh object agree.
const QString defaultGraphColor = QStringLiteral("#0048ba");
const QString defaultSelectedGraphColor = QStringLiteral("#ff0000");
const QString defaultVisualObjectsColor = QStringLiteral("#9b870c");

namespace {

// settings.ini is a file users can edit: list counts beyond this are treated as
// corrupt rather than read key by key.
constexpr int maxListCount = 10000;

// Reads a list count and falls back to def with a warning when it is negative or above
// maxListCount; text that is not a number reads as 0. Example: controllers/count = 20000 logs a
// warning and gives 0 controllers.
int readCount(const QSettings &s, const QString &key, int def)
{
    const int count = s.value(key, def).toInt();
    if (count < 0 || count > maxListCount) {
        logger.log(WARNING, QStringLiteral("settings: %1 = %2 out of range, using %3")
                                .arg(key).arg(count).arg(def).toUtf8().toStdString());
        return def;
    }
    return count;
}

// Reads an index into a table of size entries, accepting 0 to size-1 only. Example:
// device/spinbox_filter_length_index = 5 against the five filterCutoffs is out of range, so the
// default 1 is used.
int readIndex(const QSettings &s, const QString &key, int def, int size)
{
    const int index = s.value(key, def).toInt();
    if (index < 0 || index >= size) {
        logger.log(WARNING, QStringLiteral("settings: %1 = %2 out of range, using %3")
                                .arg(key).arg(index).arg(def).toUtf8().toStdString());
        return def;
    }
    return index;
}

// Key suffixes of a console's six probe values, in the same order as consoleValue's pointers:
// index v names field v in both load() and save().
const char *const consoleSuffixes[] = {"/tool_head_radius_down", "/tool_head_radius_up",
                                       "/double_sided_probe_high", "/needle_bias",
                                       "/roughness_ratio", "/displacement_coefficient"};

// The six probe values of a console in key order.
double *consoleValue(Console &c, int i)
{
    // Builds the pointer table on each call and returns entry i, so i must lie in 0..5; load()
    // writes through the result.
    double *values[] = {&c.tool_head_radius_down, &c.tool_head_radius_up,
                        &c.double_sided_probe_high, &c.needle_bias,
                        &c.roughness_ratio, &c.displacement_coefficient};
    return values[i];
}

// Read-only access for save() and the defaults: it goes through the pointer version and only
// reads.
double consoleValue(const Console &c, int i)
{
    return *consoleValue(const_cast<Console &>(c), i);
}

} // namespace

// load() runs last, so every value it finds in the file replaces these; the strings set here are
// also load()'s own fallbacks.
Settings::Settings()
{
    default_trace_file_name = QStringLiteral("Деталь");
    factory_name = QStringLiteral("Завод");
    current_controller_name = QStringLiteral("No name");
    current_macross = QStringLiteral("Нет макроса");
    // Starts as the full name count, the same default that load() uses for this count.
    preferences.disabled_params_count = parameterNames.size();
    preferences.graph_color = defaultGraphColor;
    preferences.selected_graph_color = defaultSelectedGraphColor;
    preferences.visual_objects_color = defaultVisualObjectsColor;
    load();
}

QString Settings::filePath()
{
    // The folder is made on every call, so that QSettings can create the file in it on the first
    // save.
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
                         + QStringLiteral("/Ardentix");
    QDir().mkpath(folder);
    return folder + QStringLiteral("/settings.ini");
}

void Settings::load()
{
    const QString path = filePath();
    // QSettings parses the file when it is constructed, so status() already tells whether the file
    // could be read.
    QSettings probe(path, QSettings::IniFormat);
    // Only a file that fails to parse sets loadFailed; a missing file is no error here and simply
    // yields every default.
    if (probe.status() != QSettings::NoError) {
        // Start on defaults; the file stays as it is until the next explicit save.
        loadFailed = true;
        logger.log(WARNING, QStringLiteral("settings: cannot parse %1, using defaults")
                                .arg(path).toUtf8().toStdString());
    }
    // With loadFailed set, every read below goes to this QSettings with no file name, so each key
    // returns its default instead of anything half-parsed.
    QSettings empty(QString(), QSettings::IniFormat);
    const QSettings &s = loadFailed ? empty : probe;

    // Each helper reads one key with its default; a value of another type converts by QVariant's
    // rules, for instance a non-numeric text becomes 0.
    auto readDouble = [&s](const char *key, double def) { return s.value(QLatin1String(key), def).toDouble(); };
    auto readInt = [&s](const char *key, int def) { return s.value(QLatin1String(key), def).toInt(); };
    auto readBool = [&s](const char *key, bool def) { return s.value(QLatin1String(key), def).toBool(); };
    auto readText = [&s](const char *key, const QString &def) { return s.value(QLatin1String(key), def).toString(); };

    // These fall back to the same values as the Console defaults, so a fresh setup agrees with a
    // default console.
    tool_head_radius_down = readDouble("calibration/tool_head_radius_down", 20);
    tool_head_radius_up = readDouble("calibration/tool_head_radius_up", 20);
    double_sided_probe_high = readDouble("calibration/double_sided_probe_high", 22);
    needle_bias = readDouble("calibration/needle_bias", 0);
    rack_prpendicular = readDouble("calibration/rack_prpendicular", 0);
    reference_ball_radius = readDouble("calibration/reference_ball_radius", 15.875);
    roughness_reference_value = readDouble("calibration/roughness_reference_value", 1.2);
    roughness_ratio = readDouble("calibration/roughness_ratio", 6.2);
    calibration_Ra_value = readDouble("calibration/calibration_Ra_value", 1);
    x_axis_compression_ratio = readDouble("calibration/x_axis_compression_ratio", 1);
    y_axis_compression_ratio = readDouble("calibration/y_axis_compression_ratio", 1);
    displacement_coefficient = readDouble("calibration/displacement_coefficient", 0);
    upload_device_settings = readBool("calibration/upload_device_settings", false);
    non_linearity_data = readText("calibration/non_linearity_data", QString());

    alternative_managment = readBool("device/alternative_managment", false);
    power_pressing = readInt("device/power_pressing", 1);
    // Checked against filterCutoffs, so later lookups by this index stay inside the table.
    spinbox_filter_length_index = readIndex(s, QStringLiteral("device/spinbox_filter_length_index"), 1,
                                            filterCutoffs.size());
    trace_length = readInt("device/trace_length", 1);
    measurement_mode = readInt("device/measurement_mode", 0);
    device_type = readInt("device/device_type", 2);

    axis_unit = readInt("view/axis_unit", 0);
    angles_in_deg = readBool("view/angles_in_deg", false);

    Preferences &p = preferences;
    p.alternative_measurement = readBool("preferenses/alternative_measurement", false);
    p.meadian_filter = readBool("preferenses/meadian_filter", false);
    p.thread_angle_compensation = readBool("preferenses/thread_angle_compensation", false);
    p.base_filter = readBool("preferenses/base_filter", false);
    p.median_filter_value = s.value(QStringLiteral("preferenses/median_filter_value"), 3.0).toInt();
    p.thread_angle_compensation_value = readDouble("preferenses/thread_angle_compensation_value", 0);
    p.histogramm_density_value = readInt("preferenses/histogramm_density_value", 10);
    p.non_linearity = readBool("preferenses/non_linearity", false);
    p.save_trace_folder = readText("preferenses/save_trace_folder", QString());
    p.save_report_folder = readText("preferenses/save_report_folder", QString());

    // Both counts are bounded first. The maps are then filled with keys 0 to count-1; an enabled
    // entry missing from the file reads as Ra, and a disabled one as the parameter name of its
    // index.
    p.enabled_params_count = readCount(s, QStringLiteral("preferenses/enabled_params_count"), 1);
    p.disabled_params_count = readCount(s, QStringLiteral("preferenses/disabled_params_count"),
                                        parameterNames.size());
    p.enabled_params.clear();
    p.disabled_params.clear();
    for (int i = 0; i < p.enabled_params_count; ++i)
        p.enabled_params.insert(i, s.value(QStringLiteral("preferenses/enabled_%1").arg(i),
                                           QStringLiteral("Ra")).toString());
    for (int i = 0; i < p.disabled_params_count; ++i)
        p.disabled_params.insert(i, s.value(QStringLiteral("preferenses/disabled_%1").arg(i),
                                            parameterNames.value(i)).toString());
    // Every parameter stands in one of the lists: append the missing ones to the hidden list.
    QSet<QString> listed;
    // Collects the names from both lists, including any user text that is not a known parameter;
    // such entries are kept as they are.
    for (const QString &name : qAsConst(p.enabled_params))
        listed.insert(name);
    for (const QString &name : qAsConst(p.disabled_params))
        listed.insert(name);
    // Keys of disabled_params run from 0 to count-1, so lastKey()+1 appends after them without
    // overwriting. Example: enabled {Ra, Rz} with no disabled entries gives the other 54 names the
    // keys 0 to 53.
    int nextKey = p.disabled_params.isEmpty() ? 0 : p.disabled_params.lastKey() + 1;
    for (auto it = parameterNames.cbegin(); it != parameterNames.cend(); ++it) {
        if (!listed.contains(it.value()))
            p.disabled_params.insert(nextKey++, it.value());
    }
    // The counts are reset to the map sizes, so save() writes exactly the entries now held.
    p.enabled_params_count = p.enabled_params.size();
    p.disabled_params_count = p.disabled_params.size();

    p.standartisation_value = readInt("preferenses/standartisation_value", 0);
    p.is_ask_before_change_filter = readBool("preferenses/is_ask_before_change_filter", true);
    p.profile_filter_mode = readInt("preferenses/profile_filter_mode", 0);
    p.is_accept_filter = readBool("preferenses/is_accept_filter", true);
    p.inscribed_circle_radius_measurement = readDouble("preferenses/inscribed_circle_radius_measurement", 1);
    p.graph_color = readText("preferenses/graph_color", defaultGraphColor);
    p.selected_graph_color = readText("preferenses/selected_graph_color", defaultSelectedGraphColor);
    p.visual_objects_color = readText("preferenses/visual_objects_color", defaultVisualObjectsColor);

    factory_name = readText("servise/factory_name", QStringLiteral("Завод"));
    default_trace_file_name = readText("servise/default_trace_file_name", QStringLiteral("Деталь"));
    test_sensor_mode = readBool("servise/test_sensor_mode", false);
    scale_x_resolution = readInt("servise/scale_x_resolution", 2);
    scale_z_resolution = readInt("servise/scale_z_resolution", 2);
    scale_r_resolution = readInt("servise/scale_r_resolution", 2);
    is_developer_mode = readBool("servise/is_developer_mode", false);
    service_password = readText("servise/service_password", QStringLiteral("8274"));
    developer_mode_code = readText("servise/developer_mode_code", QStringLiteral("962"));
    is_disabled_gauss_filter = readBool("servise/is_disabled_gauss_filter", true);
    is_disabled_radius_elimination = readBool("servise/is_disabled_radius_elimination", true);
    sensor_number = readInt("servise/sensor_number", 1);
    downer_point_y = readDouble("servise/downer_point_y", 0);
    is_swirel_table_installed = readBool("servise/is_swirel_table_installed", false);

    mm_per_rotation = readDouble("movement/mm_per_rotation", 1);
    // Must index traceSpeeds; anything outside 0..3 falls back to 0.
    current_speed = readIndex(s, QStringLiteral("movement/current_speed"), 0, traceSpeeds.size());
    needle_pressing = readInt("movement/needle_pressing", 1);

    const int controllerCount = readCount(s, QStringLiteral("controllers/count"), 0);

    openGL = readBool("performance/openGL", false);
    antialias = readBool("performance/antialias", false);
    line_width_graphs_profile = readInt("performance/line_width_graphs_profile", 1);
    line_width_graphs_measurement = readInt("performance/line_width_graphs_measurement", 2);
    line_width_items = readInt("performance/line_width_items", 2);
    // Must index openGlSamples; anything outside 0..4 falls back to 2.
    sampling_index_spin_box = readIndex(s, QStringLiteral("performance/sampling_index_spin_box"), 2,
                                        openGlSamples.size());

    // The count was read above. Only controllers c_0 to c_(count-1) are read, each defaulting to
    // an empty name.
    controllers.clear();
    for (int i = 0; i < controllerCount; ++i)
        controllers.append(s.value(QStringLiteral("controllers/c_%1").arg(i), QString()).toString());

    const int consoleCount = readCount(s, QStringLiteral("consoles/count"), 0);
    // The current console starts from the Console defaults with only its name read; its values
    // come from the listed console of the same name.
    current_console = Console();
    current_console.name = readText("consoles/current_console", QStringLiteral("No console"));
    consoles.clear();
    const Console defaults;
    for (int i = 0; i < consoleCount; ++i) {
        Console c;
        const QString prefix = QStringLiteral("consoles/p_%1").arg(i);
        // A console entry stores its name under the bare prefix and its six values under the
        // prefix plus each suffix; each missing value takes the Console default.
        c.name = s.value(prefix, QString()).toString();
        for (int v = 0; v < 6; ++v) {
            *consoleValue(c, v) = s.value(prefix + QLatin1String(consoleSuffixes[v]),
                                          consoleValue(defaults, v)).toDouble();
        }
        consoles.append(c);
        // Each listed console with the current name copies its values in, so with duplicate names
        // the last one wins, and with no match the defaults stay. The calibration fields are left
        // alone: applyCurrentConsole() moves the values there.
        if (c.name == current_console.name) {
            for (int v = 0; v < 6; ++v)
                *consoleValue(current_console, v) = *consoleValue(c, v);
        }
    }

    current_controller_name = readText("controllers/current_controller_name", QStringLiteral("No name"));
    current_macross = readText("macross/current_macross", QStringLiteral("Нет макроса"));
}

// Writes every field that load() reads, under the same keys, to the same file.
void Settings::save()
{
    QSettings s(filePath(), QSettings::IniFormat);
    auto put = [&s](const char *key, const QVariant &value) { s.setValue(QLatin1String(key), value); };

    put("calibration/tool_head_radius_down", tool_head_radius_down);
    put("calibration/tool_head_radius_up", tool_head_radius_up);
    put("calibration/double_sided_probe_high", double_sided_probe_high);
    put("calibration/needle_bias", needle_bias);
    put("calibration/rack_prpendicular", rack_prpendicular);
    put("calibration/reference_ball_radius", reference_ball_radius);
    put("calibration/roughness_reference_value", roughness_reference_value);
    put("calibration/roughness_ratio", roughness_ratio);
    put("calibration/calibration_Ra_value", calibration_Ra_value);
    put("calibration/x_axis_compression_ratio", x_axis_compression_ratio);
    put("calibration/y_axis_compression_ratio", y_axis_compression_ratio);
    put("calibration/displacement_coefficient", displacement_coefficient);
    put("calibration/upload_device_settings", upload_device_settings);
    put("calibration/non_linearity_data", non_linearity_data);

    put("device/alternative_managment", alternative_managment);
    put("device/power_pressing", power_pressing);
    put("device/measurement_mode", measurement_mode);
    put("device/device_type", device_type);
    put("device/spinbox_filter_length_index", spinbox_filter_length_index);
    put("device/trace_length", trace_length);

    put("servise/factory_name", factory_name);
    put("servise/default_trace_file_name", default_trace_file_name);
    put("servise/test_sensor_mode", test_sensor_mode);
    put("servise/scale_x_resolution", scale_x_resolution);
    put("servise/scale_z_resolution", scale_z_resolution);
    put("servise/scale_r_resolution", scale_r_resolution);
    put("servise/is_developer_mode", is_developer_mode);
    put("servise/service_password", service_password);
    put("servise/developer_mode_code", developer_mode_code);
    put("servise/is_disabled_gauss_filter", is_disabled_gauss_filter);
    put("servise/is_disabled_radius_elimination", is_disabled_radius_elimination);
    put("servise/sensor_number", sensor_number);
    put("servise/downer_point_y", downer_point_y);
    put("servise/is_swirel_table_installed", is_swirel_table_installed);

    put("view/axis_unit", axis_unit);
    put("view/angles_in_deg", angles_in_deg);

    const Preferences &p = preferences;
    put("preferenses/alternative_measurement", p.alternative_measurement);
    put("preferenses/meadian_filter", p.meadian_filter);
    put("preferenses/thread_angle_compensation", p.thread_angle_compensation);
    put("preferenses/base_filter", p.base_filter);
    put("preferenses/median_filter_value", p.median_filter_value);
    put("preferenses/thread_angle_compensation_value", p.thread_angle_compensation_value);
    put("preferenses/histogramm_density_value", p.histogramm_density_value);
    put("preferenses/non_linearity", p.non_linearity);
    put("preferenses/save_trace_folder", p.save_trace_folder);
    put("preferenses/save_report_folder", p.save_report_folder);
    put("preferenses/enabled_params_count", p.enabled_params_count);
    put("preferenses/disabled_params_count", p.disabled_params_count);
    // Writes keys 0 to count-1, matching the contiguous keys that load() leaves in the maps.
    for (int i = 0; i < p.enabled_params_count; ++i)
        s.setValue(QStringLiteral("preferenses/enabled_%1").arg(i), p.enabled_params.value(i));
    for (int i = 0; i < p.disabled_params_count; ++i)
        s.setValue(QStringLiteral("preferenses/disabled_%1").arg(i), p.disabled_params.value(i));
    put("preferenses/standartisation_value", p.standartisation_value);
    put("preferenses/is_ask_before_change_filter", p.is_ask_before_change_filter);
    put("preferenses/profile_filter_mode", p.profile_filter_mode);
    put("preferenses/is_accept_filter", p.is_accept_filter);
    put("preferenses/inscribed_circle_radius_measurement", p.inscribed_circle_radius_measurement);
    put("preferenses/graph_color", p.graph_color);
    put("preferenses/selected_graph_color", p.selected_graph_color);
    put("preferenses/visual_objects_color", p.visual_objects_color);

    // The count is stored as text, and readCount's toInt parses it back. Entries past a smaller
    // count stay in the file, but load() reads only up to the count.
    put("controllers/count", QString::number(controllers.size()));
    put("controllers/current_controller_name", current_controller_name);
    for (int i = 0; i < controllers.size(); ++i)
        s.setValue(QStringLiteral("controllers/c_%1").arg(i), controllers.at(i));

    put("consoles/count", QString::number(consoles.size()));
    // Only the current console's name is stored; load() takes its values from the listed console
    // of that name.
    put("consoles/current_console", current_console.name);
    for (int i = 0; i < consoles.size(); ++i) {
        const Console &c = consoles.at(i);
        const QString prefix = QStringLiteral("consoles/p_%1").arg(i);
        s.setValue(prefix, c.name);
        for (int v = 0; v < 6; ++v)
            s.setValue(prefix + QLatin1String(consoleSuffixes[v]), consoleValue(c, v));
    }

    put("movement/needle_pressing", needle_pressing);
    put("movement/current_speed", current_speed);
    put("movement/mm_per_rotation", mm_per_rotation);

    put("performance/openGL", openGL);
    put("performance/antialias", antialias);
    put("performance/line_width_graphs_profile", line_width_graphs_profile);
    put("performance/line_width_graphs_measurement", line_width_graphs_measurement);
    put("performance/line_width_items", line_width_items);
    put("performance/sampling_index_spin_box", sampling_index_spin_box);

    put("macross/current_macross", current_macross);
    // sync() writes the file now; loadFailed is then cleared, since the file has been rewritten
    // from the current values.
    s.sync();
    loadFailed = false;
}

// Copies the current console's six probe values onto the calibration fields of the same names. The
// other calibration values, such as rack_prpendicular, stay as they are, and nothing here saves.
void Settings::applyCurrentConsole()
{
    tool_head_radius_down = current_console.tool_head_radius_down;
    tool_head_radius_up = current_console.tool_head_radius_up;
    double_sided_probe_high = current_console.double_sided_probe_high;
    needle_bias = current_console.needle_bias;
    roughness_ratio = current_console.roughness_ratio;
    displacement_coefficient = current_console.displacement_coefficient;
}
