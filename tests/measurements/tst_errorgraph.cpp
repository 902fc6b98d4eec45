#include "AdaptiveCurve.h"
#include "Constants.h"
#include "ErrorGraph.h"
#include "MeasurementPlotFixture.h"
#include "Settings.h"
#include "TestEnvironment.h"

#include <QFontMetricsF>
#include <QVector2D>
#include <QtMath>

namespace {

// A graph whose axis line 0 runs from (20, 40) to (40, 40) and axis line 1 from
// (20, 40) up to (20, 60), with a curve of five points 2 units above the reference
// points on y = 40.
struct Graph : MeasurementPlotFixture
{
    explicit Graph(bool withSource = true)
        : graph(&plot)
    {
        graph.axisStart[0] = QVector2D(20, 40);
        graph.axisEnd[0] = QVector2D(40, 40);
        graph.axisStart[1] = QVector2D(20, 40);
        graph.axisEnd[1] = QVector2D(20, 60);
        for (int i : {0, 1})
            graph.setAxisLine(i, graph.axisStart[i], graph.axisEnd[i]);
        if (withSource)
            graph.source = new TData{{20, 25, 30, 35, 40}, {40, 40, 40, 40, 40}};
        graph.setData({20, 25, 30, 35, 40}, {42, 42, 42, 42, 42});
    }
    double pixelLength(QCPItemLine *line) const
    {
        const QPointF a = line->start->pixelPosition();
        const QPointF b = line->end->pixelPosition();
        return std::hypot(a.x() - b.x(), a.y() - b.y());
    }
    QStringList labels() const
    {
        QStringList texts;
        for (QCPItemText *t : graph.tickLabels())
            texts << t->text();
        return texts;
    }

    ErrorGraph graph;
};

} // namespace

class TestErrorGraph : public QObject
{
    Q_OBJECT

private slots:
    void tickStepFollowsTheRange_data()
    {
        QTest::addColumn<double>("range");
        QTest::addColumn<double>("step");
        QTest::newRow("0.37") << 0.37 << 0.05;
        QTest::newRow("1.5") << 1.5 << 0.2;
        QTest::newRow("7") << 7.0 << 1.0;
        QTest::newRow("10") << 10.0 << 2.0;
    }
    void tickStepFollowsTheRange()
    {
        QFETCH(double, range);
        QFETCH(double, step);
        Graph g;
        g.graph.valueMin = 1;
        g.graph.valueMax = 1 + range;
        QVERIFY(qAbs(g.graph.tickStep() - step) < 1e-12);
    }

    void labelsReadRoundNumbersAndZero()
    {
        Graph g;
        g.graph.valueMin = -0.12;
        g.graph.valueMax = 0.25;
        g.graph.rebuildScale(20, QString());
        QCOMPARE(g.labels(), QStringList({"-0.1", "-0.05", "0", "0.05", "0.1", "0.15", "0.2", "0.25"}));
        for (QCPItemText *t : g.graph.tickLabels())
            QCOMPARE(t->layer()->name(), QString("overlay"));
    }

    void ticksStandAcrossAxisLineOne()
    {
        Graph g;
        g.graph.valueMin = 2;
        g.graph.valueMax = 9;
        g.graph.rebuildScale(20, "мкм");
        QCOMPARE(g.labels(), QStringList({"2", "3", "4", "5", "6", "7", "8", "9\nмкм"}));
        QCOMPARE(g.graph.tickLines().size(), 8);
        // Axis line 1 points down from its end at y = 60 to its start at y = 40: the
        // tick vector is 0.02 · 20 across it, value 2 at the end, 9 at y = 40.
        const QPointF t(0.4, 0);
        for (int i = 0; i < 8; ++i) {
            const double y = 60 + (i / 7.0) * (40 - 60);
            QCPItemLine *tick = g.graph.tickLines()[i];
            QVERIFY(qAbs(tick->start->coords().x() - 20) < 1e-4);
            QVERIFY(qAbs(tick->start->coords().y() - y) < 1e-4);
            QVERIFY(QVector2D(tick->end->coords() - tick->start->coords() - t).length() < 1e-5);
            const QPointF label = g.graph.tickLabels()[i]->position->coords();
            QVERIFY(QVector2D(label - tick->start->coords() - 1.5 * t).length() < 1e-5);
            // Beside an upright line the labels read level.
            QCOMPARE(g.graph.tickLabels()[i]->rotation(), 0.0);
        }

        g.graph.valueMax = 2; // no range, no scale
        g.graph.rebuildScale(20, QString());
        QVERIFY(g.graph.tickLines().isEmpty());
    }

