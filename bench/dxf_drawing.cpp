// The cost of the drawing fit against a plain loop over the same segments; reading a DXF
// drawing against reading its lines, drawings of 250 ellipses and of 250 rational splines
// (their pieces counted); and drawings of 10^3, 10^4 and 10^5 pieces (plain
// LINEs, and one block of 100 LINEs inserted many times) through the contour window's
// import action: loading until drawn, one drag step, accepting (the fit against a trace of
// 20 points) and deleting, against reading the same file without drawing. For the choice
// of one plot item per drawing, the same lines as one plot item each: creating them on
// their layer, replotting, moving all and replotting, removing them.
//
// Large drawings against long traces: a part's outline drawn as 10^3, 10^4 and 10^5
// pieces (half the outline, half hatching inside the part), left 0.3 mm and 2 degrees off
// its trace of 10^3 or 10^5 points. The fit as accepting runs it (the points taken back
// through the drawing's index, weighed on the thread pool) against the full scan that
// moved the drawing and weighed every point against every piece; the deviation graph of
// the whole trace from the fitted drawing (ErrorPlane's recalculate, after the drawing
// moved and again as the base line follows the mouse) against the scan; and accepting
// through the contour window, with the longest time its event loop was held up. Where
// the scan would take minutes it is timed on one cost call (fit) or on every k-th point
// (graph) and scaled up, which the report marks with ~.
#include "AdaptiveCurve.h"
#include "BenchSupport.h"
#include "ComparePlaneDXF.h"
#include "CompositeShape.h"
#include "ContourAnalysisWidget.h"
#include "ContourTrace.h"
#include "DrawingFit.h"
#include "DrawingGeometry.h"
#include "DrawingItem.h"
#include "DrawingShapes.h"
#include "DxfReader.h"
#include "ErrorPlane.h"
#include "MeasurementsManager.h"
#include "Plot.h"
#include "Settings.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <QtTest/QTest>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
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

QByteArray dxfLine(double x1, double y1, double x2, double y2)
{
    return "0\nLINE\n5\n1F\n330\n1F\n100\nAcDbEntity\n8\n0\n100\nAcDbLine\n10\n" + QByteArray::number(x1)
        + "\n20\n" + QByteArray::number(y1) + "\n30\n0.0\n11\n" + QByteArray::number(x2) + "\n21\n"
        + QByteArray::number(y2) + "\n31\n0.0\n";
}

void writeFile(const QString &path, const QByteArray &text)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(text);
}

void writeDrawing(const QString &path)
{
    QByteArray text = "0\nSECTION\n2\nENTITIES\n";
    for (int i = 0; i < lineCount; ++i)
        text += dxfLine(i * 0.5, i % 7 * 0.25, i * 0.5 + 0.5, i % 5 * 0.125);
    text += "0\nENDSEC\n0\nEOF\n";
    writeFile(path, text);
}

