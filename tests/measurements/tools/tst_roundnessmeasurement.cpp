#include "AdaptiveCurve.h"
#include "ContourPlotFixture.h"
#include "FixedRadiusSearch.h"
#include "ErrorGraph.h"
#include "RDEMSpecified.h"
#include "RDEMWithPolarGraph.h"
#include "RDEMeasurement.h"
#include "RadiusDisplacementErrorMeasurementByTwoSegment.h"
#include "Settings.h"
#include "TestEnvironment.h"
#include "ThreadCpuClock.h"

#include <QApplication>
#include <QInputDialog>
#include <QTimer>

#include <cmath>
#include <numeric>

namespace {

// Points of r(θ) = r + wave·sin(periods·θ) about (0, 0) from a0 to a1 degrees.
void wavyArc(double r, double wave, int periods, double a0, double a1, int n, QVector<double> *x,
             QVector<double> *z)
{
    for (int i = 0; i < n; ++i) {
        const double a = (a0 + (a1 - a0) * i / (n - 1)) * M_PI / 180;
        const double ri = r + wave * std::sin(periods * a);
        x->append(ri * std::cos(a));
        z->append(ri * std::sin(a));
    }
}

// The roundness tool of a code, built directly (n = 2 ranges for 16 and 17).
ErrorMeasurement *roundnessTool(int code, Plot *plot)
{
    switch (E_MEASUREMENTS(code)) {
    case E_MEASUREMENTS::RDE:
        return new RDEMeasurement(plot);
    case E_MEASUREMENTS::RDE_SPECIFIED:
        return new RDEMSpecified(plot, 1);
    case E_MEASUREMENTS::RDE_FILTER:
        return new RadiusDisplacementFilterErrorMeasurement(plot);
    case E_MEASUREMENTS::RDE_BY_TWO_SEGMENT:
        return new RadiusDisplacementErrorMeasurementByTwoSegment(plot, 2);
    case E_MEASUREMENTS::RDE_FILTER_BY_TWO_SEGMENT:
        return new RDEMFilterByTwoSegment(plot, 2);
    default:
        return new RDEMWithPolarGraph(plot);
    }
}

double distance(const QPointF &a, const QPointF &b)
{
    return std::hypot(a.x() - b.x(), a.y() - b.y());
}

bool clean(const QString &s)
{
    return !s.contains(QStringLiteral("nan"), Qt::CaseInsensitive)
        && !s.contains(QStringLiteral("inf"), Qt::CaseInsensitive);
}

} // namespace

class TestRoundnessMeasurement : public QObject
{
    Q_OBJECT

private slots:
    void roundnessAboutTheFittedCircle_data()
    {
        QTest::addColumn<double>("wave");
        QTest::newRow("2 µm radial wave") << 0.002;
        QTest::newRow("exact circle") << 0.0;
    }
    void roundnessAboutTheFittedCircle()
    {
        QFETCH(double, wave);
        ContourPlotFixture f;
        QVector<double> x, z;
        // The whole circle: a fit to a part of it would take up part of the wave.
        wavyArc(5, wave, 20, 0, 359.9, 3600, &x, &z);
        AdaptiveCurve *c = f.addContour(x, z);
        f.setRangeMm(-6, 6, -8, 6);
        RDEMeasurement tool(f.plot);
        QStringList statuses;
        connect(&tool, &Measurement::statusText, [&](const QString &s) { statuses << s; });
        tool.setSegment(0, 3600, c);
        tool.recalculate();
        QCOMPARE(tool.type(), 13);
        if (wave == 0)
            QVERIFY2(tool.value() < 1e-9, qPrintable(tool.valueText()));
        else
            QVERIFY2(qAbs(tool.value() - 2 * wave) < 0.02 * 2 * wave, qPrintable(tool.valueText()));
        QVERIFY(tool.circle()->visible());
        QVERIFY(qAbs(tool.circleRadius() - 5) < 1e-6);
        QCOMPARE(statuses.last(), QStringLiteral("Отклонение от окружности: ") + tool.valueText());
    }

