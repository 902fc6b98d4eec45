// The cost of the drawing fit against a plain loop over the same segments, and reading a
// DXF drawing against reading its lines.
#include "BenchSupport.h"
#include "DrawingGeometry.h"
#include "DxfReader.h"
#include "Plot.h"

#include <QApplication>
#include <QFile>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

constexpr int pointCount = 10000;
constexpr int segmentCount = 500;
constexpr int lineCount = 20000;

QString dxfPath;

// A zigzag profile and a polyline of 500 segments near it.
QVector<QPointF> profilePoints()
{
    QVector<QPointF> points;
    for (int i = 0; i < pointCount; ++i) {
        const double x = i * 0.001;
        points << QPointF(x, 0.2 * std::sin(x * 3) + 0.01 * std::sin(x * 40));
    }
    return points;
}

QVector<QPointF> segmentVertices()
{
    QVector<QPointF> vertices;
    for (int i = 0; i <= segmentCount; ++i) {
        const double x = i * 10.0 / segmentCount;
        vertices << QPointF(x, 0.2 * std::sin(x * 3) + 0.005);
    }
    return vertices;
}

void BM_TotalDistance(benchmark::State &state)
{
    const QVector<QPointF> points = profilePoints();
    const QVector<QPointF> vertices = segmentVertices();
    DrawingGeometry drawing;
    for (int i = 0; i < segmentCount; ++i)
        drawing.addLine(vertices[i], vertices[i + 1]);
    for (auto _ : state)
        benchmark::DoNotOptimize(drawing.totalDistance(points));
    state.SetItemsProcessed(state.iterations() * pointCount * segmentCount);
}
BENCHMARK(BM_TotalDistance)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same sum over plain arrays: start and end of each segment, projection clamped.
void BM_PlainArrays(benchmark::State &state)
{
    const QVector<QPointF> pts = profilePoints();
    const QVector<QPointF> vertices = segmentVertices();
    std::vector<double> px, py, ax, ay, bx, by;
    for (const QPointF &p : pts) {
        px.push_back(p.x());
        py.push_back(p.y());
    }
    for (int i = 0; i < segmentCount; ++i) {
        ax.push_back(vertices[i].x());
        ay.push_back(vertices[i].y());
        bx.push_back(vertices[i + 1].x());
        by.push_back(vertices[i + 1].y());
    }
    for (auto _ : state) {
        double sum = 0;
        for (size_t p = 0; p < px.size(); ++p) {
            double best = 1e300;
            for (size_t s = 0; s < ax.size(); ++s) {
                const double dx = bx[s] - ax[s];
                const double dy = by[s] - ay[s];
                const double qx = px[p] - ax[s];
                const double qy = py[p] - ay[s];
                const double t = std::clamp((qx * dx + qy * dy) / (dx * dx + dy * dy), 0.0, 1.0);
                const double ex = qx - t * dx;
                const double ey = qy - t * dy;
                best = std::min(best, ex * ex + ey * ey);
            }
            sum += best;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * pointCount * segmentCount);
}
BENCHMARK(BM_PlainArrays)->Unit(benchmark::kMillisecond)->UseRealTime();

void writeDrawing(const QString &path)
{
    QByteArray text = "0\nSECTION\n2\nENTITIES\n";
    for (int i = 0; i < lineCount; ++i) {
        text += "0\nLINE\n5\n" + QByteArray::number(i + 100, 16) + "\n330\n1F\n100\nAcDbEntity\n8\n0\n100\nAcDbLine\n10\n"
            + QByteArray::number(i * 0.5) + "\n20\n" + QByteArray::number(i % 7 * 0.25) + "\n30\n0.0\n11\n"
            + QByteArray::number(i * 0.5 + 0.5) + "\n21\n" + QByteArray::number(i % 5 * 0.125) + "\n31\n0.0\n";
    }
    text += "0\nENDSEC\n0\nEOF\n";
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(text);
}

void BM_LoadDrawing(benchmark::State &state)
{
    Plot plot;
    for (auto _ : state) {
        auto *reader = new DxfReader(&plot);
        if (!reader->load(dxfPath, 1000) || reader->items().size() != lineCount)
            state.SkipWithError("lines missing");
        state.PauseTiming();
        delete reader;
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * lineCount);
}
BENCHMARK(BM_LoadDrawing)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReadLines(benchmark::State &state)
{
    for (auto _ : state) {
        QFile file(dxfPath);
        file.open(QIODevice::ReadOnly);
        qint64 lines = 0;
        while (!file.atEnd()) {
            const QByteArray line = file.readLine();
            lines += !line.isEmpty();
        }
        benchmark::DoNotOptimize(lines);
    }
    state.SetItemsProcessed(state.iterations() * lineCount);
}
BENCHMARK(BM_ReadLines)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    BenchSupport::ScratchHome home;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    dxfPath = home.filePath(QStringLiteral("lines.dxf"));
    writeDrawing(dxfPath);
    BenchSupport::TimesReporter reporter;
    const int result = BenchSupport::run(argc, argv, &reporter);
    const double total = reporter.time("BM_TotalDistance/real_time");
    const double plain = reporter.time("BM_PlainArrays/real_time");
    const double load = reporter.time("BM_LoadDrawing/real_time");
    const double lines = reporter.time("BM_ReadLines/real_time");
    if (total > 0 && plain > 0)
        std::printf("totalDistance / plain arrays: %.2f\n", total / plain);
    if (load > 0 && lines > 0)
        std::printf("load / readLine: %.2f\n", load / lines);
    return result;
}
