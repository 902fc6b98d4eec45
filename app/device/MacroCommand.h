#pragma once

// One step of a macro as the runner executes it. Distances are signed offsets from the
// current position in micrometres; the lowering step's value is the probe height to
// reach, in nanometres.
struct MacroCommand
{
    enum Type {
        MoveX = 1,
        MoveConsole = 2,
        MoveTable = 3,
        RecordTrace = 4,
        LowerUntilTouches = 5,
    };

    int type = 0;
    int value = 0;
};