void BM_LoadDrawing(benchmark::State &state)
{
    Plot plot;
    for (auto _ : state) {
        auto *reader = new DxfReader(&plot);
        if (!reader->load(dxfPath, 1000) || reader->pieceCount() != lineCount)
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

constexpr int ellipseCount = 250;
QString ellipsesPath;

// Ellipses of half-axes 12 and 6 mm at several turns, as a CAD program writes them.
void writeEllipses(const QString &path)
{
    QByteArray text = "0\nSECTION\n2\nENTITIES\n";
    for (int i = 0; i < ellipseCount; ++i) {
        const double turn = i * 0.1;
        text += "0\nELLIPSE\n100\nAcDbEntity\n8\n0\n100\nAcDbEllipse\n10\n" + QByteArray::number(i * 30.0)
            + "\n20\n0\n30\n0\n11\n" + QByteArray::number(12 * std::cos(turn), 'g', 17) + "\n21\n"
            + QByteArray::number(12 * std::sin(turn), 'g', 17)
            + "\n31\n0\n210\n0\n220\n0\n230\n1\n40\n0.5\n41\n0\n42\n6.283185307179586\n";
    }
    text += "0\nENDSEC\n0\nEOF\n";
    writeFile(path, text);
}

// Loads a drawing of curves, its pieces counted.
void loadCurves(benchmark::State &state, const QString &path, int curves)
{
    int pieces = 0;
    for (auto _ : state) {
        DxfReader reader(nullptr);
        if (!reader.load(path, 1000))
            state.SkipWithError("not read");
        pieces = reader.pieceCount();
    }
    state.counters["pieces"] = pieces;
    state.SetItemsProcessed(state.iterations() * curves);
}

void BM_LoadEllipses(benchmark::State &state)
{
    loadCurves(state, ellipsesPath, ellipseCount);
}
BENCHMARK(BM_LoadEllipses)->Unit(benchmark::kMillisecond)->UseRealTime();

constexpr int splineCount = 250;
QString splinesPath;

// Rational cubic splines of five points, weights from 0.2 to 5, as CAD programs write
// conic and freeform edges.
void writeSplines(const QString &path)
{
    QByteArray text = "0\nSECTION\n2\nENTITIES\n";
    const double weights[] = {1, 5, 0.2, 2, 1};
    for (int i = 0; i < splineCount; ++i) {
        text += "0\nSPLINE\n100\nAcDbEntity\n8\n0\n100\nAcDbSpline\n70\n4\n71\n3\n72\n9\n73\n5\n74\n0\n";
        for (const char *knot : {"0", "0", "0", "0", "1", "2", "2", "2", "2"})
            text += QByteArray("40\n") + knot + "\n";
        for (double w : weights)
            text += "41\n" + QByteArray::number(w) + "\n";
        for (int k = 0; k < 5; ++k) {
            const double x = i * 30.0 + k * 5;
            const double y = (k % 2 ? 8.0 : -3.0) + std::sin(i * 0.7 + k);
            text += "10\n" + QByteArray::number(x, 'g', 17) + "\n20\n" + QByteArray::number(y, 'g', 17) + "\n30\n0\n";
        }
    }
    text += "0\nENDSEC\n0\nEOF\n";
    writeFile(path, text);
}

void BM_LoadSplines(benchmark::State &state)
{
    loadCurves(state, splinesPath, splineCount);
}
BENCHMARK(BM_LoadSplines)->Unit(benchmark::kMillisecond)->UseRealTime();

// Drawings in the window: kind 0 plain LINEs, kind 1 one block inserted many times. Every
// line is a short stroke inside the 10 x 1 mm of the trace, so every one is painted.
constexpr int blockLines = 100;
const int sizes[] = {1000, 10000, 100000};
std::map<std::pair<int, int>, QString> windowDrawings;

QByteArray stroke(int i, double x0, double y0)
{
    return dxfLine(x0 + i * 0.01, y0, x0 + i * 0.01 + 0.008, y0 + 0.02);
}

QByteArray linesDrawing(int n)
{
    const int rows = (n + 999) / 1000;
    QByteArray text = "0\nSECTION\n2\nENTITIES\n";
    for (int i = 0; i < n; ++i)
        text += stroke(i % 1000, 0, (i / 1000) * 0.95 / rows);
    return text + "0\nENDSEC\n0\nEOF\n";
}

// The block's own lines count against the limit too: one insert fewer keeps 10^5 within.
int blockInserts(int n)
{
    return n / blockLines - 1;
}

int pieceCount(int kind, int n)
{
    return kind == 0 ? n : blockInserts(n) * blockLines;
}

QByteArray blockDrawing(int n)
{
    QByteArray text = "0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n8\n0\n2\nB\n70\n0\n10\n0\n20\n0\n30\n0\n";
    for (int i = 0; i < blockLines; ++i)
        text += stroke(i, 0, 0);
    text += "0\nENDBLK\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n";
    const int inserts = blockInserts(n);
    const int rows = (inserts + 9) / 10;
    for (int k = 0; k < inserts; ++k)
        text += "0\nINSERT\n100\nAcDbEntity\n8\n0\n100\nAcDbBlockReference\n2\nB\n10\n"
            + QByteArray::number(k % 10 * 1.0) + "\n20\n" + QByteArray::number(k / 10 * 0.95 / rows) + "\n30\n0\n";
    return text + "0\nENDSEC\n0\nEOF\n";
}

// The phases of the window runs, by name: one time (ms) per iteration.
std::map<std::string, std::vector<double>> phases;

double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

std::string runName(const char *what, int kind, int n)
{
    return std::string(what) + (kind == 0 ? "/lines/" : "/block/") + std::to_string(n);
}

void BM_ReadOnly(benchmark::State &state)
{
    const int kind = int(state.range(0));
    const int n = int(state.range(1));
    const QString path = windowDrawings[{kind, n}];
    for (auto _ : state) {
        DxfReader reader(nullptr);
        if (!reader.load(path, 1) || reader.pieceCount() != pieceCount(kind, n))
            state.SkipWithError("pieces missing");
    }
    state.SetLabel(kind == 0 ? "lines" : "block");
}

// A contour of the points (x, z) in µm, as recorded.
AbstractTrace *contourOf(const QVector<double> &x, const QVector<double> &z)
{
    auto *trace = new ContourTrace(CONTOUR);
    trace->clearPostProcessors();
    trace->setRawData({x, z});
    trace->recalculate();
    return trace;
}

// A straight contour over the drawing's 10 mm, 20 points, in µm.
AbstractTrace *shortTrace()
{
    QVector<double> x, z;
    for (int i = 0; i < 20; ++i) {
        x << 10000.0 * i / 19;
        z << 500;
    }
    return contourOf(x, z);
}

// The contour window at the benchmark's size, on screen with the trace (which it copies
// and this deletes); false (and the state told) if it could not be shown.
bool showWindow(ContourAnalysisWidget &window, AbstractTrace *trace, benchmark::State &state)
{
    const std::unique_ptr<AbstractTrace> owned(trace);
    Settings::instance().axis_unit = 0;
    window.resize(1600, 1000);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) {
        state.SkipWithError("the window was not shown");
        return false;
    }
    window.setTraces({trace});
    QCoreApplication::processEvents();
    return true;
}

// Types the path into the next file dialog and accepts it, starting the clock just before.
void answerFileDialog(const QString &path, QElapsedTimer *clock)
{
    auto *timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, path, clock] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        timer->stop();
        timer->deleteLater();
        if (auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
            edit->setText(path);
        else
            dialog->selectFile(path);
        clock->start();
        static_cast<QDialog *>(dialog)->accept();
    });
    timer->start(5);
}

