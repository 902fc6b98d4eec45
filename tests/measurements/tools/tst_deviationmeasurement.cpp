/*
 * Tests the straightness, first and second derivative, and distance-from-drawing tools on sampled
 * contours through ContourPlotFixture. Most tests choose a tool, drag over a range of sample
 * indices and click to place the base line. They then recompute the expected value independently
 * from the same samples: residuals of an Algos::RMS fit, an analytic sine derivative, or the mean
 * of distanceToDrawing. Further checks cover the error graph drawn for the profile, its label and
 * tick labels, the value text and the status line. Degenerate ranges are tested by building a tool
 * directly and setting its segment without the mouse.
 */
#include "AdaptiveCurve.h"
#include "CompositeShape.h"
#include "ContourPlotFixture.h"
#include "DerivationMeasurement.h"
#include "DrawingShapes.h"
#include "ErrorGraph.h"
#include "ErrorPlane.h"
#include "RMS.h"
#include "RMSEMeasurement.h"
#include "Settings.h"
#include "TestEnvironment.h"

#include <cmath>

namespace {

template <typename F>
void sample(double x0, double x1, double step, F z, QVector<double> *xs, QVector<double> *zs)
{
    // n intervals give n + 1 samples with both ends included; for 0..10 at step 0.01, n = 1000 and
    // there are 1001 samples. qRound stops floating error in the division from dropping the last
    // sample.
    const int n = qRound((x1 - x0) / step);
    for (int i = 0; i <= n; ++i) {
        xs->append(x0 + i * step);
        // z is evaluated at the x just appended, so the two vectors always have equal length.
        zs->append(z(xs->last()));
    }
}

// Drags over points [from, to] and places the base line at a plot point.
Measurement *measure(ContourPlotFixture &f, AdaptiveCurve *c, E_MEASUREMENTS code, int from, int to,
                     const QPointF &base)
{
    f.choose(code);
    f.drag(f.pointPixel(c, from), f.pointPixel(c, to));
    f.click(f.pixel(base));
    // Each caller uses a fresh fixture, so value(0) is the tool just placed.
    return f.manager->measurements().value(0);
}

bool noNanOrInf(const QString &s)
{
    // The match is case-insensitive, so "NaN", "nan", "inf" and "-inf" are all caught; any other
    // text containing these letters fails as well.
    return !s.contains(QStringLiteral("nan"), Qt::CaseInsensitive)
        && !s.contains(QStringLiteral("inf"), Qt::CaseInsensitive);
}

} // namespace

class TestDeviationMeasurement : public QObject
{
    Q_OBJECT

private slots:
    void straightness_data()
    {
        // Amplitude 0 gives a straight line, so the residuals and the graph must be flat.
        QTest::addColumn<double>("amplitude");
        QTest::newRow("line plus sine") << 0.003;
        QTest::newRow("line") << 0.0;
    }
    void straightness()
    {
        QFETCH(double, amplitude);
        ContourPlotFixture f;
        QVector<double> x, z;
        sample(0, 10, 0.01, [&](double xi) { return 0.5 + 0.02 * xi + amplitude * std::sin(xi * 2.7); },
               &x, &z);
        AdaptiveCurve *c = f.addContour(x, z);
        // Samples 100..900 cover x = 1..9. The base is clicked at z = 0.4, below the profile's
        // lowest value of about 0.5.
        Measurement *tool = measure(f, c, E_MEASUREMENTS::RMSE, 100, 900, QPointF(5, 0.4));
        QVERIFY(tool && tool->isFinished());
        const Segment s = tool->segments().first();
        // The segment is half-open, [begin, end), so it holds end − begin samples.
        QVector<double> sx = x.mid(int(s.begin), int(s.end - s.begin));
        QVector<double> sz = z.mid(int(s.begin), int(s.end - s.begin));
        const Algos::RMS fit(sx, sz);
        // The expected value is the peak-to-valley of the residuals from the least-squares line
        // over the same samples.
        double lo = 1e300, hi = -1e300;
        for (int i = 0; i < sx.size(); ++i) {
            lo = qMin(lo, sz[i] - fit.value(sx[i]));
            hi = qMax(hi, sz[i] - fit.value(sx[i]));
        }
        QVERIFY2(qAbs(tool->value() - (hi - lo)) < 1e-9, qPrintable(tool->valueText()));
        QCOMPARE(tool->valueText(), QString::number(hi - lo, 'f', 6) + QStringLiteral("мм"));
        QCOMPARE(f.lastStatus(), QStringLiteral("Отклонение от прямой: ") + tool->valueText());
        auto *e = static_cast<ErrorMeasurement *>(tool);
        // The base line lies where the mouse put it (within a pixel), below the range.
        const double pixelY = f.plot->yAxis->pixelToCoord(f.pixel(QPointF(5, 0.4)).y());
        QVERIFY(qAbs(e->baseY() - pixelY) < 1e-6);
        const auto curve = e->graph()->curve()->data();
        // The error graph holds one point per sample of the segment.
        QCOMPARE(curve->size(), sx.size());
        if (amplitude == 0) {
            for (const auto &p : *curve)
                QVERIFY(qAbs(p.value - e->baseY()) < 1e-6);
        }
    }

