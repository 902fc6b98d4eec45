#pragma once

// Parameters of the contour instrument that the windows choose.
struct DeviceParameters
{
    // "device/measurement_mode"; mode 2 makes the contour instrument a CONTOURPROF.
    enum E_MEASUREMENT_MODE {
        CONTOUR_MODE = 0,          // "Dizuredider"
        ROUGHNESS_MODE = 1,        // "Шероховатость"
        ROUGHNESS_SENSOR_MODE = 2, // "Измерение датчиком шероховатости"
        ADDITIONAL_AXIS_MODE = 3,  // "Дополнительная ось"
    };
};
