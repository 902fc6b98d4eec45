#pragma once

#include "MeasurementTreeWidget.h"
#include "MeasurementsManager.h"
#include "Plot.h"

#include <QMap>
#include <QPointF>
#include <QStringList>
#include <QVector>
#include <QWidget>

class AdaptiveCurve;
class Measurement;

// A contour plot in a window with a measurement tree and the real manager and tool
// factory, wired as the contour window wires them. Contours are given in millimetres
// and drawn in the unit of "view/axis_unit" chosen at construction; the mouse is driven
// at plot coordinates (display units) by events on the plot widget. Status texts and
// the log lines written since the last mark are captured.
class ContourPlotFixture
{
public:
    explicit ContourPlotFixture(int axisUnit = 0,
                                MeasurementFactory factory = MeasurementFactory::standard());
    ~ContourPlotFixture();

    // Millimetres times this give display units.
    double scale() const;
    AdaptiveCurve *addContour(const QVector<double> &xMm, const QVector<double> &zMm);
    // Sets "view/axis_unit" and redraws every contour in it, as the window does on a
    // unit change; the tools are left to the caller.
    void switchUnit(int axisUnit);
    // Axis ranges in millimetres; the plot is laid out again.
    void setRangeMm(double x0, double x1, double y0, double y1);

    void choose(E_MEASUREMENTS type, const QString &parameter = QString());

    // Pixel of plot coordinates, and of data point i of a curve.
    QPoint pixel(const QPointF &plotPoint) const;
    QPoint pointPixel(QCPCurve *curve, int i) const;
    QPointF dataPoint(QCPCurve *curve, int i) const;

    void move(const QPoint &pos, Qt::MouseButtons buttons = Qt::NoButton);
    void press(const QPoint &pos, Qt::MouseButton button = Qt::LeftButton);
    void release(const QPoint &pos, Qt::MouseButton button = Qt::LeftButton);
    // Move there, press and release.
    void click(const QPoint &pos, Qt::MouseButton button = Qt::LeftButton);
    // Press, moves in steps, release.
    void drag(const QPoint &from, const QPoint &to, int steps = 6);

    Measurement *current() const { return manager->current(); }
    QString lastStatus() const { return statuses.value(statuses.size() - 1); }
    void markLog();
    QStringList logSinceMark() const;
    bool logHas(const QString &text) const;

    QWidget window;
    Plot *plot;
    MeasurementTreeWidget *tree;
    MeasurementsManager *manager;
    QVector<AdaptiveCurve *> contours;
    QStringList statuses;
    QMap<int, QTreeWidgetItem *> rows;

private:
    void send(QEvent::Type type, const QPoint &pos, Qt::MouseButton button, Qt::MouseButtons buttons);
    void updateRow(Measurement *m);
    void deleteRow(int id);

    int mLogMark = 0;
    int mPreviousUnit;
};
