#pragma once

#include "Types.h"

#include <QString>

// One step of a trace's post-processor chain: transforms the working table in place.
// Every implementation first checks Algos::isValidProfile and leaves an unusable table
// as it is. Parameters are fixed by the constructor; process() keeps no state.
class IDataPostProcessor
{
public:
    explicit IDataPostProcessor(const QString &name);
    IDataPostProcessor(const IDataPostProcessor &) = delete;
    IDataPostProcessor &operator=(const IDataPostProcessor &) = delete;

    // Does nothing unless a processor overrides it.
    virtual void process(TData &data);
    virtual ~IDataPostProcessor();
    // A new processor of the same class, built by its constructor with the same
    // arguments; owned by the caller.
    virtual IDataPostProcessor *clone() const = 0;

    // Printable name, set once by the subclass.
    const QString name;
};
