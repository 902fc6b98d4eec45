/*
 * The constructor starts the clock; the destructor prints the elapsed milliseconds.
 */
#include "ScopedTimer.h"

#include <QDebug>

ScopedTimer::ScopedTimer(const QString &name)
    : name(name)
{
    timer.start();
}

ScopedTimer::~ScopedTimer()
{
    qDebug().noquote().nospace() << "[TIMER] " << name << ": " << timer.elapsed() << " ms";
}