double elapsedMs(const QElapsedTimer &clock)
{
    return clock.nsecsElapsed() * 1e-6;
}

void BM_Window(benchmark::State &state)
{
    const int kind = int(state.range(0));
    const int n = int(state.range(1));
    const QString path = windowDrawings[{kind, n}];
    ContourAnalysisWidget window;
    if (!showWindow(window, shortTrace(), state))
        return;
    auto *action = window.findChild<QAction *>(QStringLiteral("actionDXF"));
    auto *importButton = window.findChild<QPushButton *>(QStringLiteral("pushButtonDXFPlane"));
    auto *plot = window.findChild<Plot *>(QStringLiteral("plot"));

    // The selection marker comes and goes with the tools.
    const auto drawnItems = [plot] { return plot->itemCount() - (plot->selectionMarker() ? 1 : 0); };
    for (auto _ : state) {
        const int itemsBefore = drawnItems();
        if (!action->isChecked())
            action->trigger();
        QElapsedTimer clock;
        answerFileDialog(path, &clock);
        importButton->click();
        auto *tool = qobject_cast<ComparePlaneDXF *>(window.measurementsManager->current());
        plot->repaint();
        const double load = elapsedMs(clock);
        QCoreApplication::processEvents();
        CompositeShape *shape = tool ? tool->drawing() : nullptr;
        auto *drawing = shape && !shape->items().isEmpty() ? qobject_cast<DrawingItem *>(shape->items().first()) : nullptr;
        if (!drawing || drawing->size() != pieceCount(kind, n)) {
            state.SkipWithError("the drawing was not loaded");
            break;
        }

        // One step of a drag of the frame, handled and painted.
        const QPointF centre = shape->boundingRect().center();
        const QPoint from(int(plot->xAxis->coordToPixel(centre.x())), int(plot->yAxis->coordToPixel(centre.y())));
        const QPoint to = from + QPoint(6, -4);
        QTest::mousePress(plot, Qt::LeftButton, Qt::NoModifier, from);
        clock.start();
        QMouseEvent move(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(plot, &move);
        plot->repaint();
        const double drag = elapsedMs(clock);
        QTest::mouseRelease(plot, Qt::LeftButton, Qt::NoModifier, to);
        QCoreApplication::processEvents();

        QCPItemPixmap *button = shape->acceptButton();
        const QPoint accept = ((button->topLeft->pixelPosition() + button->bottomRight->pixelPosition()) / 2).toPoint();
        clock.start();
        QTest::mouseClick(plot, Qt::LeftButton, Qt::NoModifier, accept);
        plot->repaint();
        const double accepted = elapsedMs(clock);
        if (!tool->isFinished()) {
            state.SkipWithError("the drawing was not accepted");
            break;
        }
        QCoreApplication::processEvents();

        clock.start();
        window.deleteMeasurement(tool->id());
        plot->repaint();
        const double deleted = elapsedMs(clock);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        if (drawnItems() != itemsBefore) {
            state.SkipWithError("items stayed on the plot");
            break;
        }
        state.SetIterationTime(load * 1e-3);
        phases[runName("load", kind, n)].push_back(load);
        phases[runName("drag", kind, n)].push_back(drag);
        phases[runName("accept", kind, n)].push_back(accepted);
        phases[runName("delete", kind, n)].push_back(deleted);
    }
    state.SetLabel(kind == 0 ? "lines" : "block");
}

// The lines of the LINE drawing as one plot item each, made on their layer (nothing moves
// between layers), replotted, all moved and replotted, removed in creation order.
void BM_ItemPerLine(benchmark::State &state)
{
    const int n = int(state.range(0));
    Plot plot;
    plot.resize(1600, 1000);
    plot.xAxis->setRange(-0.5, 10.5);
    plot.yAxis->setRange(-0.5, 1.5);
    for (auto _ : state) {
        const int rows = (n + 999) / 1000;
        QElapsedTimer clock;
        clock.start();
        plot.setCurrentLayer(QStringLiteral("overlay"));
        QVector<QCPItemLine *> lines;
        lines.reserve(n);
        for (int i = 0; i < n; ++i) {
            auto *line = new QCPItemLine(&plot);
            const double x = (i % 1000) * 0.01;
            const double y = (i / 1000) * 0.95 / rows;
            line->start->setCoords(x, y);
            line->end->setCoords(x + 0.008, y + 0.02);
            lines.append(line);
        }
        plot.setCurrentLayer(QStringLiteral("main"));
        const double create = elapsedMs(clock);
        clock.start();
        plot.replot();
        const double replot = elapsedMs(clock);
        clock.start();
        for (QCPItemLine *line : qAsConst(lines)) {
            line->start->setCoords(line->start->coords() + QPointF(0.01, 0.01));
            line->end->setCoords(line->end->coords() + QPointF(0.01, 0.01));
        }
        plot.replot();
        const double move = elapsedMs(clock);
        clock.start();
        for (QCPItemLine *line : qAsConst(lines))
            plot.removeItem(line);
        const double remove = elapsedMs(clock);
        state.SetIterationTime((create + replot + remove) * 1e-3);
        phases["items/create/" + std::to_string(n)].push_back(create);
        phases["items/replot/" + std::to_string(n)].push_back(replot);
        phases["items/move/" + std::to_string(n)].push_back(move);
        phases["items/remove/" + std::to_string(n)].push_back(remove);
    }
}

// ---- Large drawings against long traces ----

const int partSizes[] = {1000, 10000, 100000};
const int traceSizes[] = {1000, 100000};

double outlineZ(double x)
{
    return 0.5 + 0.2 * std::sin(3 * x) + 0.05 * std::sin(11 * x);
}

// The trace of the part, 10 mm long, in mm.
QVector<QPointF> partTrace(int points)
{
    QVector<QPointF> result;
    result.reserve(points);
    for (int i = 0; i < points; ++i) {
        const double x = 10.0 * i / (points - 1);
        result << QPointF(x, outlineZ(x));
    }
    return result;
}

// The part's drawing in mm: the outline as n/2 segments and n/2 hatching strokes 0.3 to
// 0.8 mm inside the part; unless fitted, as the user leaves it before accepting, 0.3 mm
// right, 0.2 mm down and 2 degrees turned about (5, 0.5).
QVector<QLineF> partDrawing(int n, bool fitted = false)
{
    const int outline = n / 2;
    const int strokes = n - outline;
    const double turn = 2 * 3.14159265358979323846 / 180;
    const auto off = [turn, fitted](QPointF p) {
        if (fitted)
            return p;
        const QPointF r = p - QPointF(5, 0.5);
        return QPointF(5, 0.5) + QPointF(r.x() * std::cos(turn) - r.y() * std::sin(turn),
                                         r.x() * std::sin(turn) + r.y() * std::cos(turn))
            + QPointF(0.3, -0.2);
    };
    QVector<QLineF> lines;
    lines.reserve(n);
    for (int i = 0; i < outline; ++i) {
        const double x0 = 10.0 * i / outline;
        const double x1 = 10.0 * (i + 1) / outline;
        lines << QLineF(off({x0, outlineZ(x0)}), off({x1, outlineZ(x1)}));
    }
    for (int j = 0; j < strokes; ++j) {
        const double x = 10.0 * (j + 0.5) / strokes;
        const double y = outlineZ(x) - 0.3 - 0.5 * ((j * 7919) % 1000) / 1000.0;
        lines << QLineF(off({x, y}), off({x + 0.03, y + 0.03}));
    }
    return lines;
}

DrawingGeometry geometryOf(const QVector<QLineF> &lines)
{
    DrawingGeometry g;
    for (const QLineF &l : lines)
        g.addLine(l.p1(), l.p2());
    return g;
}

std::string partName(const char *what, int n, int points)
{
    return std::string(what) + "/" + std::to_string(n) + "/" + std::to_string(points);
}

// The fit as it was: the drawing itself moved at every trial and gathered again for every
// cost, every point weighed against every piece.
struct ScanTarget : DrawingFit::Target
{
    DrawingGeometry drawing;
    QPointF origin;
    QVector<QPointF> points;
    void moveBy(double dx, double dy) override
    {
        drawing.moveBy(dx, dy);
        origin += QPointF(dx, dy);
    }
    void rotateBy(double angle) override { drawing.rotateBy(angle, origin); }
    double cost() override
    {
        DrawingGeometry gathered;
        gathered.add(drawing);
        double sum = 0;
        for (const QPointF &p : qAsConst(points))
            sum += gathered.scannedSquaredDistance(p.x(), p.y());
        return sum;
    }
};

// Counts the search's calls to the cost.
struct CountingTarget : DrawingFit::Target
{
    DrawingFit::Target *target = nullptr;
    int costs = 0;
    void moveBy(double dx, double dy) override { target->moveBy(dx, dy); }
    void rotateBy(double angle) override { target->rotateBy(angle); }
    double cost() override
    {
        ++costs;
        return target->cost();
    }
};

// Cost calls of the whole search and where it left the origin, by drawing and trace.
std::map<std::string, int> fitCosts;
std::map<std::string, QPointF> fitOrigins;

// Arguments: pieces, points, 0 the scan as it was, 1 through the index.
void BM_Fit(benchmark::State &state)
{
    const int n = int(state.range(0));
    const int points = int(state.range(1));
    const bool indexed = state.range(2) == 1;
    const QVector<QPointF> trace = partTrace(points);
    const QVector<QLineF> lines = partDrawing(n);
    const QPointF origin(5.3, 0.3);
    // The scan's whole search only where it ends within seconds; else one cost call, which
    // the report scales by the search's calls.
    const bool wholeScan = double(n) * points <= 1e7;
    for (auto _ : state) {
        if (indexed) {
            PlacedDrawing placed(geometryOf(lines), origin, 0, DrawingGeometry(), trace);
            CountingTarget counting;
            counting.target = &placed;
            DrawingFit fit(counting, 1);
            fit.fitDrawing();
            fitCosts[partName("index", n, points)] = counting.costs;
            fitOrigins[partName("index", n, points)] = placed.origin();
        } else {
            ScanTarget scan;
            scan.drawing = geometryOf(lines);
            scan.origin = origin;
            scan.points = trace;
            if (wholeScan) {
                CountingTarget counting;
                counting.target = &scan;
                DrawingFit fit(counting, 1);
                fit.fitDrawing();
                fitCosts[partName("scan", n, points)] = counting.costs;
                fitOrigins[partName("scan", n, points)] = scan.origin;
            } else {
                benchmark::DoNotOptimize(scan.cost());
                fitCosts[partName("scan", n, points)] = 0;
            }
        }
    }
}

void BM_IndexBuild(benchmark::State &state)
{
    const DrawingGeometry drawing = geometryOf(partDrawing(int(state.range(0))));
    for (auto _ : state) {
        DrawingGeometry copy;
        copy.add(drawing);
        copy.prepare();
    }
}

// The deviation graph of the whole trace on a plot in mm with the drawing fitted.
struct DeviationScene
{
    DeviationScene(int n, int points)
    {
        Settings::instance().axis_unit = 0;
        plot.resize(1600, 900);
        QVector<double> x, z;
        for (const QPointF &p : partTrace(points)) {
            x << p.x();
            z << p.y();
        }
        curve = new AdaptiveCurve(plot.xAxis, plot.yAxis);
        curve->setData(x, z);
        plot.rescaleAxes();
        auto *drawing = new DrawingItem(&plot);
        QVector<DrawingItem::Piece> pieces;
        for (const QLineF &l : partDrawing(n, true)) {
            DrawingItem::Piece piece;
            piece.p1 = l.p1();
            piece.p2 = l.p2();
            pieces << piece;
        }
        drawing->setPieces(pieces);
        shape = new CompositeShape(&plot);
        shape->addItems({drawing});
        addDrawingShape(&plot, shape);
        tool = new ErrorPlane(&plot);
        tool->setSegment(0, points, curve);
    }
    ~DeviationScene()
    {
        delete tool;
        removeDrawingShape(&plot, shape);
        delete shape;
    }
    Plot plot;
    AdaptiveCurve *curve = nullptr;
    CompositeShape *shape = nullptr;
    ErrorPlane *tool = nullptr;
};

// Every k-th point of the graph the scan weighed, where it would take minutes.
std::map<std::string, int> scanStrides;

// Arguments: pieces, points, 0 the scan as it was, 1 after the drawing moved, 2 again
// with the drawing where it was (the base line following the mouse).
void BM_Deviation(benchmark::State &state)
{
    const int n = int(state.range(0));
    const int points = int(state.range(1));
    const int kind = int(state.range(2));
    DeviationScene scene(n, points);
    scene.tool->recalculate();
    if (!scene.tool->hasResult()) {
        state.SkipWithError("no deviation");
        return;
    }
    const int stride = std::max(1, int(double(n) * points / 2e8));
    if (kind == 0)
        scanStrides[partName("scan", n, points)] = stride;
    double step = 1e-6;
    for (auto _ : state) {
        if (kind == 0) {
            // The graph as it was made: the pieces gathered, each point against each.
            const DrawingGeometry drawing = drawingGeometry(&scene.plot);
            const auto data = scene.curve->data();
            double sum = 0;
            for (int i = 0; i < points; i += stride) {
                const QCPCurveData &p = *(data->constBegin() + i);
                sum += std::sqrt(drawing.scannedSquaredDistance(p.key, p.value));
            }
            benchmark::DoNotOptimize(sum);
        } else {
            if (kind == 1) {
                state.PauseTiming();
                scene.shape->moveBy(step, 0);
                step = -step;
                state.ResumeTiming();
            }
            scene.tool->recalculate();
        }
    }
}

// Accepting in the contour window: the click on the accept button until the drawing is
// fitted, and the longest the window's event loop went without a turn meanwhile.
std::map<std::string, double> acceptBlocks;

QByteArray partDxf(int n)
{
    QByteArray text = "0\nSECTION\n2\nENTITIES\n";
    for (const QLineF &l : partDrawing(n))
        text += dxfLine(l.x1(), l.y1(), l.x2(), l.y2());
    return text + "0\nENDSEC\n0\nEOF\n";
}

std::map<int, QString> partFiles;

// Gaps between the turns of the event loop (a 1 ms timer), the longest kept.
class LoopTurns
{
public:
    LoopTurns()
    {
        timer.setTimerType(Qt::PreciseTimer);
        timer.setInterval(1);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            longest = std::max(longest, gap.nsecsElapsed() * 1e-6);
            gap.restart();
            ++turns;
        });
        gap.start();
        timer.start();
    }
    // Runs the loop until the timer has run once more, so a block just ended counts.
    void nextTurn()
    {
        const qint64 seen = turns;
        while (turns == seen)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    double longest = 0;
    qint64 turns = 0;

private:
    QTimer timer;
    QElapsedTimer gap;
};

