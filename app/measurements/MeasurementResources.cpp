/*
 * Registers the library's resources on the first call only; later calls do nothing.
 */
#include "MeasurementResources.h"

#include <QtGlobal>

void initMeasurementResources()
{
    static const bool done = [] {
        Q_INIT_RESOURCE(measurements);
        return true;
    }();
    Q_UNUSED(done)
}