    // A base line above the lowest point is mirrored below it.
    void baseLineMirroredBelowTheLowestPoint()
    {
        ContourPlotFixture f;
        // Sample heights are 3, 2, 4, 2.5 and 1; the drag below covers all five.
        AdaptiveCurve *c = f.addContour({0, 1, 2, 3, 4}, {3, 2, 4, 2.5, 1});
        f.setRangeMm(-1, 5, -2, 6);
        f.choose(E_MEASUREMENTS::RMSE);
        f.drag(f.pointPixel(c, 0), f.pointPixel(c, 4));
        f.move(f.pixel(QPointF(2, 5)));
        auto *tool = qobject_cast<ErrorMeasurement *>(f.current());
        QVERIFY(tool);
        // The last point (1) is not compared: the lowest is 2.
        QCOMPARE(tool->lowestValue(), 2.0);
        const double mouseY = f.plot->yAxis->pixelToCoord(f.pixel(QPointF(2, 5)).y());
        // With a lowest value of 2, a mouse near z = 5 is reflected about it: 2 − (mouseY − 2) = 4
        // − mouseY ≈ −1.
        QVERIFY(qAbs(tool->baseY() - (4 - mouseY)) < 1e-6);
        QVERIFY(qAbs(tool->baseY() - (-1)) < 0.05);
    }

    // z = a·sin(2πx/λ): dz/dx spans 2·2πa/λ in every unit, d²z/dx² 2a(2π/λ)² per unit.
    void derivatives_data()
    {
        QTest::addColumn<int>("unit");
        QTest::addColumn<int>("degree");
        // Three units times two degrees give six rows.
        for (int unit : {0, 1, 2}) {
            for (int degree : {1, 2})
                QTest::newRow(qPrintable(QString("unit %1, degree %2").arg(unit).arg(degree)))
                    << unit << degree;
        }
    }
    void derivatives()
    {
        QFETCH(int, unit);
        QFETCH(int, degree);
        // The fixture takes the unit, and f.scale() converts millimetres into it. Both coordinates
        // of the base click are multiplied by it.
        ContourPlotFixture f(unit);
        const double a = 0.01, lambda = 2;
        QVector<double> x, z;
        // Step 0.005 over 0..10 gives 2001 samples, so indices 0..2000 span the whole contour:
        // five periods of λ = 2.
        sample(0, 10, 0.005, [&](double xi) { return a * std::sin(2 * M_PI * xi / lambda); }, &x, &z);
        AdaptiveCurve *c = f.addContour(x, z);
        const double s = f.scale();
        Measurement *tool = measure(f, c, degree == 1 ? E_MEASUREMENTS::DERIVATION_1
                                                      : E_MEASUREMENTS::DERIVATION_2,
                                    0, 2000, QPointF(5 * s, -0.02 * s));
        QVERIFY(tool);
        QCOMPARE(tool->type(), 19);
        QCOMPARE(tool->name(), QStringLiteral("Производная степени ") + QString::number(degree));
        const double w = 2 * M_PI / lambda;
        // With w = π, the first derivative is 2·0.01·π ≈ 0.0628 in every unit. The second is
        // 2·0.01·π² ≈ 0.197 divided by s, because both axes scale by s and z'' goes as s/s². The
        // tolerance is 1 %.
        const double expected = degree == 1 ? 2 * a * w : 2 * a * w * w / s;
        QVERIFY2(qAbs(tool->value() - expected) < 0.01 * expected,
                 qPrintable(QString("%1 vs %2").arg(tool->value()).arg(expected)));
    }

