// Input: byte 0 picks the state the device set (values above 8 are states the parser
// does not know), byte 1 the size of each arrival, the rest is the stream.
#include "FuzzEnvironment.h"
#include "ProfileParser.h"

#include <cmath>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    ProfileParser parser;
    parser.setState(data[0] % 10);
    long long points = 0;
    QObject::connect(&parser, &ProfileParser::mainProfilePointReceived, [&](const QVector<ProfilePoint> &batch) {
        FuzzEnvironment::require(!batch.isEmpty() && batch.size() <= ProfileParser::pointsPerBatch);
        for (const ProfilePoint &p : batch)
            FuzzEnvironment::require(std::isfinite(p.x) && std::isfinite(p.y));
        points += batch.size();
    });
    QObject::connect(&parser, &ProfileParser::preliminaryProfilePointReceived, [](const ProfilePoint &p) {
        FuzzEnvironment::require(std::isfinite(p.x) && std::isfinite(p.y));
    });
    FuzzEnvironment::feedInPieces(data + 2, size - 2, 1 + data[1], [&](const QByteArray &bytes) {
        parser.feed(bytes);
        const QByteArray left = parser.bufferedBytes();
        parser.feed(QByteArray());
        FuzzEnvironment::require(parser.bufferedBytes() == left);
    });
    // Each block sample is two bytes of the stream.
    FuzzEnvironment::require(points <= static_cast<long long>(size / 2));
    return 0;
}