    // The moving median smooths the deviations from the same fitted circle.
    void filteredRoundness()
    {
        ContourPlotFixture f;
        QVector<double> x, z;
        wavyArc(5, 0.002, 20, 200, 340, 1401, &x, &z);
        AdaptiveCurve *c = f.addContour(x, z);
        RadiusDisplacementFilterErrorMeasurement tool(f.plot);
        RDEMeasurement plain(f.plot);
        for (RadiusDisplacementErrorMeasurement *m : {static_cast<RadiusDisplacementErrorMeasurement *>(&tool),
                                                      static_cast<RadiusDisplacementErrorMeasurement *>(&plain)}) {
            m->setSegment(0, 1401, c);
            m->recalculate();
        }
        const TData d = circleDeviations(c, 0, 1401, plain.circleCentre(), plain.circleRadius());
        const QVector<double> smoothed = movingMedian(d[0], d[1], 0.25);
        const auto mm = std::minmax_element(smoothed.begin(), smoothed.end());
        QCOMPARE(tool.value(), *mm.second - *mm.first);
        QVERIFY(tool.value() < plain.value());
        QCOMPARE(tool.type(), 13);
        QCOMPARE(tool.groupName(), QStringLiteral("Отклонения от радиуса с фильтрацией"));
    }

    // Deviations drawn around the circle: the largest on it, the smallest one box height
    // outside, each point on its ray from the centre; axis lines run outwards from the
    // span's ends.
    void polarGraph_data()
    {
        QTest::addColumn<double>("wave");
        QTest::newRow("2 µm radial wave") << 0.002;
        QTest::newRow("exact circle") << 0.0;
    }
    void polarGraph()
    {
        QFETCH(double, wave);
        ContourPlotFixture f;
        QVector<double> x, z;
        wavyArc(5, wave, 20, 0, 359.9, 3600, &x, &z);
        AdaptiveCurve *c = f.addContour(x, z);
        f.setRangeMm(-8, 8, -14, 8);
        f.choose(E_MEASUREMENTS::RDE_WITH_POLAR_GRAPH);
        f.drag(f.pointPixel(c, 1900), f.pointPixel(c, 3500));
        f.click(f.pixel(QPointF(0, -7)));
        auto *tool = qobject_cast<RDEMWithPolarGraph *>(f.manager->measurements().value(0));
        QVERIFY(tool && tool->isFinished());
        QCOMPARE(tool->type(), 18);
        QCOMPARE(f.lastStatus(), QStringLiteral("Отклонение от окружности: ") + tool->valueText());
        const QPointF centre = tool->circleCentre();
        const double r = tool->circleRadius();
        QVERIFY(qAbs(r - 5) < 0.01);
        const double h = tool->lowestValue() - tool->baseY();
        QVERIFY(h > 0.5);
        const Segment s = tool->segments().first();
        const TData d = circleDeviations(c, s.begin, s.end, centre, r);
        const auto mm = std::minmax_element(d[1].begin(), d[1].end());
        if (wave > 0)
            QCOMPARE(tool->value(), *mm.second - *mm.first);
        else
            QVERIFY2(tool->value() < 1e-9, qPrintable(tool->valueText()));
        const auto graph = tool->graph()->curve()->data();
        QCOMPARE(graph->size(), d[0].size());
        int i = 0;
        for (auto p = graph->constBegin(); p != graph->constEnd(); ++p, ++i) {
            const QPointF g(p->key, p->value);
            const QPointF point(x[int(s.begin) + i], z[int(s.begin) + i]);
            const double rho = distance(g, centre);
            const double want = wave > 0 ? r + h * (*mm.second - d[1][i]) / (*mm.second - *mm.first) : r + h;
            QVERIFY2(qAbs(rho - want) < 1e-6 * r, qPrintable(QString("%1: %2 vs %3").arg(i).arg(rho).arg(want)));
            // On the ray through the point.
            const double cross = (g.x() - centre.x()) * (point.y() - centre.y())
                - (g.y() - centre.y()) * (point.x() - centre.x());
            QVERIFY(qAbs(cross) < 1e-6 * r * rho);
        }
        for (int a = 0; a < 2; ++a) {
            const QPointF from = tool->graph()->axisLine(a)->start->coords();
            const QPointF to = tool->graph()->axisLine(a)->end->coords();
            const QPointF end(x[a == 0 ? int(s.begin) : int(s.end) - 1], z[a == 0 ? int(s.begin) : int(s.end) - 1]);
            QVERIFY(distance(from, end) < 1e-5);
            QVERIFY(distance(to, centre) > distance(from, centre) + 0.5 * h);
            QVERIFY(qAbs(distance(to, centre) - distance(from, centre) - distance(to, from)) < 1e-4);
        }
        QVERIFY(tool->circle()->visible());
        QVERIFY(tool->label()->visible());
    }

