/*
 * Builds a shown window with a plot and a measurement tree, both driven by a MeasurementsManager,
 * for tests that place measurements with synthetic mouse events. Coordinates are given in
 * millimetres and multiplied by scale() for the axis unit in Settings, which the fixture changes
 * and restores on destruction. Manager signals keep tree rows, keyed by measurement id in rows, in
 * step with the measurements, and status texts collect in statuses. Log checks read only the lines
 * written to the logger's file after the mark set at the end of construction.
 */
#include "ContourPlotFixture.h"

#include "AdaptiveCurve.h"
#include "Logger.h"
#include "Measurement.h"
#include "Settings.h"

#include <QCoreApplication>
#include <QFile>
#include <QHBoxLayout>
#include <QMouseEvent>

ContourPlotFixture::ContourPlotFixture(int axisUnit, MeasurementFactory factory)
    : plot(new Plot)
    , tree(new MeasurementTreeWidget)
    , mPreviousUnit(Settings::instance().axis_unit)
{
    // The previous unit was saved first, so the destructor can put it back.
    Settings::instance().axis_unit = axisUnit;
    tree->setHeaderLabels({QStringLiteral("ГРУППА"), QStringLiteral("ИЗМЕРЕНИЕ")});
    auto *layout = new QHBoxLayout(&window);
    layout->addWidget(plot, 3);
    layout->addWidget(tree, 2);
    window.resize(1000, 600);
    plot->setInteractions(QCP::iRangeZoom | Plot::iRangeSelection);

    manager = new MeasurementsManager(plot, &window, std::move(factory));
    QObject::connect(manager, &MeasurementsManager::measurementChanged, &window,
                     [this](Measurement *m) { updateRow(m); });
    QObject::connect(manager, qOverload<Measurement *>(&MeasurementsManager::deleteMeasurement),
                     &window, [this](Measurement *m) { deleteRow(m->id()); });
    QObject::connect(tree, &MeasurementTreeWidget::deleteMeasurement, &window,
                     [this](int id) { deleteRow(id); });
    QObject::connect(manager, &MeasurementsManager::statusText, &window,
                     [this](const QString &s) { statuses << s; });
    window.show();
    // Lets the window show and lay out before tests map data to pixels.
    QCoreApplication::processEvents();
    markLog();
}

ContourPlotFixture::~ContourPlotFixture()
{
    delete manager;
    // Later tests start from the unit they had before.
    Settings::instance().axis_unit = mPreviousUnit;
}

double ContourPlotFixture::scale() const
{
    // Unit 1 multiplies by 1000, unit 2 by 1e6 and any other by 1: 0.5 mm shows as 500 under unit
    // 1.
    switch (Settings::instance().axis_unit) {
    case 1:
        return 1000;
    case 2:
        return 1e6;
    default:
        return 1;
    }
}

AdaptiveCurve *ContourPlotFixture::addContour(const QVector<double> &xMm, const QVector<double> &zMm)
{
    auto *curve = new AdaptiveCurve(plot->xAxis, plot->yAxis);
    QVector<double> x, y;
    for (int i = 0; i < xMm.size(); ++i) {
        x << xMm[i] * scale();
        y << zMm[i] * scale();
    }
    curve->setData(x, y);
    contours << curve;
    // The manager gets one null trace entry per contour added so far.
    manager->setTraces(QVector<AbstractTrace *>(contours.size()));
    // Both inputs must be non-empty and equal in size.
    double x0 = xMm.first(), x1 = xMm.last(), y0 = zMm.first(), y1 = zMm.first();
    for (double v : zMm) {
        y0 = qMin(y0, v);
        y1 = qMax(y1, v);
    }
    // Margins are 10 % in x and 30 % in z, plus 1e-3 mm so a flat contour still gets a range: x
    // 0..10 and z 0..2 give -1.001..11.001 and -0.601..2.601.
    const double mx = (x1 - x0) * 0.1 + 1e-3, my = (y1 - y0) * 0.3 + 1e-3;
    setRangeMm(x0 - mx, x1 + mx, y0 - my, y1 + my);
    return curve;
}

void ContourPlotFixture::switchUnit(int axisUnit)
{
    const double before = scale();
    Settings::instance().axis_unit = axisUnit;
    // Existing data is rescaled by the ratio of factors (unit 0 to 1 gives ×1000); axis ranges are
    // left for setRangeMm.
    const double factor = scale() / before;
    for (AdaptiveCurve *c : qAsConst(contours)) {
        QVector<double> xs, ys;
        for (const auto &d : *c->data()) {
            xs << d.key * factor;
            ys << d.value * factor;
        }
        c->setData(xs, ys);
    }
}