void BM_WindowAccept(benchmark::State &state)
{
    const int n = int(state.range(0));
    const int points = int(state.range(1));
    QVector<double> x, z;
    for (const QPointF &p : partTrace(points)) {
        x << 1000 * p.x();
        z << 1000 * p.y();
    }
    ContourAnalysisWidget window;
    if (!showWindow(window, contourOf(x, z), state))
        return;
    auto *action = window.findChild<QAction *>(QStringLiteral("actionDXF"));
    auto *importButton = window.findChild<QPushButton *>(QStringLiteral("pushButtonDXFPlane"));
    auto *plot = window.findChild<Plot *>(QStringLiteral("plot"));
    double longest = 0;
    for (auto _ : state) {
        if (!action->isChecked())
            action->trigger();
        QElapsedTimer clock;
        answerFileDialog(partFiles[n], &clock);
        importButton->click();
        auto *tool = qobject_cast<ComparePlaneDXF *>(window.measurementsManager->current());
        if (!tool || !tool->drawing()) {
            state.SkipWithError("the drawing was not loaded");
            break;
        }
        plot->replot();
        QCoreApplication::processEvents();
        QCPItemPixmap *button = tool->drawing()->acceptButton();
        const QPoint accept = ((button->topLeft->pixelPosition() + button->bottomRight->pixelPosition()) / 2).toPoint();
        LoopTurns turns;
        turns.nextTurn();
        turns.longest = 0;
        clock.start();
        QTest::mouseClick(plot, Qt::LeftButton, Qt::NoModifier, accept);
        const double accepted = elapsedMs(clock);
        turns.nextTurn();
        longest = std::max(longest, turns.longest);
        if (!tool->isFinished()) {
            state.SkipWithError("the drawing was not accepted");
            break;
        }
        state.SetIterationTime(accepted * 1e-3);
        window.deleteMeasurement(tool->id());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
    acceptBlocks[partName("window", n, points)] = longest;
    state.counters["longest_block_ms"] = longest;
}

void partArguments(benchmark::internal::Benchmark *b, int kinds)
{
    for (int n : partSizes)
        for (int points : traceSizes)
            for (int kind = 0; kind < kinds; ++kind)
                b->Args({n, points, kind});
}
BENCHMARK(BM_IndexBuild)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Fit)
    ->Apply([](benchmark::internal::Benchmark *b) { partArguments(b, 2); })
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);
BENCHMARK(BM_Deviation)
    ->Apply([](benchmark::internal::Benchmark *b) { partArguments(b, 3); })
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_WindowAccept)
    ->Apply([](benchmark::internal::Benchmark *b) {
        for (int n : partSizes)
            for (int points : traceSizes)
                b->Args({n, points});
    })
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(2);

