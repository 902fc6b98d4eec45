#pragma once

#include "Types.h"

#include <memory>

class QIODevice;

// Makes the non-linearity table from a contour trace of a flat reference surface: reads
// its points (x, console height, probe reading), low-passes them at 2000 µm and writes
// "non_linearity/non_linearity.txt". Used once: readTrace, smooth, save.
class NonLinearityTableBuilder
{
public:
    NonLinearityTableBuilder();
    ~NonLinearityTableBuilder();
    NonLinearityTableBuilder(const NonLinearityTableBuilder &) = delete;
    NonLinearityTableBuilder &operator=(const NonLinearityTableBuilder &) = delete;

    // Reads the open device to its end and closes it; false when there is no readable
    // device. Lines other than three tab-separated numbers are skipped.
    bool readTrace(QIODevice *device);
    // Fills the smoothed table; false when it has fewer than two points.
    bool smooth();
    // Writes the smoothed table. A table of fewer than two points is not written and the
    // existing file stays; false then, and when the file cannot be written.
    bool save();

    std::unique_ptr<TData> sourceTable;
    std::unique_ptr<TData> smoothedTable;
};