    // The tool of code 35 measures against the drawings placed on its plot, as they lie.
    void distanceFromADrawing()
    {
        ContourPlotFixture f;
        QVector<double> x, z;
        // z stays within 1 ± 0.01 over 401 samples.
        sample(0, 4, 0.01, [](double xi) { return 1.0 + 0.01 * std::sin(xi * 3); }, &x, &z);
        AdaptiveCurve *c = f.addContour(x, z);
        // The samples measured next, 50..350, cover x = 0.5..3.5.
        f.setRangeMm(-0.5, 4.5, 0, 1.2);

        // No drawing yet: unknown, no graph, no label.
        Measurement *none = measure(f, c, E_MEASUREMENTS::ERROR_PLANE, 50, 350, QPointF(2, 0.3));
        QVERIFY(none && none->isFinished());
        QCOMPARE(none->valueText(), QStringLiteral("неизвестно"));
        QCOMPARE(none->value(), 0.0);
        auto *e = static_cast<ErrorMeasurement *>(none);
        QVERIFY(e->graph()->curve()->data()->isEmpty());
        QVERIFY(!e->label()->visible());
        QVERIFY(noNanOrInf(f.lastStatus()));

        auto *shape = new CompositeShape(f.plot);
        auto *line = new QCPItemLine(f.plot);
        // A horizontal line at z = 1.05 from x = −1 to 10 lies over the whole measured stretch.
        line->start->setCoords(-1, 1.05);
        line->end->setCoords(10, 1.05);
        shape->addItems({line});
        addDrawingShape(f.plot, shape);
        // The value is checked only after recalculateAll, which runs after the drawing is added.
        f.manager->recalculateAll();
        const Segment s = none->segments().first();
        double sum = 0;
        for (int i = int(s.begin); i < int(s.end); ++i)
            sum += distanceToDrawing(f.plot, x[i], z[i]);
        const double mean = sum / int(s.end - s.begin);
        // The distance from z ≈ 1 ± 0.01 to 1.05 averages about 0.05; a tolerance of 0.011 leaves
        // room for the sine.
        QVERIFY(qAbs(mean - 0.05) < 0.011);
        QVERIFY2(qAbs(none->value() - mean) < 1e-12, qPrintable(none->valueText()));
        QCOMPARE(none->valueText(), QString::number(mean, 'f', 6) + QStringLiteral("мм"));
        QCOMPARE(e->graph()->curve()->data()->size(), int(s.end - s.begin));
        QVERIFY(e->label()->visible());
        QVERIFY(!e->graph()->tickLabels().isEmpty());

        // Moved, the drawing is measured where it lies now.
        shape->moveBy(0, 0.02);
        f.manager->recalculateAll();
        double movedSum = 0;
        for (int i = int(s.begin); i < int(s.end); ++i)
            movedSum += distanceToDrawing(f.plot, x[i], z[i]);
        const double movedMean = movedSum / int(s.end - s.begin);
        // Moved up by 0.02, the line sits at 1.07, so the mean becomes about 0.07.
        QVERIFY(qAbs(movedMean - 0.07) < 0.011);
        QVERIFY2(qAbs(none->value() - movedMean) < 1e-12, qPrintable(none->valueText()));

        // The drawing removed: unknown again, and its graph goes with it.
        removeDrawingShape(f.plot, shape);
        // The shape is removed from the plot's drawings first and deleted only afterwards.
        delete shape;
        f.manager->recalculateAll();
        QCOMPARE(none->valueText(), QStringLiteral("неизвестно"));
        QCOMPARE(none->value(), 0.0);
        QVERIFY(e->graph()->curve()->data()->isEmpty());
        QVERIFY(e->graph()->tickLabels().isEmpty());
        // With no value, both axis lines of the graph are hidden.
        QVERIFY(!e->graph()->axisLine(0)->visible() && !e->graph()->axisLine(1)->visible());
        QVERIFY(!e->label()->visible());
    }

