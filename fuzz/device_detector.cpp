// Input: byte 0 picks the stored measurement mode, byte 1 the size of each arrival, the
// rest is the reply.
#include "DeviceDetector.h"
#include "FuzzEnvironment.h"
#include "Settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    Settings::instance().measurement_mode = data[0] % 4;
    DeviceDetector detector;
    size_t decisions = 0;
    QObject::connect(&detector, &DeviceDetector::typeDetected, [&](E_ANALYSIS_TYPE type) {
        FuzzEnvironment::require(type == CONTOUR || type == CONTOURPROF || type == PROFILE || type == PROFILE_MINI);
        ++decisions;
    });
    QObject::connect(&detector, &DeviceDetector::notEnoughData, [&] { ++decisions; });
    FuzzEnvironment::feedInPieces(data + 2, size - 2, 1 + data[1], [&](const QByteArray &bytes) {
        detector.feed(bytes);
        // Every arrival that completes 20 bytes is decided and forgotten.
        FuzzEnvironment::require(!detector.hasEnoughData());
    });
    FuzzEnvironment::require(decisions <= (size - 2) / DeviceDetector::decisionSize);
    return 0;
}
