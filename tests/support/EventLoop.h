#pragma once

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

// Runs the event loop until the condition holds; false when it still does not after
// timeoutMs. Unlike QTest::qWait and QTest::qWaitFor it never sleeps between rounds, so
// timers, posted calls and the serial link's reads and writes run when they are due, as
// in the program: an instrument that sends a packet per event-loop turn keeps its pace,
// and the program's command spacing is its own.
template <typename Condition>
bool runUntil(Condition condition, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QEventLoop loop;
        QTimer::singleShot(5, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}