    // A one-point span, or one that the derivative's 100 µm smoothing trims to a single
    // point: no value, no "nan" or "inf" in any text, nothing drawn.
    void degenerateRanges_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("points");
        QTest::addColumn<double>("stepMm");
        // The columns give the tool, the number of samples in the segment, and the sample step in
        // millimetres.
        QTest::newRow("straightness of one point") << int(E_MEASUREMENTS::RMSE) << 1 << 0.01;
        QTest::newRow("first derivative of one point") << int(E_MEASUREMENTS::DERIVATION_1) << 1 << 0.01;
        QTest::newRow("second derivative of one point") << int(E_MEASUREMENTS::DERIVATION_2) << 1 << 0.01;
        // 120 µm: the smoothing keeps only the middle point.
        QTest::newRow("first derivative trimmed away") << int(E_MEASUREMENTS::DERIVATION_1) << 3 << 0.06;
        QTest::newRow("second derivative trimmed away") << int(E_MEASUREMENTS::DERIVATION_2) << 3 << 0.06;
    }
    void degenerateRanges()
    {
        QFETCH(int, code);
        QFETCH(int, points);
        QFETCH(double, stepMm);
        ContourPlotFixture f;
        QVector<double> x, z;
        // Step 0.01 gives 121 samples and step 0.06 gives 21; either way, indices 10..12 exist.
        sample(0, 1.2, stepMm, [](double xi) { return 0.1 * xi * xi; }, &x, &z);
        AdaptiveCurve *c = f.addContour(x, z);
        QScopedPointer<ErrorMeasurement> tool;
        // The tool is built directly and owned by the scoped pointer, so one- and three-sample
        // segments need no mouse path.
        if (code == int(E_MEASUREMENTS::RMSE))
            tool.reset(new RMSEMeasurement(f.plot));
        else
            tool.reset(new DerivationMeasurement(f.plot, code == int(E_MEASUREMENTS::DERIVATION_1) ? 1 : 2));
        QStringList statuses;
        // Every status text emitted is collected and later checked for nan or inf.
        connect(tool.data(), &Measurement::statusText, [&](const QString &s) { statuses << s; });
        // The segment [10, 10 + points) holds exactly `points` samples; three at step 0.06 span
        // 0.12 mm.
        tool->setSegment(10, 10 + points, c);
        tool->recalculate();
        for (const QString &s : qAsConst(statuses))
            QVERIFY2(noNanOrInf(s), qPrintable(s));
        QCOMPARE(tool->valueText(), QStringLiteral("неизвестно"));
        QCOMPARE(tool->value(), 0.0);
        QVERIFY(!tool->label()->visible());
        for (QCPItemText *t : tool->graph()->tickLabels())
            QVERIFY(noNanOrInf(t->text()));
    }
};

ARDENTIX_TEST_MAIN(TestDeviationMeasurement)
#include "tst_deviationmeasurement.moc"
