#pragma once

// The whole program on a simulated instrument: the real main window, its instrument found
// on a pseudo-terminal, driven by mouse and keys.

#include "AbstractTrace.h"
#include "DataProvider.h"
#include "Device.h"
#include "DeviceControlWidget.h"
#include "EventLoop.h"
#include "InstrumentTestSetup.h"
#include "MainWindow.h"
#include "ModalAnswer.h"
#include "ProfileAnalysisWidget.h"
#include "Settings.h"
#include "SimulatedInstrument.h"
#include "TestEnvironment.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QFileDialog>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QUrl>
#include <QtTest>

#include <cmath>
#include <memory>

struct Road
{
    static constexpr int hangGuardMs = 60000;

    explicit Road(SimulatedInstrument::Kind kind)
        : sim(kind)
    {
        InstrumentTestSetup::resetInstrumentSettings();
        Settings &s = Settings::instance();
        s.device_type = CONTOUR;
        s.preferences.save_trace_folder = folder.path() + QLatin1Char('/');
        s.preferences.save_report_folder = folder.path() + QLatin1Char('/');
        s.preferences.is_ask_before_change_filter = false;
        s.preferences.is_accept_filter = false;
        s.current_macross = QStringLiteral("Нет макроса");
        s.controllers = QStringList{QStringLiteral("Иванов")};
        s.current_controller_name = QStringLiteral("Иванов");
        s.default_trace_file_name = TestEnvironment::ownTraceFileName();
    }

    ~Road()
    {
        identified.reset();
        window.reset();
        // Recordings are saved beside the program: leave nothing there for the next run.
        for (const QString &path : qAsConst(savedFiles))
            QFile::remove(path);
    }

    // The folder recordings are saved to at once.
    static QString defaultFolder()
    {
        return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("Профили"));
    }

    // Opens the instrument and the window; true once the window announces the instrument.
    bool start(int expectedType)
    {
        if (!sim.open())
            return false;
        window = std::make_unique<MainWindow>(nullptr, sim.portLister());
        identified = std::make_unique<QSignalSpy>(&panel()->device, &Device::newDeviceType);
        window->show();
        if (!QTest::qWaitForWindowActive(window.get(), hangGuardMs))
            return false;
        return waitIdentified(expectedType, 1);
    }

    // Waits for the count-th identification since the window opened, as the type given;
    // the default time only guards against a hang, on however busy a machine.
    bool waitIdentified(int expectedType, int count, int timeoutMs = hangGuardMs)
    {
        return QTest::qWaitFor(
            [&] {
                return identified->count() >= count && identified->last().first().toInt() == expectedType
                    && Settings::instance().device_type == expectedType && panel()->isEnabled()
                    && button("startTraceButton")->isEnabled();
            },
            timeoutMs);
    }

    ProfileAnalysisWidget *profile() const { return window->profileAnalysisWidget(); }
    DeviceControlWidget *panel() const { return profile()->deviceControlWidget(); }
    // The instrument reports its idle state: the probe-level bar shows it.
    bool waitReporting(int timeoutMs = 8000)
    {
        auto *bar = panel()->findChild<QProgressBar *>(QStringLiteral("progressBar"));
        return bar && QTest::qWaitFor([&] { return bar->value() > 0; }, timeoutMs);
    }

    QPushButton *button(const char *name) const { return panel()->findChild<QPushButton *>(QLatin1String(name)); }

    // Whether the instrument has received a whole stop sequence (its repeated "CC" and the
    // closing "CA" or "CV") among the commands from the index on.
    bool stopSequenceEnded(int from) const
    {
        const QList<QByteArray> commands = sim.commandTexts();
        bool stopping = false;
        for (int i = from; i < commands.size(); ++i) {
            if (commands.at(i) == "CC")
                stopping = true;
            else if (stopping && (commands.at(i) == "CA" || commands.at(i) == "CV"))
                return true;
        }
        return false;
    }

    // Clicks a panel button and waits until the window has read the whole recording and
    // the instrument has been stopped. (The reading ends as soon as the stop begins; the
    // stop's commands go out over the next few tens of milliseconds, and a macro's next
    // step waits for them.) A link lost meanwhile ends it too.
    bool record(const char *buttonName, int timeoutMs = 20000)
    {
        const int commandsBefore = sim.commandTexts().size();
        int started = 0;
        const QMetaObject::Connection counting =
            QObject::connect(panel(), &DeviceControlWidget::newTrace, [&started] { ++started; });
        QSignalSpy unlocked(profile(), &ProfileAnalysisWidget::unlockButtons);
        QTest::mouseClick(button(buttonName), Qt::LeftButton);
        const bool done = runUntil(
            [&] {
                return started > 0 && unlocked.count() > 0 && !profile()->isReadingRunning()
                    && !profile()->reading && !panel()->isTracing()
                    && (!sim.isOpen() || stopSequenceEnded(commandsBefore));
            },
            timeoutMs);
        QObject::disconnect(counting);
        if (!done)
            qWarning() << "recording not ended: started" << started << "unlocks" << unlocked.count()
                       << "reading" << profile()->reading << "tracing" << panel()->isTracing() << "commands"
                       << sim.commandTexts();
        for (AbstractTrace *trace : profile()->traces()) {
            if (!trace->filePath().isEmpty() && !savedFiles.contains(trace->filePath()))
                savedFiles << trace->filePath();
        }
        return done;
    }

    // Rows of the parameter list as "name value".
    QString paramsText() const
    {
        QStringList lines;
        auto *tree = profile()->findChild<QTreeWidget *>(QStringLiteral("paramsListTreeWidget"));
        for (int i = 0; tree && i < tree->topLevelItemCount(); ++i)
            lines << tree->topLevelItem(i)->text(0) + QLatin1Char(' ') + tree->topLevelItem(i)->text(1);
        return lines.join(QLatin1Char('\n'));
    }

    // The value the parameter list shows for a parameter, as text.
    QString listedValue(const QString &name) const
    {
        auto *tree = profile()->findChild<QTreeWidget *>(QStringLiteral("paramsListTreeWidget"));
        for (int i = 0; tree && i < tree->topLevelItemCount(); ++i) {
            if (tree->topLevelItem(i)->text(0) == name)
                return tree->topLevelItem(i)->text(1);
        }
        return {};
    }

    // Opens the menus of the path with the mouse and clicks its last entry: "Отчет",
    // "Сохранить", "В формате .pdf". The entry's action runs inside the click: arm the
    // answers to its dialogs first.
    bool clickMenu(const QStringList &path)
    {
        QMenuBar *bar = window->menuBar();
        QAction *entry = nullptr;
        for (QAction *action : bar->actions()) {
            if (action->text() == path.first())
                entry = action;
        }
        if (!entry || !entry->menu())
            return false;
        QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->actionGeometry(entry).center());
        QMenu *menu = entry->menu();
        for (int i = 1; i < path.size(); ++i) {
            if (!QTest::qWaitFor([&] { return menu->isVisible(); }, 3000))
                return false;
            QAction *item = nullptr;
            for (QAction *action : menu->actions()) {
                if (action->text() == path.at(i))
                    item = action;
            }
            if (!item)
                return false;
            const QPoint at = menu->actionGeometry(item).center();
            if (item->menu()) {
                QTest::mouseMove(menu, at);
                QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, at);
                menu = item->menu();
            } else {
                QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, at);
            }
        }
        return true;
    }

    QTemporaryDir folder;
    SimulatedInstrument sim;
    std::unique_ptr<MainWindow> window;
    std::unique_ptr<QSignalSpy> identified;
    QStringList savedFiles;
};

