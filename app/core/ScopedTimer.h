#pragma once

#include <QElapsedTimer>
#include <QString>

// Reports how long a scope took on the debug output: "[TIMER] name: N ms".
class ScopedTimer
{
public:
    explicit ScopedTimer(const QString &name);
    ~ScopedTimer();
    ScopedTimer(const ScopedTimer &) = delete;
    ScopedTimer &operator=(const ScopedTimer &) = delete;

private:
    QString name;
    QElapsedTimer timer;
};
