#pragma once

// The whole program on a simulated instrument: the real main window, its instrument found
// on a pseudo-terminal, driven by mouse and keys.

#include "AbstractTrace.h"
#include "DeviceControlWidget.h"
#include "InstrumentTestSetup.h"
#include "MainWindow.h"
#include "ProfileAnalysisWidget.h"
#include "Settings.h"
#include "SimulatedInstrument.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

#include <memory>

struct Road
{
    explicit Road(SimulatedInstrument::Kind kind)
        : sim(kind)
    {
        InstrumentTestSetup::resetInstrumentSettings();
        Settings &s = Settings::instance();
        s.device_type = CONTOUR;
        s.preferences.save_trace_folder = folder.path() + QLatin1Char('/');
        s.preferences.is_ask_before_change_filter = false;
        s.preferences.is_accept_filter = false;
        s.current_macross = QStringLiteral("Нет макроса");
    }

    // Opens the instrument and the window; true once the window announces the instrument.
    bool start(int expectedType)
    {
        if (!sim.open())
            return false;
        window = std::make_unique<MainWindow>(nullptr, sim.portLister());
        window->show();
        if (!QTest::qWaitForWindowActive(window.get()))
            return false;
        return QTest::qWaitFor([&] { return Settings::instance().device_type == expectedType && button("startTraceButton")->isEnabled(); },
                               8000);
    }

    ProfileAnalysisWidget *profile() const { return window->profileAnalysisWidget(); }
    DeviceControlWidget *panel() const { return profile()->deviceControlWidget(); }
    QPushButton *button(const char *name) const { return panel()->findChild<QPushButton *>(QLatin1String(name)); }

    // Clicks a panel button and waits until the window has read the whole recording.
    bool record(const char *buttonName)
    {
        QSignalSpy unlocked(profile(), &ProfileAnalysisWidget::unlockButtons);
        QTest::mouseClick(button(buttonName), Qt::LeftButton);
        const bool done = QTest::qWaitFor(
            [&] { return unlocked.count() > 0 && !profile()->reading && !panel()->isTracing(); }, 20000);
        if (!done)
            qWarning() << "recording not ended: unlocks" << unlocked.count() << "reading" << profile()->reading
                       << "tracing" << panel()->isTracing() << "commands" << sim.commandTexts();
        return done;
    }

    QString paramsText() const
    {
        QStringList lines;
        auto *tree = profile()->findChild<QTreeWidget *>(QStringLiteral("paramsListTreeWidget"));
        for (int i = 0; tree && i < tree->topLevelItemCount(); ++i)
            lines << tree->topLevelItem(i)->text(0) + QLatin1Char(' ') + tree->topLevelItem(i)->text(1);
        return lines.join(QLatin1Char('\n'));
    }

    QTemporaryDir folder;
    SimulatedInstrument sim;
    std::unique_ptr<MainWindow> window;
};
