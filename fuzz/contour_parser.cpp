// Input: byte 0 picks the instrument type, byte 1 the size of each arrival, the rest is
// the stream. Every arrival must be parsed as far as it goes.
#include "ContourParser.h"
#include "FuzzEnvironment.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    ContourParser parser(data[0] % 5);
    int records = 0;
    QObject::connect(&parser, &ContourParser::dataReceived, [&](const ContourData &) { ++records; });
    FuzzEnvironment::feedInPieces(data + 2, size - 2, 1 + data[1], [&](const QByteArray &bytes) {
        parser.feed(bytes);
        // Whatever stays is less than the current state waits for.
        FuzzEnvironment::require(parser.bufferedBytes().size() < 121);
        const QByteArray left = parser.bufferedBytes();
        parser.feed(QByteArray());
        FuzzEnvironment::require(parser.bufferedBytes() == left);
    });
    // A record needs at least a whole packet.
    FuzzEnvironment::require(records <= static_cast<int>(size / 14));
    return 0;
}