    // A radial line of the polar graph: the scale lies on the line, up to the height of
    // the range's lower end where the line reaches it, else over the whole line; the
    // labels stand across the line, so on a level line they stand upright instead of
    // lying over each other.
    void scaleLiesOnALineThatIsNotUpright_data()
    {
        QTest::addColumn<QVector2D>("end");
        QTest::addColumn<QVector2D>("start");
        QTest::addColumn<QVector2D>("top");
        // Level, the first point lower than the line: the whole line.
        QTest::newRow("level") << QVector2D(90, 40) << QVector2D(60, 40) << QVector2D(60, 40);
        // Sloping down to the right, the first point at a third of its height.
        QTest::newRow("sloping") << QVector2D(90, 20) << QVector2D(60, 50) << QVector2D(80, 30);
    }
    void scaleLiesOnALineThatIsNotUpright()
    {
        QFETCH(QVector2D, end);
        QFETCH(QVector2D, start);
        QFETCH(QVector2D, top);
        Graph g;
        g.graph.axisStart[0] = QVector2D(20, 30);
        g.graph.axisStart[1] = start;
        g.graph.axisEnd[1] = end;
        g.graph.setAxisLine(1, start, end);
        g.graph.valueMin = 2;
        g.graph.valueMax = 9;
        g.graph.rebuildScale(20, QString());
        QCOMPARE(g.graph.tickLines().size(), 8);
        const QVector2D along = top - end;
        for (int i = 0; i < 8; ++i) {
            const QVector2D p(g.graph.tickLines()[i]->start->coords());
            QVERIFY2((p - (end + along * float(i / 7.0))).length() < 1e-4,
                     qPrintable(QString("%1: %2 %3").arg(i).arg(p.x()).arg(p.y())));
        }
        // The labels run along the ticks on the screen, read left to right.
        const QPointF a = g.graph.tickLines()[0]->start->pixelPosition();
        const QPointF b = g.graph.tickLines()[0]->end->pixelPosition();
        double angle = qRadiansToDegrees(std::atan2(b.y() - a.y(), b.x() - a.x()));
        if (angle > 90)
            angle -= 180;
        else if (angle <= -90)
            angle += 180;
        for (QCPItemText *t : g.graph.tickLabels())
            QVERIFY2(qAbs(t->rotation() - angle) < 0.01, qPrintable(QString::number(t->rotation())));
        if (end.y() == start.y()) {
            QCOMPARE(qAbs(angle), 90.0);
            // Upright labels a line apart need more room than the font's height.
            const double spacing = std::abs(g.graph.tickLabels()[1]->position->pixelPosition().x()
                                            - g.graph.tickLabels()[0]->position->pixelPosition().x());
            QVERIFY(spacing > QFontMetricsF(g.graph.tickLabels()[0]->font()).height());
        }
    }

    void setDataNeedsMatchingDataAndReferencePoints()
    {
        Graph g;
        const int before = g.graph.curve()->data()->size();
        QCOMPARE(before, 5);
        g.graph.setData(QVector<double>(10, 1), QVector<double>(9, 1));
        QCOMPARE(g.graph.curve()->data()->size(), before);

        Graph noSource(false);
        QVERIFY(noSource.graph.curve()->data()->isEmpty());
        noSource.graph.onPlotRangeChanged(); // nothing to re-fit
    }

    void followingGraphKeepsItsPixelSizeAfterAWheelStep()
    {
        Graph g;
        g.plot.setInteractions(QCP::iRangeZoom);
        g.graph.followsZoom = true;
        const double axisLength = g.pixelLength(g.graph.axisLine(0));
        const auto curveOffset = [&g] {
            const auto p = g.graph.curve()->data()->at(2);
            return g.plot.yAxis->coordToPixel(40) - g.plot.yAxis->coordToPixel(p->value);
        };
        const double offset = curveOffset();
        const QCPRange before = g.plot.xAxis->range();

        g.wheel(g.pixel(50, 50), 120);
        QCoreApplication::processEvents();
        QVERIFY(g.plot.xAxis->range().size() < before.size()); // it did zoom
        QVERIFY(qAbs(g.pixelLength(g.graph.axisLine(0)) - axisLength) < 0.5);
        QVERIFY(qAbs(curveOffset() - offset) < 0.5);
    }