void ContourPlotFixture::setRangeMm(double x0, double x1, double y0, double y1)
{
    plot->xAxis->setRange(x0 * scale(), x1 * scale());
    plot->yAxis->setRange(y0 * scale(), y1 * scale());
    plot->replot();
}

void ContourPlotFixture::choose(E_MEASUREMENTS type, const QString &parameter)
{
    plot->setCursor(Qt::ArrowCursor);
    plot->setInteractions(QCP::iRangeZoom | Plot::iRangeSelection);
    manager->setMeasurementType(type, parameter);
}

QPoint ContourPlotFixture::pixel(const QPointF &p) const
{
    // Rounded to whole pixels, so a point can be off by up to half a pixel.
    return QPoint(qRound(plot->xAxis->coordToPixel(p.x())), qRound(plot->yAxis->coordToPixel(p.y())));
}

QPointF ContourPlotFixture::dataPoint(QCPCurve *curve, int i) const
{
    // i must index an existing point.
    const auto it = curve->data()->constBegin() + i;
    return QPointF(it->key, it->value);
}

QPoint ContourPlotFixture::pointPixel(QCPCurve *curve, int i) const
{
    return pixel(dataPoint(curve, i));
}

void ContourPlotFixture::send(QEvent::Type type, const QPoint &pos, Qt::MouseButton button,
                              Qt::MouseButtons buttons)
{
    QMouseEvent event(type, pos, plot->mapToGlobal(pos), button, buttons, Qt::NoModifier);
    // Delivered synchronously, so the plot's handlers have run when this returns.
    QCoreApplication::sendEvent(plot, &event);
}

void ContourPlotFixture::move(const QPoint &pos, Qt::MouseButtons buttons)
{
    send(QEvent::MouseMove, pos, Qt::NoButton, buttons);
}

void ContourPlotFixture::press(const QPoint &pos, Qt::MouseButton button)
{
    send(QEvent::MouseButtonPress, pos, button, button);
}

void ContourPlotFixture::release(const QPoint &pos, Qt::MouseButton button)
{
    // A release reports no buttons still held.
    send(QEvent::MouseButtonRelease, pos, button, Qt::NoButton);
}

void ContourPlotFixture::click(const QPoint &pos, Qt::MouseButton button)
{
    // Moving first gives the plot a hover position before the press.
    move(pos);
    press(pos, button);
    release(pos, button);
}

void ContourPlotFixture::drag(const QPoint &from, const QPoint &to, int steps)
{
    move(from);
    press(from);
    // Intermediate moves hold the left button: 4 steps from (0,0) to (40,0) move to x 10, 20, 30
    // and 40 before the release.
    for (int i = 1; i <= steps; ++i)
        move(from + (to - from) * i / steps, Qt::LeftButton);
    release(to);
}

void ContourPlotFixture::markLog()
{
    QFile file(QString::fromStdString(logger.fileName()));
    // The mark is the count of complete lines: "a\nb\n" splits into three pieces, giving mark 2;
    // an unreadable file gives 0.
    mLogMark = file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).split('\n').size() - 1 : 0;
}

QStringList ContourPlotFixture::logSinceMark() const
{
    QFile file(QString::fromStdString(logger.fileName()));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = QString::fromUtf8(file.readAll()).split('\n');
    // Lines from the mark on, including the empty piece after a final newline.
    return lines.mid(mLogMark);
}

bool ContourPlotFixture::logHas(const QString &text) const
{
    for (const QString &line : logSinceMark()) {
        if (line.contains(text))
            return true;
    }
    return false;
}

void ContourPlotFixture::updateRow(Measurement *m)
{
    // A row is added the first time an id appears and updated in place afterwards; groups are
    // recalculated either way.
    if (QTreeWidgetItem *item = rows.value(m->id()))
        tree->updateMeasurement(item, m);
    else
        rows.insert(m->id(), tree->addMeasurement(m));
    tree->recalculateGroups();
}

void ContourPlotFixture::deleteRow(int id)
{
    manager->deleteMeasurement(id);
    // For an id with no row, take yields a null pointer, and deleting it does nothing.
    delete rows.take(id);
    plot->replot();
    tree->recalculateGroups();
}