void printPartFigures(const BenchSupport::TimesReporter &reporter)
{
    std::printf("\nlarge drawings (ms; ~ scaled up from part of the scan)\n");
    for (int n : partSizes) {
        for (int points : traceSizes) {
            const std::string args = std::to_string(n) + "/" + std::to_string(points);
            const double scanCost = reporter.time("BM_Fit/" + args + "/0/iterations:1/real_time");
            const double indexFit = reporter.time("BM_Fit/" + args + "/1/iterations:1/real_time");
            const int calls = fitCosts[partName("index", n, points)];
            const bool scanWhole = fitCosts[partName("scan", n, points)] > 0;
            const double scanFit = scanWhole ? scanCost : scanCost * calls;
            const QPointF a = fitOrigins[partName("index", n, points)];
            const QPointF b = fitOrigins[partName("scan", n, points)];
            const int stride = scanStrides[partName("scan", n, points)];
            const double scanGraph = reporter.time("BM_Deviation/" + args + "/0/real_time") * stride;
            const double movedGraph = reporter.time("BM_Deviation/" + args + "/1/real_time");
            const double againGraph = reporter.time("BM_Deviation/" + args + "/2/real_time");
            const double window = reporter.time("BM_WindowAccept/" + args + "/iterations:2/manual_time");
            if (indexFit == 0 && movedGraph == 0 && window == 0)
                continue;
            const QString same = scanWhole && indexFit > 0
                ? QStringLiteral(", origins %1 mm apart").arg(std::hypot(a.x() - b.x(), a.y() - b.y()), 0, 'g', 2)
                : QString();
            std::printf("%6d pieces %6d points: fit scan %s%9.0f index %8.1f (%6.0fx, %d costs%s)\n"
                        "%29s graph scan %s%8.1f index after a move %7.2f, again %7.2f (%6.0fx)\n"
                        "%29s window accept %8.1f, longest block %6.1f\n",
                        n, points, scanWhole ? " " : "~", scanFit, indexFit, indexFit > 0 ? scanFit / indexFit : 0.0,
                        calls, qPrintable(same), "", stride > 1 ? "~" : " ", scanGraph, movedGraph, againGraph,
                        movedGraph > 0 ? scanGraph / movedGraph : 0.0, "", window,
                        acceptBlocks[partName("window", n, points)]);
        }
    }
    for (int n : partSizes)
        std::printf("index of %6d pieces built in %.2f ms\n", n,
                    reporter.time("BM_IndexBuild/" + std::to_string(n) + "/real_time"));
}

