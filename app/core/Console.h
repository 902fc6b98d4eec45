/*
 * A value type: a console's name and six probe values, with defaults equal to the calibration
 * defaults that Settings reads.
 */
#pragma once

#include <QString>

// One probe arm ("консоль") with its probe values.
struct Console
{
    QString name = QStringLiteral("No console");
    double tool_head_radius_down = 20;
    double tool_head_radius_up = 20;
    double double_sided_probe_high = 22;
    double needle_bias = 0;
    double roughness_ratio = 6.2;
    double displacement_coefficient = 0;

    bool operator==(const Console &other) const
    {
        // Every field is compared, doubles exactly, so any changed value makes two consoles
        // differ.
        return name == other.name && tool_head_radius_down == other.tool_head_radius_down
            && tool_head_radius_up == other.tool_head_radius_up
            && double_sided_probe_high == other.double_sided_probe_high
            && needle_bias == other.needle_bias && roughness_ratio == other.roughness_ratio
            && displacement_coefficient == other.displacement_coefficient;
    }
    bool operator!=(const Console &other) const { return !(*this == other); }
};
