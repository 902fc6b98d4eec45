#include "NearestCurve.h"
#include "Plot.h"
#include "TestEnvironment.h"

#include <qcustomplot.h>

using namespace Algos;

class TestNearestCurve : public QObject
{
    Q_OBJECT
private slots:
    void nearestPointIndexInPixels();
    void nearestPointIndexWithoutData();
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
