/*
 * Tests AdaptiveCurve, a QCPCurve that draws a thinned line, against the plain library curve. The
 * static thinned() is checked on hand-made point lists. draw() is captured by RecordingDevice,
 * whose engine keeps every polyline and counts separate line calls. Full renderings from picture()
 * are compared with pixelsApart, which allows the thinned line to stray one pixel from the full
 * one. Hit testing must match QCPCurve::selectTest exactly on generated awkward curves, dropped
 * points must stay hittable through the plot's marking, and the antialias setting must be read
 * when a curve is built.
 */
#include "AdaptiveCurve.h"
#include "Plot.h"
#include "PlotTestSupport.h"
#include "Settings.h"
#include "TestEnvironment.h"

#include <QPaintEngine>
#include <QtMath>

#include <limits>
#include <random>

// QCPRange is used in QTest data columns, which need it as a metatype.
Q_DECLARE_METATYPE(QCPRange)

namespace {

// A paint device that records the polylines and lines drawn on it.
class RecordingEngine : public QPaintEngine
{
public:
    // Declaring every feature keeps QPainter from emulating any of them, so curve lines reach
    // drawPolygon and drawLines as drawn.
    RecordingEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}
    bool begin(QPaintDevice *) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState &) override {}
    void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override {}
    void drawPath(const QPainterPath &) override {}
    void drawTextItem(const QPointF &, const QTextItem &) override {}
    Type type() const override { return QPaintEngine::User; }
    // Only polyline calls are kept; filled polygons, such as a curve's brush fill, are ignored.
    void drawPolygon(const QPointF *points, int count, PolygonDrawMode mode) override
    {
        if (mode == PolylineMode)
            polylines << QVector<QPointF>(points, points + count);
    }
    // Only counted: drawnParts treats any separate line segment as a failed draw.
    void drawLines(const QLineF *, int count) override { lineCount += count; }

    QVector<QVector<QPointF>> polylines;
    int lineCount = 0;
};

class RecordingDevice : public QPaintDevice
{
public:
    // paintEngine() is const, which is why the engine member is mutable.
    QPaintEngine *paintEngine() const override { return &engine; }
    mutable RecordingEngine engine;

protected:
    // Reports a 400 × 300 surface at 96 dpi, 32-bit depth and pixel ratio 1, the same size layOut
    // gives a plot, so the recorded coordinates are plot pixels.
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth: return 400;
        case PdmHeight: return 300;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY: return 96;
        case PdmDepth: return 32;
        case PdmDevicePixelRatio: return 1;
        case PdmDevicePixelRatioScaled: return int(devicePixelRatioFScale());
        default: return 0;
        }
    }
};

// QCPCurve::draw and the library's line are protected; these only open them for
// the tests.
struct DrawableAdaptiveCurve : AdaptiveCurve
{
    using AdaptiveCurve::AdaptiveCurve;
    using AdaptiveCurve::draw;
    using QCPCurve::getCurveLines;
    using QCPCurve::getDataSegments;
    // mSelectionDecorator is protected in the library; it is exposed so that the selected pen
    // width can be read.
    QCPSelectionDecorator *decorator() const { return mSelectionDecorator; }
};
// A plain library curve with draw opened, the reference that draws every point.
struct DrawableCurve : QCPCurve
{
    using QCPCurve::QCPCurve;
    using QCPCurve::draw;
};

// Sine points per curve: x runs from 0 to 1 in 9999 equal steps, covering three full periods.
constexpr int sineCount = 10000;

template<class Curve>
Curve *addSine(Plot *plot)
{
    auto *curve = new Curve(plot->xAxis, plot->yAxis);
    for (int i = 0; i < sineCount; ++i) {
        const double x = double(i) / (sineCount - 1);
        curve->addData(x, qSin(2 * M_PI * 3 * x));
    }
    // Small margins around [0, 1] and [-1, 1] keep the whole sine in view, and layOut fixes the
    // 400 × 300 size so that pixel positions repeat from run to run.
    plot->xAxis->setRange(-0.05, 1.05);
    plot->yAxis->setRange(-1.5, 1.5);
    PlotTestSupport::layOut(plot);
    return curve;
}