    // A point inside the circle deviates positively.
    void insideIsPositive()
    {
        ContourPlotFixture f;
        AdaptiveCurve *c = f.addContour({3, 0, -3}, {4, 4.9, 4});
        const TData d = circleDeviations(c, 0, 3, QPointF(0, 0), 5);
        QCOMPARE(d[1][0], 0.0);
        QVERIFY(qAbs(d[1][1] - 0.1) < 1e-12);
    }

    // Three ranges: every point from the leftmost start to the rightmost end, each x once,
    // sorted by x, wherever the ranges lie and whichever order they came in.
    void threeRangesCoverTheSpan()
    {
        ContourPlotFixture f;
        QVector<double> x, z;
        wavyArc(5, 0, 0, 200, 340, 141, &x, &z);
        AdaptiveCurve *c = f.addContour(x, z);
        const TData d = multiRangeCircleDeviations(c, {100, 10, 60}, {120, 30, 70}, QPointF(0, 0), 5);
        QCOMPARE(d[0].size(), 120 - 10);
        for (int i = 0; i < d[0].size(); ++i) {
            QCOMPARE(d[0][i], x[10 + i]);
            QVERIFY(qAbs(d[1][i]) < 1e-12);
        }
    }

    // A wall gives two points one x: the one met first (ranges in their order, then the
    // span) stands for it.
    void repeatedXKeepsItsFirstOccurrence()
    {
        ContourPlotFixture f;
        AdaptiveCurve *c = f.addContour({0, 1, 1, 2, 3}, {5, 4, 3, 2, 1});
        const TData d = multiRangeCircleDeviations(c, {2, 0}, {4, 2}, QPointF(0, 0), 5);
        QCOMPARE(d[0], (QVector<double>{0, 1, 2}));
        QCOMPARE(d[1][0], 0.0);
        QCOMPARE(d[1][1], 5 - std::sqrt(1.0 + 9));
        QCOMPARE(d[1][2], 5 - std::sqrt(4.0 + 4));
    }

    // Against the plain rule (each range in order, then the span, a point only when its x
    // is not yet taken, sorted by x) on curves whose x go back and forth and repeat, with
    // ranges that overlap, come in any order or reach past the data. Half the curves
    // jump about; the others mostly rise in long runs that turn back a little now and
    // then, as a contour with walls does.
    void multiRangeDeviationsFollowThePlainRule()
    {
        ContourPlotFixture f;
        quint32 seed = 7;
        const auto next = [&seed](int bound) {
            seed = seed * 1664525u + 1013904223u;
            return int((seed >> 8) % quint32(bound));
        };
        for (int round = 0; round < 20; ++round) {
            QVector<double> x, z;
            for (int i = 0; i < 300; ++i) {
                if (round % 2 == 0)
                    x << 0.01 * next(120);
                else
                    x << 0.001 * std::round(4 * i + 40 * std::pow(std::sin(0.05 * i * (1 + round % 3)), 9));
                z << 0.01 * next(100) - 6;
            }
            AdaptiveCurve *c = f.addContour(x, z);
            QVector<quint64> begins, ends;
            for (int r = 0; r < 3; ++r) {
                const int b = next(300);
                begins << quint64(b);
                ends << quint64(b + next(120));
            }
            const QPointF centre(0.3, 0.2);
            QVector<double> wantX, wantD;
            const auto take = [&](quint64 b, quint64 e) {
                for (quint64 i = b; i < qMin<quint64>(e, 300); ++i) {
                    if (wantX.contains(x[int(i)]))
                        continue;
                    wantX << x[int(i)];
                    wantD << 5 - std::hypot(x[int(i)] - centre.x(), z[int(i)] - centre.y());
                }
            };
            for (int r = 0; r < 3; ++r)
                take(begins[r], ends[r]);
            take(*std::min_element(begins.begin(), begins.end()),
                 *std::max_element(ends.begin(), ends.end()));
            QVector<int> order(wantX.size());
            std::iota(order.begin(), order.end(), 0);
            std::sort(order.begin(), order.end(), [&](int a, int b) { return wantX[a] < wantX[b]; });
            const TData d = multiRangeCircleDeviations(c, begins, ends, centre, 5);
            QCOMPARE(d[0].size(), order.size());
            for (int i = 0; i < order.size(); ++i) {
                QCOMPARE(d[0][i], wantX[order[i]]);
                QVERIFY(qAbs(d[1][i] - wantD[order[i]]) < 1e-12);
            }
        }
    }

