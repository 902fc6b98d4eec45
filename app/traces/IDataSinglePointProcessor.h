#pragma once

#include <QVector>

// Converts each raw point of a trace as it arrives (one value per table column, column 0
// first), before the point is added to the converted and working tables.
class IDataSinglePointProcessor
{
public:
    IDataSinglePointProcessor() = default;
    IDataSinglePointProcessor(const IDataSinglePointProcessor &) = delete;
    IDataSinglePointProcessor &operator=(const IDataSinglePointProcessor &) = delete;

    virtual void process(QVector<double> &point) = 0;
    virtual ~IDataSinglePointProcessor();
    // A new converter of the same class; owned by the caller.
    virtual IDataSinglePointProcessor *clone() const = 0;
};
