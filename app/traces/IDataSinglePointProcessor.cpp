/*
 * Only the out-of-line virtual destructor of the per-point converter interface.
 */
#include "IDataSinglePointProcessor.h"

IDataSinglePointProcessor::~IDataSinglePointProcessor() = default;
