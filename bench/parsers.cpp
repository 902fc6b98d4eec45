// Parsing throughput on long instrument streams, fed in arrivals of the size a serial read
// delivers. "x_line_rate" is the throughput as a multiple of the serial line's 46,080 bytes
// per second (460800 baud, ten bits a byte); the parsers run on the GUI thread, so they
// must stay far above it. The baseline only buffers the same arrivals.
#include "BenchSupport.h"
#include "ContourParser.h"
#include "InstrumentMessages.h"
#include "ProfileParser.h"
#include "Types.h"

#include <benchmark/benchmark.h>

using namespace InstrumentMessages;

namespace {

constexpr double lineRate = 46080.0;
constexpr int arrival = 512;

// About 1 MB of contour packets, a fourth value on every other one, the status changing
// now and then as it does during a trace.
const QByteArray &contourStream()
{
    static const QByteArray stream = [] {
        QByteArray bytes;
        for (int i = 0; bytes.size() < (1 << 20); ++i) {
            ContourSample s;
            s.word1 = 150000 + (i % 1000);
            s.word2 = 400000 + (i * 7) % 5000;
            s.word3 = i % 2000000;
            s.hasWord4 = i % 2 == 0;
            s.word4 = 5000;
            s.status = (i / 5000) % 2;
            bytes += dataPacket(s);
        }
        return bytes;
    }();
    return stream;
}

// One long profilometer trace between height reports: 2000 preliminary points and a
// block of 200000 samples.
const QByteArray &profileStream()
{
    static const QByteArray stream = [] {
        QVector<quint16> preliminary;
        for (int i = 0; i < 2000; ++i)
            preliminary << quint16(0x2000 + i);
        QVector<quint16> samples;
        for (int i = 0; i < 200000; ++i)
            samples << quint16(i * 13);
        QByteArray bytes = profileTrace(1000, preliminary, 100000, samples);
        for (int i = 0; i < 1000; ++i)
            bytes += heightReport(quint16(i));
        return bytes;
    }();
    return stream;
}

void feedInArrivals(DeviceParser &parser, const QByteArray &stream)
{
    for (int i = 0; i < stream.size(); i += arrival)
        parser.feed(QByteArray::fromRawData(stream.constData() + i, std::min(arrival, stream.size() - i)));
}

void report(benchmark::State &state, qint64 bytesPerIteration)
{
    const double bytes = double(bytesPerIteration) * double(state.iterations());
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
    state.counters["x_line_rate"] = benchmark::Counter(bytes / lineRate, benchmark::Counter::kIsRate);
}

void BM_BufferOnlyBaseline(benchmark::State &state)
{
    const QByteArray &stream = contourStream();
    QByteArray buffer;
    for (auto _ : state) {
        for (int i = 0; i < stream.size(); i += arrival) {
            buffer.append(stream.constData() + i, std::min(arrival, stream.size() - i));
            buffer.clear();
        }
        benchmark::DoNotOptimize(buffer);
    }
    report(state, stream.size());
}
BENCHMARK(BM_BufferOnlyBaseline)->Unit(benchmark::kMillisecond);

void BM_ContourParser(benchmark::State &state)
{
    const QByteArray &stream = contourStream();
    ContourParser parser(CONTOUR);
    // Past the handshake, as during a recording; listeners as cheap as the device's relay.
    parser.feed(QByteArray(205, 'x'));
    long long records = 0;
    int level = 0;
    QObject::connect(&parser, &ContourParser::dataReceived, [&](const ContourData &d) { records += d.x >= 0; });
    QObject::connect(&parser, &ContourParser::consoleLevelRead, [&](int l) { level = l; });
    for (auto _ : state)
        feedInArrivals(parser, stream);
    benchmark::DoNotOptimize(records);
    benchmark::DoNotOptimize(level);
    report(state, stream.size());
}
BENCHMARK(BM_ContourParser)->Unit(benchmark::kMillisecond);

void BM_ProfileParser(benchmark::State &state)
{
    const QByteArray &stream = profileStream();
    ProfileParser parser;
    long long points = 0;
    QObject::connect(&parser, &ProfileParser::mainProfilePointReceived,
                     [&](const QVector<ProfilePoint> &batch) { points += batch.size(); });
    QObject::connect(&parser, &ProfileParser::preliminaryProfilePointReceived,
                     [&](const ProfilePoint &) { ++points; });
    for (auto _ : state) {
        parser.setState(ProfileParser::TraceStart);
        feedInArrivals(parser, stream);
    }
    if (parser.state() != ProfileParser::Idle || points == 0)
        state.SkipWithError("the trace was not parsed to its end");
    benchmark::DoNotOptimize(points);
    report(state, stream.size());
}
BENCHMARK(BM_ProfileParser)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // The parsers' protocol traces would otherwise time the terminal.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    return BenchSupport::run(argc, argv);
}