    // Each curve point keeps its pixel offset from its reference point through a change of
    // both ranges, on a plain, a reversed and a logarithmic axis.
    void curvePointsKeepTheirPixelOffsets_data()
    {
        QTest::addColumn<bool>("reversed");
        QTest::addColumn<bool>("logarithmic");
        QTest::newRow("linear") << false << false;
        QTest::newRow("reversed") << true << false;
        QTest::newRow("logarithmic") << false << true;
    }
    void curvePointsKeepTheirPixelOffsets()
    {
        QFETCH(bool, reversed);
        QFETCH(bool, logarithmic);
        Graph g;
        g.plot.yAxis->setRangeReversed(reversed);
        g.plot.xAxis->setRangeReversed(reversed);
        if (logarithmic)
            g.plot.yAxis->setScaleType(QCPAxis::stLogarithmic);
        g.plot.replot();
        QVector<double> x, y;
        for (int i = 0; i < 5; ++i) {
            x << 20 + 5 * i + 0.3 * i;
            y << 42 + i;
        }
        g.graph.setData(x, y);
        const auto offsets = [&g] {
            QVector<QPointF> d;
            auto p = g.graph.curve()->data()->constBegin();
            for (int i = 0; i < 5; ++i, ++p) {
                const double sx = (*g.graph.source)[0][i];
                const double sy = (*g.graph.source)[1][i];
                d << QPointF(g.plot.xAxis->coordToPixel(sx) - g.plot.xAxis->coordToPixel(p->key),
                             g.plot.yAxis->coordToPixel(sy) - g.plot.yAxis->coordToPixel(p->value));
            }
            return d;
        };
        const QVector<QPointF> before = offsets();
        QVERIFY(qAbs(before[4].y()) > 5);
        g.graph.followsZoom = true;
        g.plot.xAxis->setRange(10, 50);
        g.plot.yAxis->setRange(30, 45);
        g.graph.onPlotRangeChanged();
        const QVector<QPointF> after = offsets();
        for (int i = 0; i < 5; ++i)
            QVERIFY2(QVector2D(after[i] - before[i]).length() < 1e-6,
                     qPrintable(QString("%1: %2 %3").arg(i).arg(after[i].y()).arg(before[i].y())));
        QCOMPARE(g.graph.curve()->data()->size(), 5);
    }

    // A graph redrawn at each mouse move, the range changing between moves, holds the
    // points of the last drawing in order.
    void redrawnCurveHoldsTheLastPoints()
    {
        Graph g;
        const auto points = [&g] {
            QVector<QPointF> p;
            for (auto it = g.graph.curve()->data()->constBegin(); it != g.graph.curve()->data()->constEnd(); ++it) {
                if (it->t != p.size())
                    return QVector<QPointF>();
                p << QPointF(it->key, it->value);
            }
            return p;
        };
        g.graph.setData({20, 25, 30, 35, 40}, {45, 44, 43, 42, 41});
        QCOMPARE(points(), (QVector<QPointF>{{20, 45}, {25, 44}, {30, 43}, {35, 42}, {40, 41}}));
        g.graph.setData({21, 26, 31}, {50, 51, 52});
        QCOMPARE(points(), (QVector<QPointF>{{21, 50}, {26, 51}, {31, 52}}));
        g.graph.setData({20, 25, 30, 35, 40}, {41, 42, 43, 44, 45});
        QCOMPARE(points(), (QVector<QPointF>{{20, 41}, {25, 42}, {30, 43}, {35, 44}, {40, 45}}));
    }

    void graphWithoutFollowingStaysInPlotCoordinates()
    {
        Graph g;
        g.plot.setInteractions(QCP::iRangeZoom);
        const QPointF end = g.graph.axisLine(0)->end->coords();
        g.wheel(g.pixel(50, 50), 120);
        QCoreApplication::processEvents();
        QCOMPARE(g.graph.axisLine(0)->end->coords(), end);
    }

    void highlightSwitchesTheAxisPens()
    {
        Settings::instance().line_width_items = 3;
        Graph g;
        g.graph.setHighlighted(true);
        for (int i : {0, 1}) {
            QCOMPARE(g.graph.axisLine(i)->pen().color(), QColor(Qt::green));
            QCOMPARE(g.graph.axisLine(i)->pen().width(), 3);
        }
        g.graph.setHighlighted(false);
        QCOMPARE(g.graph.axisLine(1)->pen().color(), QColor(Qt::black));
        QCOMPARE(g.graph.axisLine(1)->pen().width(), 3);
        QCOMPARE(g.graph.axisLine(0)->layer()->name(), QString("background"));
    }

    void itemsLeaveThePlotWithTheGraph()
    {
        MeasurementPlotFixture f;
        const int items = f.plot.itemCount();
        const int plottables = f.plot.plottableCount();
        auto *graph = new ErrorGraph(&f.plot);
        graph->valueMin = 0;
        graph->valueMax = 1;
        graph->rebuildScale(10, QString());
        QVERIFY(f.plot.itemCount() > items + 2);
        delete graph;
        QCOMPARE(f.plot.itemCount(), items);
        QCOMPARE(f.plot.plottableCount(), plottables);
    }
};

ARDENTIX_TEST_MAIN(TestErrorGraph)
#include "tst_errorgraph.moc"
