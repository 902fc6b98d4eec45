#include "NearestCurve.h"
#include "TestEnvironment.h"

#include <qcustomplot.h>

using namespace Algos;

class TestNearestCurve : public QObject
{
    Q_OBJECT
private slots:
    void nearestPointIndexInPixels();
    void nearestPointIndexWithoutData();
};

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

ARDENTIX_TEST_MAIN(TestNearestCurve)
#include "tst_nearestcurve.moc"