// The polylines the curve draws, without empty ones. Segments drawn one by one
// would escape the comparisons: they make the result empty.
template<class Curve>
QVector<QVector<QPointF>> drawnParts(Curve *curve)
{
    RecordingDevice device;
    {
        // The painter lives in its own scope, so it has ended and every call has reached the
        // engine before the engine is read.
        QCPPainter painter(&device);
        curve->draw(&painter);
    }
    if (device.engine.lineCount != 0)
        return {};
    QVector<QVector<QPointF>> parts;
    // Empty polylines carry no pixels and are skipped, so they cannot make two otherwise equal
    // results differ.
    for (const QVector<QPointF> &part : device.engine.polylines) {
        if (!part.isEmpty())
            parts << part;
    }
    return parts;
}

template<class Curve>
QVector<QPointF> drawnLine(Curve *curve)
{
    QVector<QPointF> line;
    // Joins the parts into one list, for tests that expect a single unbroken line.
    for (const QVector<QPointF> &part : drawnParts(curve))
        line += part;
    return line;
}

QVector<QPointF> pixelPoints(const QCPCurve *curve)
{
    QVector<QPointF> points;
    // Every data point mapped through the current axes: the full pixel line before any thinning.
    for (auto it = curve->data()->constBegin(); it != curve->data()->constEnd(); ++it)
        points << curve->coordsToPixels(it->key, it->value);
    return points;
}

// The curve's picture alone: black on white, no axes, no antialiasing.
QImage picture(QCPCurve *curve, Plot *plot, double penWidth = 1)
{
    // A thin black pen without antialiasing, and no axes or grid, so every dark pixel belongs to
    // the curve.
    curve->setPen(QPen(Qt::black, penWidth));
    curve->setAntialiased(false);
    for (QCPAxis *axis : plot->axisRect()->axes())
        axis->setVisible(false);
    plot->xAxis->grid()->setVisible(false);
    plot->yAxis->grid()->setVisible(false);
    // Both pictures of a comparison are laid out at 600 × 300 and rendered at scale 1, giving
    // identical geometry.
    PlotTestSupport::layOut(plot, 600, 300);
    return plot->toPixmap(600, 300, 1.0).toImage().convertToFormat(QImage::Format_RGB32);
}

bool isDark(const QImage &image, int x, int y)
{
    // Positions outside the image count as light, so neighbour checks at the borders need no
    // clamping; a gray value below 128 counts as dark.
    return x >= 0 && y >= 0 && x < image.width() && y < image.height() && qGray(image.pixel(x, y)) < 128;
}

int darkPixels(const QImage &image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += isDark(image, x, y);
    return count;
}

// Dark pixels of a that have no dark pixel of b within one pixel.
int pixelsApart(const QImage &a, const QImage &b)
{
    // A dark pixel of a counts as matched if any pixel of the 3 × 3 block around it in b is dark;
    // a line shifted by one pixel gives 0, one shifted by two gives its whole length.
    const auto dark = isDark;
    int apart = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            if (!dark(a, x, y))
                continue;
            bool near = false;
            for (int dy = -1; dy <= 1 && !near; ++dy)
                for (int dx = -1; dx <= 1 && !near; ++dx)
                    near = dark(b, x + dx, y + dy);
            apart += !near;
        }
    }
    return apart;
}


