#include "NearestCurve.h"
#include "Plot.h"
#include "TestEnvironment.h"

#include <qcustomplot.h>

#include <QtMath>

#include <random>

using namespace Algos;

class TestNearestCurve : public QObject
{
    Q_OBJECT
private slots:
    void nearestPointIndexInPixels();
    void nearestPointIndexWithoutData();
    void nearestPointIndexAsFullScan_data();
    void nearestPointIndexAsFullScan();
    void nearestCurveOfRegistry();
    void nearestCurveTieGoesToLowerIndex();
    void nearestCurveMeasuresOnMainAxes();
};

namespace {

QCPCurve *addCurve(Plot &plot, const QVector<double> &x, const QVector<double> &y, QCPAxis *valueAxis = nullptr)
{
    QCPCurve *curve = new QCPCurve(plot.xAxis, valueAxis ? valueAxis : plot.yAxis);
    curve->setData(x, y);
    return curve;
}

void preparePlot(Plot &plot)
{
    plot.resize(400, 300);
    plot.xAxis->setRange(0, 10);
    plot.yAxis->setRange(0, 10);
}


// Curves that a search by runs of neighbouring points could get wrong.
QVector<QPointF> awkwardCurve(const QString &kind, int n)
{
    std::mt19937 random(11);
    std::uniform_real_distribution<double> unit(0, 1);
    QVector<QPointF> points;
    double y = 0;
    for (int i = 0; i < n; ++i) {
        const double t = double(i) / n;
        y += unit(random) - 0.5;
        if (kind == "outline") // forward on top, back below
            points << QPointF(5 + 4.5 * qCos(2 * M_PI * t), 5 + 3 * qSin(2 * M_PI * t) + 0.02 * y);
        else if (kind == "loops")
            points << QPointF(5 + 4 * qSin(6 * M_PI * t), 5 + 4 * qSin(10 * M_PI * t));
        else if (kind == "repeats")
            points << QPointF(qRound(t * 20) % 10 + 0.5, (i / 7 % 5) + 2.0);
        else if (kind == "noise")
            points << QPointF(unit(random) * 10, unit(random) * 10);
        else if (kind == "gaps") {
            const int k = i % 89;
            points << QPointF(k == 3 ? qQNaN() : t * 10, k == 40 || k == 41 ? qQNaN() : 5 + 0.1 * y);
        } else if (kind == "firstNaN")
            points << QPointF(i == 0 ? qQNaN() : t * 10, 5 + 0.1 * y);
        else if (kind == "huge") // squared pixel distances overflow
            points << QPointF(t * 10, i % 2 ? 1e300 : -1e300);
    }
    return points;
}

} // namespace

void TestNearestCurve::nearestPointIndexInPixels()
{
    QCustomPlot plot;
    plot.resize(400, 300);
    // Very different axis scales: the nearest point in data units is not the nearest on screen.
    plot.xAxis->setRange(0, 1000);
    plot.yAxis->setRange(0, 1);
    QCPCurve *curve = new QCPCurve(plot.xAxis, plot.yAxis);
    curve->setData(QVector<double>{100, 500, 500, 900}, QVector<double>{0.5, 0.9, 0.9, 0.1});
    plot.replot();

    const QPoint nearSecond = curve->coordsToPixels(505, 0.85).toPoint();
    // Points 1 and 2 coincide: the first of them wins.
    QCOMPARE(nearestPointIndex(curve, nearSecond), 1);
    QCOMPARE(nearestPointIndex(curve, curve->coordsToPixels(900, 0.1).toPoint() + QPoint(3, 3)), 3);

    // Distances count on screen: (100, 0.1) is 30 units but a few pixels away from the
    // query, (130, 0.9) under a unit away but most of the plot's height.
    QCPCurve *pair = new QCPCurve(plot.xAxis, plot.yAxis);
    pair->setData(QVector<double>{100, 130}, QVector<double>{0.1, 0.9});
    QCOMPARE(nearestPointIndex(pair, pair->coordsToPixels(130, 0.15).toPoint()), 0);
}

void TestNearestCurve::nearestPointIndexWithoutData()
{
    QCustomPlot plot;
    QCPCurve *empty = new QCPCurve(plot.xAxis, plot.yAxis);
    QCOMPARE(nearestPointIndex(empty, QPoint(10, 10)), -1);
    QCOMPARE(nearestPointIndex(nullptr, QPoint(10, 10)), -1);
}

