#pragma once

#include "Console.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

// Names of the 56 surface-texture parameters by id (0-29 R, 30-42 W, 43-55 P).
extern const QMap<int, QString> parameterNames;
extern const QString defaultGraphColor;
extern const QString defaultSelectedGraphColor;
extern const QString defaultVisualObjectsColor;

// The program's one configuration record and the reader and writer of settings.ini.
// Fields are named after their keys and read and written directly by their users.
class Settings
{
public:
    struct Preferences
    {
        bool alternative_measurement = false;
        bool meadian_filter = false;
        bool thread_angle_compensation = false;
        bool base_filter = false;
        int median_filter_value = 3;
        double thread_angle_compensation_value = 0;
        int histogramm_density_value = 10;
        int enabled_params_count = 1;
        int disabled_params_count = 56;
        QMap<int, QString> enabled_params;
        QMap<int, QString> disabled_params;
        int standartisation_value = 0;
        bool is_ask_before_change_filter = true;
        int profile_filter_mode = 0;
        bool is_accept_filter = true;
        double inscribed_circle_radius_measurement = 1;
        QString graph_color;
        QString selected_graph_color;
        QString visual_objects_color;
        bool non_linearity = false;
        QString save_trace_folder;
        QString save_report_folder;
    };

    // Reads settings.ini (every absent key takes its default). Normally only
    // instance() constructs it; tests build their own to reload the file.
    Settings();

    static Settings &instance()
    {
        static Settings settings;
        return settings;
    }

    // Writes every field to settings.ini.
    void save();
    // Full path of settings.ini; creates its folder first.
    static QString filePath();
    // Copies the six probe values of current_console into the calibration fields.
    void applyCurrentConsole();

    bool alternative_managment = false;
    int power_pressing = 1;
    int spinbox_filter_length_index = 1;
    int trace_length = 1;
    int measurement_mode = 0;
    int device_type = 2;
    double tool_head_radius_down = 20;
    double tool_head_radius_up = 20;
    double double_sided_probe_high = 22;
    double needle_bias = 0;
    double rack_prpendicular = 0;
    double reference_ball_radius = 15.875;
    double roughness_reference_value = 1.2;
    double roughness_ratio = 6.2;
    double calibration_Ra_value = 1;
    double x_axis_compression_ratio = 1;
    double y_axis_compression_ratio = 1;
    double displacement_coefficient = 0;
    bool upload_device_settings = false;
    QString non_linearity_data;
    QString default_trace_file_name;
    QString factory_name;
    bool test_sensor_mode = false;
    int scale_x_resolution = 2;
    int scale_z_resolution = 2;
    int scale_r_resolution = 2;
    bool is_developer_mode = false;
    // The service lock's password and the code that switches developer mode on; kept
    // here so a site can change them without a new build.
    QString service_password = QStringLiteral("8274");
    QString developer_mode_code = QStringLiteral("962");
    bool is_disabled_gauss_filter = true;
    bool is_disabled_radius_elimination = true;
    int sensor_number = 1;
    double downer_point_y = 0;
    bool is_swirel_table_installed = false;
    int needle_pressing = 1;
    int current_speed = 0;
    double mm_per_rotation = 1;
    bool angles_in_deg = false;
    int axis_unit = 0;
    Preferences preferences;
    bool openGL = false;
    bool antialias = false;
    int line_width_graphs_profile = 1;
    int line_width_graphs_measurement = 2;
    int line_width_items = 2;
    int sampling_index_spin_box = 2;
    QStringList controllers;
    QList<Console> consoles;
    QString current_controller_name;
    QString current_macross;
    Console current_console;

    // Whether the last load found a file it could not parse (then all defaults
    // were used and nothing is written until the next explicit save).
    bool loadFailed = false;

private:
    void load();
};