    void multiRangeToolAsksForEveryRange()
    {
        ContourPlotFixture f;
        QVector<double> x, z;
        wavyArc(5, 0.002, 20, 198, 342, 1441, &x, &z);
        AdaptiveCurve *c = f.addContour(x, z);
        f.setRangeMm(-6, 6, -8, 1);
        QTimer::singleShot(0, [] {
            if (auto *d = qobject_cast<QInputDialog *>(QApplication::activeModalWidget())) {
                d->setIntValue(3);
                d->accept();
            }
        });
        f.choose(E_MEASUREMENTS::RDE_BY_TWO_SEGMENT);
        f.drag(f.pointPixel(c, 0), f.pointPixel(c, 200));
        f.move(f.pointPixel(c, 500));
        QCOMPARE(f.lastStatus(), QStringLiteral("Продолжите выделения"));
        f.drag(f.pointPixel(c, 600), f.pointPixel(c, 800));
        f.drag(f.pointPixel(c, 1240), f.pointPixel(c, 1440));
        f.click(f.pixel(QPointF(0, -7)));
        auto *tool = f.manager->measurements().value(0);
        QVERIFY(tool && tool->isFinished());
        // One circle through parts of the wave takes up a little of it.
        QVERIFY2(qAbs(tool->value() - 0.004) < 0.1 * 0.004, qPrintable(tool->valueText()));
    }

    void movingMedianWindow()
    {
        QVector<double> xs, values;
        for (int i = 0; i < 8; ++i) {
            xs << 0.1 * i;
            values << QVector<double>{5, 1, 4, 9, 2, 7, 3, 8}[i];
        }
        const QVector<double> m = movingMedian(xs, values, 0.25);
        // Point 5 takes points 3 to 5: {9, 2, 7} → 7.
        QCOMPARE(m[5], 7.0);
        // Point 1 takes {5, 1}: the upper middle value.
        QCOMPARE(m[1], 5.0);
        QVERIFY(movingMedian(xs, values.mid(1), 0.25).isEmpty());
        QVERIFY(movingMedian({}, {}, 0.25).isEmpty());
    }

    // A range that gives no circle, after one that did: nothing of the earlier result
    // (circle, deviations, label) stays drawn beside the unknown value.
    void noCircleLeavesNothingDrawn()
    {
        ContourPlotFixture f;
        QVector<double> x, z;
        // Flat at 0 on [0, 2] and [4, 6], an arc between.
        for (int i = 0; i <= 600; ++i) {
            const double d = i * 0.01 - 3;
            x << i * 0.01;
            z << (std::abs(d) < 1 ? -0.5 + std::sqrt(1.25 - d * d) : 0.0);
        }
        AdaptiveCurve *c = f.addContour(x, z);
        f.setRangeMm(-0.5, 6.5, -2, 2);
        f.choose(E_MEASUREMENTS::RDE);
        // From the left flat over half the arc and back onto the flat.
        f.move(f.pointPixel(c, 50));
        f.press(f.pointPixel(c, 50));
        for (int i : {200, 300})
            f.move(f.pointPixel(c, i), Qt::LeftButton);
        auto *tool = qobject_cast<RDEMeasurement *>(f.current());
        QVERIFY(tool && tool->hasResult() && tool->circle()->visible());
        f.move(f.pointPixel(c, 150), Qt::LeftButton);
        f.release(f.pointPixel(c, 150));
        f.click(f.pixel(QPointF(1, -1)));
        QVERIFY(tool->isFinished());
        QCOMPARE(tool->valueText(), QStringLiteral("неизвестно"));
        QVERIFY(!tool->circle()->visible());
        QVERIFY(!tool->label()->visible());
        QVERIFY(tool->graph()->curve()->data()->isEmpty());
    }

