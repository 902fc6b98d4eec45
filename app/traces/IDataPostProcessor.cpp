/*
 * Base of the chain steps: keeps the name, and the default process() changes nothing.
 */
#include "IDataPostProcessor.h"

IDataPostProcessor::IDataPostProcessor(const QString &name)
    : name(name)
{
}

IDataPostProcessor::~IDataPostProcessor() = default;

void IDataPostProcessor::process(TData &)
{
}
