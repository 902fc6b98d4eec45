#pragma once

#include "MacroEditorCommand.h"

#include <QList>
#include <QString>
#include <QStringList>

// One command of a macro file: the instrument's command code and the amount in millimetres.
using MacroStep = MacroEditorCommand;

// Macro files: one "<name>.txt" per macro in the folder "Macross" beside settings.ini,
// one "code<TAB>value" line per step. These functions are the only readers and writers.

// The folder, without a trailing separator; not created here.
QString macrosFolderPath();

// A name holding a path separator would reach outside the folder; such names are refused.
bool isValidMacroName(const QString &name);

// Macro names, ordered by file name ignoring case; creates the folder when it is missing.
// A file ending in ".txt" is listed without that suffix, any other file whole.
QStringList listMacros();

// Replaces the macro's file as a whole: a failed write keeps the earlier content.
// False when the name is refused or the file could not be written.
bool saveMacro(const QString &name, const QList<MacroStep> &steps);

// Room for a step for every value the editor offers; a larger file is no macro.
constexpr qint64 maxMacroFileBytes = 16 * 1024 * 1024;
// The most steps of a macro the editor lays out as items and the instrument panel runs.
constexpr int maxMacroSteps = 1000;

// The macro's steps; empty when the name is refused or there is no readable file.
// Blank lines are skipped; a field that is not a number (or not a finite one) reads as 0.
// A file that is no macro (over maxMacroFileBytes, binary bytes in what was read, more
// than maxSteps steps when maxSteps is not negative) is not read: the list is empty and
// problem, when given, says why in the operator's words. Without problem the refusal goes
// to MacroNotices. The file is read in pieces, and no further than the step past maxSteps.
QList<MacroStep> loadMacro(const QString &name, QString *problem, int maxSteps);
QList<MacroStep> loadMacro(const QString &name, QString *problem);
QList<MacroStep> loadMacro(const QString &name);
