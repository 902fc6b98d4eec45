#pragma once

// The widget benchmarks' application: the offscreen platform unless another is asked
// for, and a scratch home made before anything reads the settings.

#include "BenchSupport.h"

#include <QApplication>

namespace BenchSupport {

class Application
{
public:
    Application(int &argc, char **argv)
        : m_platform(offscreenUnlessSet())
        , m_app(argc, argv)
    {
    }
    bool isValid() const { return m_home.isValid(); }

private:
    static bool offscreenUnlessSet()
    {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        return true;
    }

    bool m_platform;
    ScratchHome m_home;
    QApplication m_app;
};

} // namespace BenchSupport
