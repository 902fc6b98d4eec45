#pragma once

#include <qcustomplot.h>

#include <QCoreApplication>
#include <QMouseEvent>
#include <QStringList>

// Shared by the plot tests: fixed plot geometry, hand-made mouse events and a
// recorder of debug messages.
namespace PlotTestSupport {

// Gives a hidden plot its size and lays it out, as a shown one would be.
inline void layOut(QCustomPlot *plot, int width = 400, int height = 300)
{
    plot->resize(width, height);
    plot->setViewport(QRect(0, 0, width, height));
    plot->replot();
}

inline void sendMouse(QWidget *widget, QEvent::Type type, const QPoint &pos,
                      Qt::MouseButton button = Qt::NoButton,
                      Qt::MouseButtons buttons = Qt::NoButton,
                      Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QMouseEvent event(type, pos, widget->mapToGlobal(pos), button, buttons, modifiers);
    QCoreApplication::sendEvent(widget, &event);
}

// A left-button drag from one point to another in the given number of moves.
inline void drag(QWidget *widget, const QPoint &from, const QPoint &to, int steps = 8,
                 Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    sendMouse(widget, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton, modifiers);
    for (int i = 1; i <= steps; ++i) {
        const QPoint p = from + (to - from) * i / steps;
        sendMouse(widget, QEvent::MouseMove, p, Qt::NoButton, Qt::LeftButton, modifiers);
    }
    sendMouse(widget, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton, modifiers);
}

inline QPoint pixelOf(const QCPAbstractPlottable *plottable, double key, double value)
{
    return plottable->coordsToPixels(key, value).toPoint();
}

// Collects every debug message while it lives.
class MessageLog
{
public:
    MessageLog() : mPrevious(qInstallMessageHandler(&MessageLog::handle)) { sCurrent = this; }
    ~MessageLog()
    {
        qInstallMessageHandler(mPrevious);
        sCurrent = nullptr;
    }
    int count(const QString &text) const { return mMessages.count(text); }
    const QStringList &messages() const { return mMessages; }

private:
    static void handle(QtMsgType, const QMessageLogContext &, const QString &message)
    {
        if (sCurrent)
            sCurrent->mMessages << message;
    }

    inline static MessageLog *sCurrent = nullptr;
    QtMessageHandler mPrevious;
    QStringList mMessages;
};

} // namespace PlotTestSupport