void windowArguments(benchmark::internal::Benchmark *b)
{
    for (int kind : {0, 1})
        for (int n : sizes)
            b->Args({kind, n});
}
BENCHMARK(BM_ReadOnly)->Apply(windowArguments)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Window)->Apply(windowArguments)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_ItemPerLine)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseManualTime();

void printWindowFigures(const BenchSupport::TimesReporter &reporter)
{
    std::printf("\nphase medians (ms)\n");
    for (int kind : {0, 1}) {
        for (int n : sizes) {
            const std::string args = std::to_string(kind) + "/" + std::to_string(n);
            const double read = reporter.time("BM_ReadOnly/" + args + "/real_time");
            const double load = median(phases[runName("load", kind, n)]);
            if (load == 0 && read == 0)
                continue;
            std::printf("%-6s %6d: read %8.2f  load until drawn %8.2f (%5.2fx read, %6.2f us/piece)  drag step %7.2f"
                        "  accept %9.2f  delete %7.2f\n",
                        kind == 0 ? "lines" : "block", pieceCount(kind, n), read, load, read > 0 ? load / read : 0.0,
                        load * 1e3 / pieceCount(kind, n),
                        median(phases[runName("drag", kind, n)]), median(phases[runName("accept", kind, n)]),
                        median(phases[runName("delete", kind, n)]));
        }
        // The window's own work (the dialog closing, the tool, the replot) is the same for
        // every size: the cost of one more piece is the rise from one size to the next.
        double load[3];
        int pieces[3];
        for (int i = 0; i < 3; ++i) {
            load[i] = median(phases[runName("load", kind, sizes[i])]);
            pieces[i] = pieceCount(kind, sizes[i]);
        }
        const double lower = (load[1] - load[0]) * 1e3 / (pieces[1] - pieces[0]);
        const double upper = (load[2] - load[1]) * 1e3 / (pieces[2] - pieces[1]);
        if (load[0] > 0 && load[2] > 0)
            std::printf("%-6s load per piece, 10^5 against 10^3: %.2fx; per added piece %.2f us (10^3 to 10^4), "
                        "%.2f us (10^4 to 10^5): %.2fx\n",
                        kind == 0 ? "lines" : "block", (load[2] / pieces[2]) / (load[0] / pieces[0]), lower, upper,
                        lower > 0 ? upper / lower : 0.0);
    }
    for (int n : sizes) {
        const std::string s = std::to_string(n);
        if (phases["items/create/" + s].empty())
            continue;
        std::printf("one item per line %6d: create %9.2f  replot %8.2f  move all and replot %8.2f  remove %9.2f\n", n,
                    median(phases["items/create/" + s]), median(phases["items/replot/" + s]),
                    median(phases["items/move/" + s]), median(phases["items/remove/" + s]));
    }
}

} // namespace

int main(int argc, char **argv)
{
    BenchSupport::ScratchHome home;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The windows' and the fit's debug lines would otherwise time the terminal.
    if (qEnvironmentVariableIsEmpty("BENCH_DEBUG"))
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    QApplication app(argc, argv);
    dxfPath = home.filePath(QStringLiteral("lines.dxf"));
    writeDrawing(dxfPath);
    ellipsesPath = home.filePath(QStringLiteral("ellipses.dxf"));
    writeEllipses(ellipsesPath);
    splinesPath = home.filePath(QStringLiteral("splines.dxf"));
    writeSplines(splinesPath);
    for (int kind : {0, 1}) {
        for (int n : sizes) {
            const QString path = home.filePath(QStringLiteral("drawing_%1_%2.dxf").arg(kind).arg(n));
            writeFile(path, kind == 0 ? linesDrawing(n) : blockDrawing(n));
            windowDrawings[{kind, n}] = path;
        }
    }
    for (int n : partSizes) {
        partFiles[n] = home.filePath(QStringLiteral("part_%1.dxf").arg(n));
        writeFile(partFiles[n], partDxf(n));
    }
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
    printWindowFigures(reporter);
    printPartFigures(reporter);
    return result;
}