    // The given radius rests in a V-groove and keeps its size across a unit change.
    void givenRadiusInAGroove()
    {
        ContourPlotFixture f;
        QVector<double> x, z;
        for (int i = 0; i <= 4000; ++i) {
            x << -2 + i * 0.001;
            z << std::abs(x.last());
        }
        AdaptiveCurve *c = f.addContour(x, z);
        RDEMSpecified tool(f.plot, 1);
        tool.setSegment(0, 4001, c);
        tool.recalculate();
        QVERIFY(tool.hasResult());
        const QPointF centre = tool.circleCentre();
        const auto data = c->data();
        QVERIFY(FixedRadiusSearch::allPointsOutside(data->constBegin(), data->constEnd(), centre, 1));
        QVERIFY(!FixedRadiusSearch::allPointsOutside(data->constBegin(), data->constEnd(),
                                                     centre - QPointF(0, 0.001), 1));
        QVERIFY(qAbs(centre.x()) < 1e-3);

        const double mmValue = tool.value();
        QVERIFY(mmValue > 0);

        // The window redraws the curve in micrometres, then recomputes its tools.
        Settings::instance().axis_unit = 1;
        QVector<double> xu, zu;
        for (int i = 0; i < x.size(); ++i) {
            xu << x[i] * 1000;
            zu << z[i] * 1000;
        }
        c->setData(xu, zu);
        tool.settingsChanged();
        QCOMPARE(tool.specifiedRadius(), 1000.0);
        QCOMPARE(tool.unitText(), QStringLiteral("мкм"));
        tool.recalculate();
        QVERIFY(qAbs(tool.circleCentre().x() - 1000 * centre.x()) < 1);
        QVERIFY(qAbs(tool.circleCentre().y() - 1000 * centre.y()) < 1);
        QVERIFY2(qAbs(tool.value() - 1000 * mmValue) < 1e-3 * 1000 * mmValue,
                 qPrintable(QString("%1 vs %2").arg(tool.value()).arg(1000 * mmValue)));
        QVERIFY(tool.valueText().endsWith(QStringLiteral("мкм")));
    }

    // Collinear points and a far start centre: unknown, no "nan" or "inf", within 1 s.
    void degenerateRanges_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("nearlyFlat");
        for (int code = 13; code <= 18; ++code)
            QTest::newRow(qPrintable(QString("%1 collinear").arg(code))) << code << false;
        QTest::newRow("14 nearly flat") << 14 << true;
    }
    void degenerateRanges()
    {
        QFETCH(int, code);
        QFETCH(bool, nearlyFlat);
        ContourPlotFixture f;
        QVector<double> x, z;
        if (nearlyFlat) {
            for (int i = 0; i <= 10000; ++i) {
                x << i * 0.001;
                z << 0.001 * std::sin(2 * M_PI * x.last() / 10);
            }
        } else {
            x = {0, 1, 2, 3, 4, 5};
            z = {0, 1, 2, 3, 4, 5};
        }
        AdaptiveCurve *c = f.addContour(x, z);
        QScopedPointer<ErrorMeasurement> tool(roundnessTool(code, f.plot));
        QStringList statuses;
        connect(tool.data(), &Measurement::statusText, [&](const QString &s) { statuses << s; });
        // A hang guard on the tool's own work (about 1 ms of CPU time alone), not a speed:
        // CPU time, which a loaded machine does not stretch as it does the wall clock.
        ThreadCpuClock timer;
        if (code == 16 || code == 17) {
            tool->setSegment(0, 3, c);
            tool->nextSegment();
            tool->setSegment(3, 6, c);
        } else {
            tool->setSegment(0, x.size(), c);
        }
        tool->recalculate();
        QVERIFY2(timer.elapsedMs() < 1000, qPrintable(QString::number(timer.elapsedMs())));
        QCOMPARE(tool->valueText(), QStringLiteral("неизвестно"));
        QCOMPARE(tool->value(), 0.0);
        QVERIFY(!tool->label()->visible());
        for (const QString &s : qAsConst(statuses))
            QVERIFY2(clean(s), qPrintable(s));
    }
};

ARDENTIX_TEST_MAIN(TestRoundnessMeasurement)
#include "tst_roundnessmeasurement.moc"