// Profilometer samples of a sine: `periods` whole periods of `perPeriod` samples, amplitude
// `amplitude` in sample units around the middle of the range.
inline QVector<quint16> sineSamples(int periods, int perPeriod, double amplitude)
{
    QVector<quint16> samples;
    for (int i = 0; i < periods * perPeriod; ++i)
        samples << quint16(std::lround(0x4000 + amplitude * std::sin(2 * M_PI * i / perPeriod)));
    return samples;
}

// Ra of evenly sampled heights as the program defines it: each sampling length (perLength
// samples) gets its own least-squares mean line, Ra is the mean distance from it. The
// profile must lie inside the filter's pass band, so that the filter may be left out.
inline double sampledRa(const QVector<double> &heights, int perLength)
{
    double sum = 0;
    int count = 0;
    for (int from = 0; from + perLength <= heights.size(); from += perLength) {
        double sx = 0, sz = 0, sxx = 0, sxz = 0;
        for (int i = 0; i < perLength; ++i) {
            const double z = heights[from + i];
            sx += i;
            sz += z;
            sxx += double(i) * i;
            sxz += i * z;
        }
        const double slope = (perLength * sxz - sx * sz) / (perLength * sxx - sx * sx);
        const double offset = (sz - slope * sx) / perLength;
        for (int i = 0; i < perLength; ++i, ++count)
            sum += std::abs(heights[from + i] - (offset + slope * i));
    }
    return count ? sum / count : 0;
}

// Answers every file dialog that opens while the object lives with the next of the paths.
class FileDialogAnswers : public QObject
{
public:
    explicit FileDialogAnswers(QStringList paths)
        : m_paths(std::move(paths))
    {
        startTimer(20);
    }
    int answered = 0;

protected:
    void timerEvent(QTimerEvent *) override
    {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!dialog || dialog == m_last)
            return;
        m_last = dialog;
        if (answered < m_paths.size())
            ModalAnswer::typeFileName(dialog, m_paths.at(answered++));
        else
            dialog->reject();
    }

private:
    QStringList m_paths;
    QPointer<QFileDialog> m_last;
};