// Curves that a search by runs of neighbouring points could get wrong: lines that
// come back on themselves, loops, repeated points, NaN gaps, scattered noise.
QVector<QPointF> awkwardCurve(const QString &kind, int n)
{
    // A fixed seed makes every kind the same on every run, so failures reproduce.
    std::mt19937 random(7);
    std::uniform_real_distribution<double> unit(0, 1);
    QVector<QPointF> points;
    double y = 0;
    for (int i = 0; i < n; ++i) {
        const double t = double(i) / n;
        // The random walk step in [-0.5, 0.5) is drawn on every iteration, whatever the kind.
        y += unit(random) - 0.5;
        // t runs over [0, 1); "repeats" holds x on multiples of 5 for runs of points and wraps 100
        // back to 0, while y changes every 7 points through 5 values; "allNaN" has NaN keys
        // throughout, with every other value NaN too.
        if (kind == "walk")
            points << QPointF(t * 100, y);
        else if (kind == "outline") // a part's outline: forward on top, back below
            points << QPointF(50 + 45 * qCos(2 * M_PI * t), 20 * qSin(2 * M_PI * t) + 0.1 * y);
        else if (kind == "loops")
            points << QPointF(50 + 40 * qSin(6 * M_PI * t), 15 * qSin(10 * M_PI * t));
        else if (kind == "repeats") // runs of one point, and the whole line twice
            points << QPointF(qRound(t * 20) * 5 % 100, (i / 7 % 5) * 5.0);
        else if (kind == "noise")
            points << QPointF(unit(random) * 100, unit(random) * 40 - 20);
        else if (kind == "gaps") {
            const double nan = qQNaN();
            // In each block of 97 points, k == 3 (and the very first point) gets a NaN key and k
            // == 50 and 51 get NaN values, making both kinds of break.
            const int k = i % 97;
            points << QPointF(k == 3 || i == 0 ? nan : t * 100, k == 50 || k == 51 ? nan : y);
        } else if (kind == "allNaN")
            points << QPointF(qQNaN(), i % 2 ? qQNaN() : 1.0);
    }
    return points;
}

} // namespace

class TestAdaptiveCurve : public QObject
{
    Q_OBJECT

private slots:
    void thinsToMovesOfMoreThanOnePixel_data()
    {
        const double nan = qQNaN();
        QTest::addColumn<QVector<QPointF>>("line");
        QTest::addColumn<QVector<QPointF>>("drawn");
        // The rows show the rule: the first and last points are always kept, an inner point only
        // if it lies more than one pixel from the last kept point, and a NaN point never.
        QTest::newRow("two points on one pixel")
            << QVector<QPointF>{{5, 5}, {5.2, 5.1}} << QVector<QPointF>{{5, 5}, {5.2, 5.1}};
        // A step of exactly one pixel is not more than one: 1 is dropped, 2 is kept, and 3 is kept
        // as the last point.
        QTest::newRow("steps of exactly one pixel; the last point ends the line")
            << QVector<QPointF>{{0, 0}, {1, 0}, {2, 0}, {3, 0}}
            << QVector<QPointF>{{0, 0}, {2, 0}, {3, 0}};
        QTest::newRow("sub-pixel then jump")
            << QVector<QPointF>{{0, 0}, {0.5, 0.5}, {3, 3}} << QVector<QPointF>{{0, 0}, {3, 3}};
        // (3.9, 5) is 1.1 to the left and is kept; (3.9, 6) is exactly one pixel below it and is
        // dropped; (3.9, 3.8) ends the line.
        QTest::newRow("backwards and downwards count too")
            << QVector<QPointF>{{5, 5}, {3.9, 5}, {3.9, 6}, {3.9, 3.8}}
            << QVector<QPointF>{{5, 5}, {3.9, 5}, {3.9, 3.8}};
        // Distance is measured from the last kept point, not from the previous one: 1.2 is kept,
        // 1.8 is only 0.6 from 1.2 and is dropped, and 2.4 is kept.
        QTest::newRow("slow drift measured from the last kept point")
            << QVector<QPointF>{{0, 0}, {0.6, 0}, {1.2, 0}, {1.8, 0}, {2.4, 0}, {3.0, 0}}
            << QVector<QPointF>{{0, 0}, {1.2, 0}, {2.4, 0}, {3.0, 0}};
        QTest::newRow("point of NaNs never kept")
            << QVector<QPointF>{{0, 0}, {nan, nan}, {5, 0}} << QVector<QPointF>{{0, 0}, {5, 0}};
    }

    void thinsToMovesOfMoreThanOnePixel()
    {
        QFETCH(QVector<QPointF>, line);
        QFETCH(QVector<QPointF>, drawn);
        QCOMPARE(AdaptiveCurve::thinned(line), drawn);
    }

