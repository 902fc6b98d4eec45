#pragma once

#include <QtGlobal>

#include <ctime>

// The CPU time the calling thread has spent, for bounds on the program's own work that a
// loaded machine does not stretch: a thread waiting for a core spends none.
class ThreadCpuClock
{
public:
    ThreadCpuClock() { start(); }
    void start() { mStart = nowNs(); }
    qint64 elapsedMs() const { return (nowNs() - mStart) / 1000000; }

    static qint64 nowNs()
    {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
    }

private:
    qint64 mStart = 0;
};
