#pragma once

#include "AdaptiveCurve.h"
#include "Plot.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QWheelEvent>

// A laid-out contour plot with two trace curves of 100 points at x = 0..99:
// trace 0 rises (y = 20 + 0.2 x), trace 1 is level (y = 70). About 5 pixels per
// unit on both axes.
class MeasurementPlotFixture
{
public:
    MeasurementPlotFixture()
    {
        plot.xAxis->setRange(-5, 105);
        plot.yAxis->setRange(0, 100);
        traces[0] = addTrace([](int i) { return 20 + 0.2 * i; });
        traces[1] = addTrace([](int) { return 70.0; });
        plot.resize(600, 560);
        plot.setViewport(QRect(0, 0, 600, 560));
        plot.replot();
    }

    template <typename F>
    AdaptiveCurve *addTrace(F heightAt)
    {
        auto *curve = new AdaptiveCurve(plot.xAxis, plot.yAxis);
        QVector<double> x, y;
        for (int i = 0; i < 100; ++i) {
            x << i;
            y << heightAt(i);
        }
        curve->setData(x, y);
        return curve;
    }

    QPoint pixel(double x, double y) const
    {
        return QPoint(qRound(plot.xAxis->coordToPixel(x)), qRound(plot.yAxis->coordToPixel(y)));
    }
    // Pixel of data point i of a trace.
    QPoint pointPixel(int trace, int i) const
    {
        const auto it = traces[trace]->data()->constBegin() + i;
        return pixel(it->key, it->value);
    }

    void send(QEvent::Type type, const QPoint &pos, Qt::MouseButton button = Qt::NoButton,
              Qt::MouseButtons buttons = Qt::NoButton)
    {
        QMouseEvent event(type, pos, plot.mapToGlobal(pos), button, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(&plot, &event);
    }
    void press(const QPoint &pos) { send(QEvent::MouseButtonPress, pos, Qt::LeftButton, Qt::LeftButton); }
    void move(const QPoint &pos, Qt::MouseButtons buttons = Qt::LeftButton)
    {
        send(QEvent::MouseMove, pos, Qt::NoButton, buttons);
    }
    void release(const QPoint &pos) { send(QEvent::MouseButtonRelease, pos, Qt::LeftButton, Qt::NoButton); }
    // The mouse arrives before it clicks, as a hand moves it.
    void click(const QPoint &pos)
    {
        move(pos, Qt::NoButton);
        press(pos);
        release(pos);
    }
    // Press, moves in steps, release.
    void drag(const QPoint &from, const QPoint &to, int steps = 4)
    {
        press(from);
        for (int i = 1; i <= steps; ++i)
            move(from + (to - from) * i / steps);
        release(to);
    }
    void wheel(const QPoint &pos, int delta)
    {
        QWheelEvent event(QPointF(pos), QPointF(plot.mapToGlobal(pos)), QPoint(), QPoint(0, delta),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(&plot, &event);
    }

    Plot plot;
    AdaptiveCurve *traces[2] = {nullptr, nullptr};
};
