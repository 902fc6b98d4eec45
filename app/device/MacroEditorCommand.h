#pragma once

// One step of a macro as the macro editor and its files hold it: the type codes of
// MacroCommand (the editor offers 1 to 4) and the value as entered, in millimetres.
struct MacroEditorCommand
{
    int type = 0;
    double value = 0;
};
