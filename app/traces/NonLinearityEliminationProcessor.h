#pragma once

#include "IDataPostProcessor.h"

#include <memory>

class QIODevice;

// Subtracts the non-linearity table (a height correction by x, read from
// "non_linearity/non_linearity.txt" under the working directory) from the heights.
// The table is read once, when the processor is made; a clone reads the file anew.
// The correction runs only while "preferenses/non_linearity" is on and the file is there.
class NonLinearityEliminationProcessor : public IDataPostProcessor
{
public:
    NonLinearityEliminationProcessor();
    ~NonLinearityEliminationProcessor() override;

    void process(TData &data) override;
    IDataPostProcessor *clone() const override;

    static const QString folderPath;
    static const QString tableFilePath;

    // The lines of exactly `columns` TAB-separated numbers of a UTF-8 text, as columns;
    // other lines are skipped. The table file and the builder's reference trace are
    // both of this form.
    static TData readRows(QIODevice *device, int columns);

    // Column 0 x, column 1 the correction (µm); empty columns without a file.
    std::unique_ptr<TData> table;

private:
    void load();
};
