#pragma once

#include "AbstractTrace.h"

// A trace of the contour instrument (types CONTOUR and CONTOURPROF): three columns,
// x, console height and probe reading as recorded, converted point by point to x and
// height. It keeps the probe values it was measured with; they feed its own
// post-processors and its trace file.
class ContourTrace : public AbstractTrace
{
public:
    explicit ContourTrace(int type);
    ContourTrace(const ContourTrace &other);

    AbstractTrace *clone() const override;
    void setConsole(const Console &console) override;
    QString specificHeader() const override;
    void addSpecificPostProcessors() override;

    // Takes over the eleven probe fields; tables and chain stay as they are.
    void copyProbeParameters(const ContourTrace &other);
    // The tip radius of the current pressing direction.
    double activeTipRadius() const;

    double tool_head_radius_down = 0;
    double tool_head_radius_up = 0;
    double double_sided_probe_high = 0;
    double rack_perpendicular = 0;
    double roughness_ratio = 0;
    double needle_bias = 0;
    double x_axis_compression_ratio = 1;
    double y_axis_compression_ratio = 1;
    double displacement_coefficient = 0;
    int measurement_mode = 0;
    int needle_pressing = DOWN;
};