    void drawsThinnedLine()
    {
        Plot plot;
        // The whole sine is in view, so nothing is clipped.
        auto *curve = addSine<DrawableAdaptiveCurve>(&plot);
        const QVector<QPointF> all = pixelPoints(curve);
        QCOMPARE(all.size(), sineCount);

        // Drawn as one line, which must equal thinned() applied to every pixel point.
        const QVector<QPointF> drawn = drawnLine(curve);
        QCOMPARE(drawn, AdaptiveCurve::thinned(all));
        // Bounded by the pixels the sine crosses, not by its points.
        QVERIFY2(drawn.size() < 1500, qPrintable(QString::number(drawn.size())));
        // Thinning affects only drawing; the stored data keeps all 10000 points.
        QCOMPARE(curve->data()->size(), sineCount);

        // The same data as a plain curve reaches the painter point for point.
        Plot other;
        auto *plain = addSine<DrawableCurve>(&other);
        // The plain curve reaches the painter point for point, so the recording loses nothing, and
        // the shorter line above comes from AdaptiveCurve.
        QCOMPARE(drawnLine(plain), pixelPoints(plain));
    }

    void drawsLibraryLineThinnedPerPart_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::newRow("whole trace") << "";
        QTest::newRow("selected range") << "selection";
        QTest::newRow("scatter symbols") << "scatters";
        QTest::newRow("reversed value axis") << "reversed";
        QTest::newRow("fill") << "brush";
    }

    void drawsLibraryLineThinnedPerPart()
    {
        QFETCH(QString, setup);
        Plot plot;
        auto *curve = addSine<DrawableAdaptiveCurve>(&plot);
        // Range selection must be selectable for setSelection to take the range in the "selection"
        // row.
        curve->setSelectable(QCP::stDataRange);
        if (setup.contains("selection"))
            curve->setSelection(QCPDataSelection(QCPDataRange(2000, 5000)));
        if (setup.contains("scatters"))
            curve->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssDisc, 4));
        if (setup.contains("reversed"))
            plot.yAxis->setRangeReversed(true);
        if (setup.contains("brush"))
            curve->setBrush(QColor(0, 0, 255, 60));
        // Replots so that the pixel mapping reflects the setup before the expected lines are
        // computed.
        plot.replot();

        // What QCPCurve::draw hands to drawCurveLine, part by part, thinned.
        QList<QCPDataRange> selected, unselected;
        // getDataSegments splits the data at the selection; with no selection all of it is one
        // unselected part.
        curve->getDataSegments(selected, unselected);
        QVector<QVector<QPointF>> expected;
        const auto expect = [&](const QCPDataRange &range, double penWidth) {
            QVector<QPointF> line;
            curve->getCurveLines(&line, range, penWidth);
            if (!line.isEmpty())
                expected << AdaptiveCurve::thinned(line);
        };
        for (const QCPDataRange &range : unselected)
            expect(range.adjusted(-1, 1), curve->pen().widthF());
        for (const QCPDataRange &range : selected)
            expect(range, curve->decorator()->pen().widthF());

        const QVector<QVector<QPointF>> drawn = drawnParts(curve);
        QCOMPARE(drawn, expected);
        int points = 0;
        for (const auto &part : drawn)
            points += part.size();
        // Under a quarter of the 10000 points in total, so thinning still works with a selection,
        // scatters, a reversed axis or a fill.
        QVERIFY2(points < sineCount / 4, qPrintable(QString::number(points)));
    }

    void drawsZoomedViewsAsTheFullLine_data()
    {
        QTest::addColumn<QVector<QPointF>>("points");
        QTest::addColumn<QCPRange>("keys");
        QTest::addColumn<QCPRange>("values");
        QTest::addColumn<double>("penWidth");
        QTest::addColumn<QCPDataSelection>("selected");
        // Points more than a pixel apart: the thinning keeps each one.
        QTest::addColumn<bool>("everyPointKept");
        QVector<QPointF> sine;
        for (int i = 0; i < sineCount; ++i) {
            const double x = double(i) / (sineCount - 1);
            sine << QPointF(x, qSin(2 * M_PI * 3 * x));
        }
        const QCPRange whole(-1.5, 1.5);
        const QCPDataSelection none;
        // Key ranges cut the sine so that part of it lies outside the view on the left, the right
        // or both sides, while the value range keeps its full height.
        QTest::newRow("cut at the left") << sine << QCPRange(0.3, 1.05) << whole << 1.0 << none << false;
        QTest::newRow("cut at the right") << sine << QCPRange(-0.05, 0.6) << whole << 1.0 << none << false;
        QTest::newRow("cut at both sides") << sine << QCPRange(0.3, 0.6) << whole << 1.0 << none << false;
        QVector<QPointF> coarse;
        for (int i = 0; i < 200; ++i)
            coarse << QPointF(i / 199.0, qSin(2 * M_PI * 3 * i / 199.0));
        // 200 coarse points are 1/199 apart in key; across a key view of 0.297 in a picture about
        // 600 pixels wide that is roughly 10 pixels, so no point is dropped.
        QTest::newRow("coarse, cut at both sides") << coarse << QCPRange(0.301, 0.598) << whole << 1.0 << none << true;
        QTest::newRow("coarse, zoomed in on both axes")
            << coarse << QCPRange(0.301, 0.598) << QCPRange(-0.5, 0.5) << 1.0 << none << true;
        // A 3-pixel pen goes through the same one-pixel comparison.
        QTest::newRow("cut at both sides, thick pen") << sine << QCPRange(0.3, 0.6) << whole << 3.0 << none << false;
        // A selection from index 2000 to 5000 crosses the left edge of the view at 0.3.
        QTest::newRow("cut at both sides, selection over the edge")
            << sine << QCPRange(0.3, 0.6) << whole << 1.0 << QCPDataSelection(QCPDataRange(2000, 5000)) << false;
        // Points at i / 9999: none between 5000 and 5001.
        QTest::newRow("no point in view, the line crossing it")
            << sine << QCPRange(0.50006, 0.50014) << QCPRange(-0.003, 0) << 1.0 << none << true;
        QTest::newRow("zoomed in on both axes")
            << sine << QCPRange(0.3, 0.6) << QCPRange(-0.5, 0.5) << 1.0 << none << false;
        QTest::newRow("zoomed in on both axes, selection over the edge")
            << sine << QCPRange(0.3, 0.6) << QCPRange(-0.5, 0.5) << 1.0 << QCPDataSelection(QCPDataRange(2000, 5000)) << false;
        QTest::newRow("keys going back (an outline), zoomed in")
            << awkwardCurve("outline", 3000) << QCPRange(30, 60) << QCPRange(-25, 25) << 1.0 << none << false;
        // Only (1, 1) falls inside the view; the lines to its neighbours pass through it.
        QTest::newRow("one point in view")
            << QVector<QPointF>{{0, 0}, {1, 1}, {2, 0}, {3, 1}} << QCPRange(0.9, 1.1)
            << QCPRange(0.5, 1.5) << 1.0 << none << true;
        // The outer points lie far above and below the view, so the lines from them cross its top
        // and bottom.
        QTest::newRow("lines from the neighbours through the top and the bottom")
            << QVector<QPointF>{{0, 10}, {1, 0}, {1.5, 1}, {2, 0}, {3, -10}} << QCPRange(0.5, 2.5)
            << QCPRange(-2, 2) << 1.0 << none << true;
        // Neither end is in view; only a short piece of the line crosses a corner of it.
        QTest::newRow("a line across a corner")
            << QVector<QPointF>{{0, 0}, {10, 10}} << QCPRange(4, 6) << QCPRange(5.5, 7) << 1.0 << none << true;
        // A single point draws no line, which the darkPixels check below allows.
        QTest::newRow("a single point")
            << QVector<QPointF>{{1, 1}} << QCPRange(0, 2) << QCPRange(0, 2) << 1.0 << none << true;
    }

    // Against the library's own clipped line of every point: thinning keeps the line
    // within a pixel of the full one (a point within a pixel of the last one kept is
    // passed over), so no dark pixel of one picture may be further than a pixel from
    // one of the other; where every point is kept the pictures are the same.
    void drawsZoomedViewsAsTheFullLine()
    {
        QFETCH(QVector<QPointF>, points);
        QFETCH(QCPRange, keys);
        QFETCH(QCPRange, values);
        QFETCH(double, penWidth);
        QFETCH(QCPDataSelection, selected);
        QFETCH(bool, everyPointKept);
        Plot adaptivePlot;
        auto *adaptive = new AdaptiveCurve(adaptivePlot.xAxis, adaptivePlot.yAxis);
        Plot fullPlot;
        auto *full = new QCPCurve(fullPlot.xAxis, fullPlot.yAxis);
        // Both curves get the same data, selection and ranges, each on its own plot, so each
        // picture holds only its own curve.
        for (QCPCurve *curve : {static_cast<QCPCurve *>(adaptive), full}) {
            for (const QPointF &p : points)
                curve->addData(p.x(), p.y());
            curve->setSelectable(QCP::stDataRange);
            if (!selected.isEmpty())
                curve->setSelection(selected);
            curve->keyAxis()->setRange(keys);
            curve->valueAxis()->setRange(values);
        }
        const QImage thinned = picture(adaptive, &adaptivePlot, penWidth);
        const QImage whole = picture(full, &fullPlot, penWidth);
        // Guards against a pass with nothing drawn: two blank pictures would have no pixels apart.
        QVERIFY(darkPixels(whole) > 0 || points.size() == 1);
        // Checked both ways, so the thinned line can neither stray from the full one nor leave out
        // part of it.
        QCOMPARE(pixelsApart(thinned, whole), 0);
        QCOMPARE(pixelsApart(whole, thinned), 0);
        // When every point lies more than a pixel from its neighbour nothing is dropped, so the
        // pictures must match exactly.
        if (everyPointKept)
            QCOMPARE(thinned, whole);
    }

    // Rising keys cut at both sides are drawn from the points in view, reaching to the
    // widened edge along the segments to their neighbours out of view.
    void drawsFromThePointsInViewWhereKeysRise()
    {
        Plot plot;
        auto *curve = addSine<DrawableAdaptiveCurve>(&plot);
        plot.xAxis->setRange(0.3, 0.6);
        plot.replot();
        const QVector<QPointF> all = pixelPoints(curve);
        const QRect rect = plot.axisRect()->rect();
        // The view edges widened by one pixel; the drawn line must start and end exactly at these
        // x values.
        const double left = curve->keyAxis()->coordToPixel(0.3) - 1;
        const double right = curve->keyAxis()->coordToPixel(0.6) + 1;
        int first = 0;
        // first becomes the first point at or right of the left edge, and last one past the final
        // point within the right edge; the QVERIFY below requires points beyond both edges.
        while (all[first].x() < left)
            ++first;
        int last = first;
        while (last < all.size() && all[last].x() <= right)
            ++last;
        QVERIFY(first > 0 && last < all.size());

        const QVector<QPointF> drawn = drawnLine(curve);
        QVERIFY(drawn.size() > 2);
        // Perpendicular distance of p from the line through a and b, as the cross product over the
        // segment length; below 1e-6 counts as on the segment.
        const auto onSegment = [](const QPointF &p, const QPointF &a, const QPointF &b) {
            const QPointF d = b - a;
            const double cross = (p.x() - a.x()) * d.y() - (p.y() - a.y()) * d.x();
            return qAbs(cross) / std::hypot(d.x(), d.y()) < 1e-6;
        };
        QVERIFY(qFuzzyCompare(drawn.first().x(), left));
        QVERIFY(onSegment(drawn.first(), all[first - 1], all[first]));
        QVERIFY(qFuzzyCompare(drawn.last().x(), right));
        QVERIFY(onSegment(drawn.last(), all[last - 1], all[last]));
        const QVector<QPointF> inView = all.mid(first, last - first);
        // Every inner drawn point must be an actual data point within the widened edges.
        for (int i = 1; i + 1 < drawn.size(); ++i)
            QVERIFY2(inView.contains(drawn[i]), qPrintable(QString::number(i)));
        QVERIFY(rect.contains(drawn[1].toPoint()));

        // Keys that go back keep the library's clipped line of the whole trace.
        Plot outlinePlot;
        auto *outline = new DrawableAdaptiveCurve(outlinePlot.xAxis, outlinePlot.yAxis);
        for (const QPointF &p : awkwardCurve("outline", 3000))
            outline->addData(p.x(), p.y());
        outlinePlot.xAxis->setRange(30, 60);
        outlinePlot.yAxis->setRange(-25, 25);
        PlotTestSupport::layOut(&outlinePlot);
        QVector<QPointF> libraryLine;
        // The library's clipped line over the whole data range; when keys go back, the curve must
        // draw exactly this line thinned.
        outline->getCurveLines(&libraryLine, QCPDataRange(0, outline->dataCount()), outline->pen().widthF());
        QCOMPARE(drawnLine(outline), AdaptiveCurve::thinned(libraryLine));
    }

    void droppedPointsStayHittable()
    {
        Plot plot;
        plot.setInteractions(Plot::iRangeSelection);
        auto *curve = addSine<AdaptiveCurve>(&plot);
        const QVector<QPointF> all = pixelPoints(curve);
        const QVector<QPointF> drawn = AdaptiveCurve::thinned(all);
        // Starts at the middle and walks forward to the first pixel point that thinning dropped;
        // the dense sine guarantees there is one before the end.
        int dropped = sineCount / 2;
        while (drawn.contains(all[dropped]))
            ++dropped;

        QVariant details;
        // Hit testing still uses all the data: the distance at a dropped point is essentially
        // zero, and the reported range begins at its index.
        QVERIFY(curve->selectTest(all[dropped], true, &details) < 1e-9);
        QCOMPARE(details.value<QCPDataSelection>().dataRange(0).begin(), dropped);

        // toPoint() rounds to a whole pixel, so the plot may mark a neighbouring point; the check
        // allows up to two indices away.
        PlotTestSupport::sendMouse(&plot, QEvent::MouseMove, all[dropped].toPoint());
        QCOMPARE(plot.markedCurve(), static_cast<QCPCurve *>(curve));
        QVERIFY(qAbs(plot.markedDataIndex() - dropped) <= 2);
    }

    // Noise of tens of pixels between neighbouring points: the curve draws at most a few
    // points per pixel column, and the picture is the full line's to within a pixel.
    void drawsNoisyProfileAsTheFullLine()
    {
        constexpr int count = 200000;
        QVector<double> x(count), z(count);
        quint32 seed = 7;
        for (int i = 0; i < count; ++i) {
            // A linear congruential step with a fixed seed; bits 8 to 31 give a fraction in [0,
            // 1), centred to [-0.5, 0.5) and added to a slow sine, so neighbouring points jump by
            // many pixels.
            seed = seed * 1664525u + 1013904223u;
            // Keys run from 0 to 1999.99 in steps of 0.01, inside the view of -20 to 2020.
            x[i] = i * 0.01;
            z[i] = qSin(i / 3000.0) + ((seed >> 8) / double(1u << 24) - 0.5);
        }
        Plot adaptivePlot;
        auto *adaptive = new DrawableAdaptiveCurve(adaptivePlot.xAxis, adaptivePlot.yAxis);
        adaptive->setData(x, z);
        Plot fullPlot;
        auto *full = new DrawableCurve(fullPlot.xAxis, fullPlot.yAxis);
        full->setData(x, z);
        for (Plot *plot : {&adaptivePlot, &fullPlot}) {
            plot->xAxis->setRange(-20, 2020);
            plot->yAxis->setRange(-2, 2);
        }
        const QImage thinned = picture(adaptive, &adaptivePlot);
        const QImage whole = picture(full, &fullPlot);
        QCOMPARE(pixelsApart(thinned, whole), 0);
        QCOMPARE(pixelsApart(whole, thinned), 0);

        const QVector<QPointF> drawn = drawnLine(adaptive);
        // At most four points per pixel column of the 600-wide picture, plus the two ends.
        QVERIFY2(drawn.size() <= 4 * 600 + 2, qPrintable(QString::number(drawn.size())));
        // The first and last data points are drawn exactly where they lie.
        QCOMPARE(drawn.first(), adaptive->coordsToPixels(x.first(), z.first()));
        QCOMPARE(drawn.last(), adaptive->coordsToPixels(x.last(), z.last()));
    }

    void hitTestAnswersAsTheLibrary_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("zoomed");
        // Every awkward kind, unzoomed; the four kinds below are also zoomed so that many points
        // fall outside the view.
        for (const char *kind : {"walk", "outline", "loops", "repeats", "noise", "gaps", "allNaN"})
            QTest::newRow(kind) << QString(kind) << false;
        // Points out of view: the library's clipped line decides.
        for (const char *kind : {"walk", "outline", "loops", "gaps"})
            QTest::newRow(qPrintable(QString(kind) + " zoomed")) << QString(kind) << true;
    }

    // Distance and point, bit for bit, at points of the curve (ties between repeated
    // points), near it and far from it.
    void hitTestAnswersAsTheLibrary()
    {
        QFETCH(QString, kind);
        QFETCH(bool, zoomed);
        Plot plot;
        auto *curve = new AdaptiveCurve(plot.xAxis, plot.yAxis);
        // The reference curve shares the plot and axes and gets the same data, so both are asked
        // about identical pixels.
        auto *reference = new QCPCurve(plot.xAxis, plot.yAxis);
        for (const QPointF &p : awkwardCurve(kind, 3000)) {
            curve->addData(p.x(), p.y());
            reference->addData(p.x(), p.y());
        }
        plot.xAxis->setRange(zoomed ? 30 : -5, zoomed ? 60 : 105);
        plot.yAxis->setRange(zoomed ? -5 : -30, zoomed ? 5 : 30);
        PlotTestSupport::layOut(&plot);

        QVector<QPointF> queries;
        std::mt19937 random(3);
        const QRect r = plot.axisRect()->rect();
        // Queries reach five pixels past the axis rect on each side; each loop adds one fractional
        // and one whole-pixel position.
        std::uniform_real_distribution<double> x(r.left() - 5, r.right() + 5), y(r.top() - 5, r.bottom() + 5);
        for (int i = 0; i < 150; ++i)
            queries << QPointF(x(random), y(random)) << QPointF(qRound(x(random)), qRound(y(random)));
        const QVector<QPointF> onCurve = pixelPoints(curve);
        // Every 37th point of the curve itself, plus one shifted half a pixel right and three up,
        // so queries also hit exact ties between repeated points.
        for (int i = 0; i < onCurve.size(); i += 37)
            queries << onCurve[i] << onCurve[i] + QPointF(0.5, -3);
        // Positions that no pixel holds.
        const double nan = std::numeric_limits<double>::quiet_NaN();
        const double inf = std::numeric_limits<double>::infinity();
        const QPointF middle = QRectF(r).center();
        queries << QPointF(nan, middle.y()) << QPointF(middle.x(), nan) << QPointF(nan, nan)
                << QPointF(inf, middle.y()) << QPointF(middle.x(), -inf) << QPointF(1e12, middle.y());

        for (const QPointF &q : queries) {
            QVariant fast, plain;
            const double d = curve->selectTest(q, true, &fast);
            const double expected = reference->selectTest(q, true, &plain);
            const QString at = QString("at %1, %2: %3 instead of %4").arg(q.x()).arg(q.y()).arg(d).arg(expected);
            // Distances must be exactly equal, NaN is accepted only when both answers are NaN, and
            // the reported data selection must match too.
            QVERIFY2(d == expected || (std::isnan(d) && std::isnan(expected)), qPrintable(at));
            QCOMPARE(fast.value<QCPDataSelection>(), plain.value<QCPDataSelection>());
        }
    }

    void takesAntialiasingFromSettings_data()
    {
        QTest::addColumn<bool>("antialias");
        QTest::newRow("on") << true;
        QTest::newRow("off") << false;
    }

    void takesAntialiasingFromSettings()
    {
        QFETCH(bool, antialias);
        // Set before construction, since the curve takes the flag when it is created.
        Settings::instance().antialias = antialias;
        Plot plot;
        auto *curve = new AdaptiveCurve(plot.xAxis, plot.yAxis);
        QCOMPARE(curve->antialiased(), antialias);
        // Building the curve on the plot's axes registers it as the plot's curve 0.
        QCOMPARE(plot.curve(0), static_cast<QCPCurve *>(curve));
        // The meta-object must name AdaptiveCurve itself, not a base class.
        QCOMPARE(curve->metaObject()->className(), "AdaptiveCurve");
    }
};

ARDENTIX_TEST_MAIN(TestAdaptiveCurve)
#include "tst_adaptivecurve.moc"
