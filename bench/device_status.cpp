// The status line the instrument facade builds for every contour packet, against the same
// text put together the plain way (port name converted and every piece concatenated per
// packet). "x_line_rate" is lines per second as a multiple of the packets a second that
// 460800 baud carries (46,080 bytes a second, 14 bytes a packet).
#include "ContourData.h"
#include "DeviceStatusLine.h"

#include <QString>

#include <benchmark/benchmark.h>

#include <string>

namespace {

constexpr double packetsPerSecond = 46080.0 / 14;
const std::string portName = "/dev/ttyUSB0";

ContourData sample(int i)
{
    ContourData data;
    data.x = 150000 + i;
    data.consoleHeight = 400000 + (i * 7) % 5000;
    data.probeHeight = 123456 + i % 1000;
    data.hasY = i % 2 == 0;
    data.y = 5000;
    return data;
}

QString plainLine(const std::string &port, const ContourData &data)
{
    QString text = QStringLiteral("Устройство ") + QString::fromUtf8(port.c_str()) + QStringLiteral(" с показателями x: ")
                   + QString::number(data.x / 1000.0, 'g', 6) + QStringLiteral("мм, ");
    if (data.hasY)
        text = text + QStringLiteral("y: ") + QString::number(data.y / 1000.0, 'g', 6) + QStringLiteral(" мм, ");
    text = text + QStringLiteral("высота иглы: ")
           + QString::number(data.consoleHeight / 1000.0 + data.probeHeight / 1000000.0, 'g', 6)
           + QStringLiteral(" мм");
    return text;
}

void report(benchmark::State &state)
{
    state.SetItemsProcessed(state.iterations());
    state.counters["x_line_rate"] =
        benchmark::Counter(double(state.iterations()) / packetsPerSecond, benchmark::Counter::kIsRate);
}

void BM_PlainConcatenationBaseline(benchmark::State &state)
{
    int i = 0;
    for (auto _ : state) {
        QString line = plainLine(portName, sample(i++));
        benchmark::DoNotOptimize(line);
    }
    report(state);
}
BENCHMARK(BM_PlainConcatenationBaseline);

void BM_DeviceStatusLine(benchmark::State &state)
{
    DeviceStatusLine status;
    status.setPortName(QString::fromUtf8(portName.c_str()));
    if (status.contour(sample(0)) != plainLine(portName, sample(0)))
        state.SkipWithError("the two lines differ");
    int i = 0;
    for (auto _ : state) {
        QString line = status.contour(sample(i++));
        benchmark::DoNotOptimize(line);
    }
    report(state);
}
BENCHMARK(BM_DeviceStatusLine);

} // namespace

BENCHMARK_MAIN();
