#include "AdaptiveCurve.h"
#include "Plot.h"
#include "PlotTestSupport.h"
#include "Settings.h"
#include "TestEnvironment.h"

#include <QPaintEngine>
#include <QtMath>

namespace {

// A paint device that records the polylines and lines drawn on it.
class RecordingEngine : public QPaintEngine
{
public:
    RecordingEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}
    bool begin(QPaintDevice *) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState &) override {}
    void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override {}
    void drawPath(const QPainterPath &) override {}
    void drawTextItem(const QPointF &, const QTextItem &) override {}
    Type type() const override { return QPaintEngine::User; }
    void drawPolygon(const QPointF *points, int count, PolygonDrawMode mode) override
    {
        if (mode == PolylineMode)
            polylines << QVector<QPointF>(points, points + count);
    }
    void drawLines(const QLineF *, int count) override { lineCount += count; }

    QVector<QVector<QPointF>> polylines;
    int lineCount = 0;
};

class RecordingDevice : public QPaintDevice
{
public:
    QPaintEngine *paintEngine() const override { return &engine; }
    mutable RecordingEngine engine;

protected:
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
    QCPSelectionDecorator *decorator() const { return mSelectionDecorator; }
};
struct DrawableCurve : QCPCurve
{
    using QCPCurve::QCPCurve;
    using QCPCurve::draw;
};

constexpr int sineCount = 10000;

template<class Curve>
Curve *addSine(Plot *plot)
{
    auto *curve = new Curve(plot->xAxis, plot->yAxis);
    for (int i = 0; i < sineCount; ++i) {
        const double x = double(i) / (sineCount - 1);
        curve->addData(x, qSin(2 * M_PI * 3 * x));
    }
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
        QCPPainter painter(&device);
        curve->draw(&painter);
    }
    if (device.engine.lineCount != 0)
        return {};
    QVector<QVector<QPointF>> parts;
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
    for (const QVector<QPointF> &part : drawnParts(curve))
        line += part;
    return line;
}

QVector<QPointF> pixelPoints(const QCPCurve *curve)
{
    QVector<QPointF> points;
    for (auto it = curve->data()->constBegin(); it != curve->data()->constEnd(); ++it)
        points << curve->coordsToPixels(it->key, it->value);
    return points;
}

// The curve's picture alone: black on white, no axes, no antialiasing.
QImage picture(QCPCurve *curve, Plot *plot)
{
    curve->setPen(QPen(Qt::black, 1));
    curve->setAntialiased(false);
    for (QCPAxis *axis : plot->axisRect()->axes())
        axis->setVisible(false);
    plot->xAxis->grid()->setVisible(false);
    plot->yAxis->grid()->setVisible(false);
    PlotTestSupport::layOut(plot, 600, 300);
    return plot->toPixmap(600, 300, 1.0).toImage().convertToFormat(QImage::Format_RGB32);
}