void TestNearestCurve::nearestPointIndexAsFullScan_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("view");
    for (const char *kind : {"outline", "loops", "repeats", "noise", "gaps", "firstNaN", "huge"})
        QTest::newRow(kind) << QString(kind) << QString("whole");
    for (const char *view : {"zoomed", "reversed", "logarithmic"})
        QTest::newRow(view) << QString("loops") << QString(view);
}

// The same index as a scan of every point, ties and NaN included, at points of the
// curve, near it, far from it and outside the plot.
void TestNearestCurve::nearestPointIndexAsFullScan()
{
    QFETCH(QString, kind);
    QFETCH(QString, view);
    QCustomPlot plot;
    plot.resize(400, 300);
    plot.xAxis->setRange(view == "zoomed" ? 4 : 0, view == "zoomed" ? 6 : 10);
    plot.yAxis->setRange(view == "zoomed" ? 4 : 0, view == "zoomed" ? 6 : 10);
    plot.xAxis->setRangeReversed(view == "reversed");
    if (view == "logarithmic")
        plot.yAxis->setScaleType(QCPAxis::stLogarithmic);
    QCPCurve *curve = new QCPCurve(plot.xAxis, plot.yAxis);
    for (const QPointF &p : awkwardCurve(kind, 4000))
        curve->addData(p.x(), p.y());
    plot.replot();

    QVector<QPoint> queries;
    std::mt19937 random(5);
    std::uniform_int_distribution<int> x(-50, 450), y(-50, 350);
    for (int i = 0; i < 200; ++i)
        queries << QPoint(x(random), y(random));
    for (int i = 1; i < curve->data()->size(); i += 53) {
        const auto it = curve->data()->constBegin() + i;
        const QPointF p = curve->coordsToPixels(it->key, it->value);
        if (qIsFinite(p.x()) && qIsFinite(p.y()) && qAbs(p.x()) < 1e6 && qAbs(p.y()) < 1e6)
            queries << p.toPoint() << p.toPoint() + QPoint(1, -2);
    }
    for (const QPoint &q : queries)
        QCOMPARE(nearestPointIndex(curve, q), nearestPointIndexByScan(curve, q));
}

void TestNearestCurve::nearestCurveOfRegistry()
{
    Plot plot;
    preparePlot(plot);
    QCPCurve *low = addCurve(plot, {1, 5, 9}, {1, 1, 1});
    addCurve(plot, {}, {}); // no data: never the answer
    QCPCurve *high = addCurve(plot, {1, 5, 9}, {8, 8, 8});
    plot.replot();

    const QPoint nearHigh(int(plot.xAxis->coordToPixel(6)), int(plot.yAxis->coordToPixel(7)));
    QCOMPARE(nearestCurve(&plot, plot.curveCount(), nearHigh), high);
    // Only the first count curves are looked at.
    QCOMPARE(nearestCurve(&plot, 2, nearHigh), low);
    QCOMPARE(nearestCurve(&plot, 0, nearHigh), nullptr);
    QCOMPARE(nearestCurve(nullptr, 3, nearHigh), nullptr);
}

void TestNearestCurve::nearestCurveTieGoesToLowerIndex()
{
    Plot plot;
    preparePlot(plot);
    // Far from the only point there is, and the same point on both curves.
    addCurve(plot, {}, {});
    QCPCurve *first = addCurve(plot, {2, 5}, {5, 5});
    addCurve(plot, {5}, {5});
    plot.replot();
    const QPoint pixel(int(plot.xAxis->coordToPixel(9)), int(plot.yAxis->coordToPixel(1)));
    QCOMPARE(nearestCurve(&plot, 3, pixel), first);
}

void TestNearestCurve::nearestCurveMeasuresOnMainAxes()
{
    Plot plot;
    preparePlot(plot);
    plot.yAxis2->setVisible(true);
    plot.yAxis2->setRange(0, 1000);
    // Drawn at value 500 on the right axis: the middle of the plot on screen, but 500 on
    // the main axis, far above it.
    addCurve(plot, {5}, {500}, plot.yAxis2);
    QCPCurve *main = addCurve(plot, {5}, {9});
    plot.replot();
    const QPoint centre(int(plot.xAxis->coordToPixel(5)), int(plot.yAxis->coordToPixel(5)));
    QCOMPARE(nearestCurve(&plot, 2, centre), main);
}

ARDENTIX_TEST_MAIN(TestNearestCurve)
#include "tst_nearestcurve.moc"