// Dark pixels of a that have no dark pixel of b within one pixel.
int pixelsApart(const QImage &a, const QImage &b)
{
    const auto dark = [](const QImage &image, int x, int y) {
        return x >= 0 && y >= 0 && x < image.width() && y < image.height() && qGray(image.pixel(x, y)) < 128;
    };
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
        QTest::newRow("two points on one pixel")
            << QVector<QPointF>{{5, 5}, {5.2, 5.1}} << QVector<QPointF>{{5, 5}, {5.2, 5.1}};
        QTest::newRow("steps of exactly one pixel; last point dropped")
            << QVector<QPointF>{{0, 0}, {1, 0}, {2, 0}, {3, 0}}
            << QVector<QPointF>{{0, 0}, {2, 0}};
        QTest::newRow("sub-pixel then jump")
            << QVector<QPointF>{{0, 0}, {0.5, 0.5}, {3, 3}} << QVector<QPointF>{{0, 0}, {3, 3}};
        QTest::newRow("backwards and downwards count too")
            << QVector<QPointF>{{5, 5}, {3.9, 5}, {3.9, 6}, {3.9, 3.8}}
            << QVector<QPointF>{{5, 5}, {3.9, 5}, {3.9, 3.8}};
        QTest::newRow("slow drift measured from the last kept point")
            << QVector<QPointF>{{0, 0}, {0.6, 0}, {1.2, 0}, {1.8, 0}, {2.4, 0}, {3.0, 0}}
            << QVector<QPointF>{{0, 0}, {1.2, 0}, {2.4, 0}};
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
        auto *curve = addSine<DrawableAdaptiveCurve>(&plot);
        const QVector<QPointF> all = pixelPoints(curve);
        QCOMPARE(all.size(), sineCount);

        const QVector<QPointF> drawn = drawnLine(curve);
        QCOMPARE(drawn, AdaptiveCurve::thinned(all));
        // Bounded by the pixels the sine crosses, not by its points.
        QVERIFY2(drawn.size() < 1500, qPrintable(QString::number(drawn.size())));
        QCOMPARE(curve->data()->size(), sineCount);

        // The same data as a plain curve reaches the painter point for point.
        Plot other;
        auto *plain = addSine<DrawableCurve>(&other);
        QCOMPARE(drawnLine(plain), pixelPoints(plain));
    }

    void drawsLibraryLineThinnedPerPart_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::newRow("whole trace") << "";
        QTest::newRow("zoomed in, line clipped by the library") << "zoom";
        QTest::newRow("selected range") << "selection";
        QTest::newRow("selected range, zoomed in") << "selection zoom";
        QTest::newRow("scatter symbols") << "scatters";
        QTest::newRow("reversed value axis") << "reversed";
        QTest::newRow("fill") << "brush";
    }

    void drawsLibraryLineThinnedPerPart()
    {
        QFETCH(QString, setup);
        Plot plot;
        auto *curve = addSine<DrawableAdaptiveCurve>(&plot);
        curve->setSelectable(QCP::stDataRange);
        if (setup.contains("zoom"))
            plot.xAxis->setRange(0.3, 0.6);
        if (setup.contains("selection"))
            curve->setSelection(QCPDataSelection(QCPDataRange(2000, 5000)));
        if (setup.contains("scatters"))
            curve->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssDisc, 4));
        if (setup.contains("reversed"))
            plot.yAxis->setRangeReversed(true);
        if (setup.contains("brush"))
            curve->setBrush(QColor(0, 0, 255, 60));
        plot.replot();

        // What QCPCurve::draw hands to drawCurveLine, part by part, thinned.
        QList<QCPDataRange> selected, unselected;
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
        QVERIFY2(points < sineCount / 4, qPrintable(QString::number(points)));
    }

    void droppedPointsStayHittable()
    {
        Plot plot;
        plot.setInteractions(Plot::iRangeSelection);
        auto *curve = addSine<AdaptiveCurve>(&plot);
        const QVector<QPointF> all = pixelPoints(curve);
        const QVector<QPointF> drawn = AdaptiveCurve::thinned(all);
        int dropped = sineCount / 2;
        while (drawn.contains(all[dropped]))
            ++dropped;

        QVariant details;
        QVERIFY(curve->selectTest(all[dropped], true, &details) < 1e-9);
        QCOMPARE(details.value<QCPDataSelection>().dataRange(0).begin(), dropped);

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
            seed = seed * 1664525u + 1013904223u;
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
        QVERIFY2(drawn.size() <= 4 * 600 + 2, qPrintable(QString::number(drawn.size())));
        QCOMPARE(drawn.first(), adaptive->coordsToPixels(x.first(), z.first()));
        QCOMPARE(drawn.last(), adaptive->coordsToPixels(x.last(), z.last()));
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
        Settings::instance().antialias = antialias;
        Plot plot;
        auto *curve = new AdaptiveCurve(plot.xAxis, plot.yAxis);
        QCOMPARE(curve->antialiased(), antialias);
        QCOMPARE(plot.curve(0), static_cast<QCPCurve *>(curve));
        QCOMPARE(curve->metaObject()->className(), "AdaptiveCurve");
    }
};

ARDENTIX_TEST_MAIN(TestAdaptiveCurve)
#include "tst_adaptivecurve.moc"
