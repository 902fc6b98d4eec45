#pragma once

// The whole program on trace files, with no instrument: the real main window, driven by
// clicks on its menus, tool bars and lists, its modal dialogs answered from a timer.

#include "AbstractTrace.h"
#include "MainWindow.h"
#include "ModalAnswer.h"
#include "ProfileAnalysisWidget.h"
#include "Settings.h"
#include "TestEnvironment.h"
#include "TraceList.h"

#include <QContextMenuEvent>
#include <QFileDialog>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolBar>
#include <QTreeWidget>
#include <QtTest>

#include <functional>
#include <memory>

struct FileRoad
{
    FileRoad()
    {
        Settings &s = Settings::instance();
        s.device_type = PROFILE;
        s.controllers = QStringList{QStringLiteral("Петров")};
        s.current_controller_name = QStringLiteral("Петров");
        s.preferences.save_trace_folder = folder.path() + QLatin1Char('/');
        s.preferences.save_report_folder = folder.path() + QLatin1Char('/');
        s.preferences.meadian_filter = false;
        s.preferences.is_ask_before_change_filter = false;
        s.x_axis_compression_ratio = 1;
        s.y_axis_compression_ratio = 1;
        s.test_sensor_mode = false;
        s.axis_unit = 1;
    }

    bool start()
    {
        window = std::make_unique<MainWindow>(nullptr, [] { return QList<DevicePort::PortCandidate>(); });
        window->resize(1400, 900);
        window->show();
        window->activateWindow();
        return QTest::qWaitForWindowActive(window.get(), 60000);
    }

    QString path(const QString &name) const { return folder.filePath(name); }
    ProfileAnalysisWidget *profile() const { return window->profileAnalysisWidget(); }
    TraceList *list() const { return profile()->traceList(); }
    QTreeWidget *tree() const { return list()->findChild<QTreeWidget *>(QStringLiteral("tracesListTreeWidget")); }
    QTabWidget *tabs() const { return window->findChild<QTabWidget *>(QStringLiteral("tabWidget")); }

    // The visible entry of that text among the actions, or null.
    static QAction *entry(const QList<QAction *> &actions, const QString &text)
    {
        for (QAction *action : actions) {
            if (action->isVisible() && action->text() == text)
                return action;
        }
        return nullptr;
    }

    // Clicks through the menu bar: the menu's title, then the entries down to the last,
    // which is clicked. The last may open a modal dialog: prepare its answer first.
    bool chooseMenu(const QStringList &entries) const
    {
        QMenuBar *bar = window->menuBar();
        QAction *top = entry(bar->actions(), entries.value(0));
        if (!top || !top->menu() || !bar->isEnabled()) {
            qWarning() << "no menu" << entries.value(0);
            return false;
        }
        QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->actionGeometry(top).center());
        return clickThrough(top->menu(), entries.mid(1));
    }

    // Clicks the entries of an opening popup menu, the last one included.
    static bool clickThrough(QMenu *menu, const QStringList &entries)
    {
        for (const QString &text : entries) {
            if (!QTest::qWaitFor([menu] { return menu->isVisible(); }, 5000)) {
                qWarning() << "menu not shown" << menu->title();
                return false;
            }
            QAction *action = entry(menu->actions(), text);
            if (!action || !action->isEnabled()) {
                qWarning() << "no entry" << text << "in" << menu->title();
                menu->close();
                return false;
            }
            QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(action).center());
            menu = action->menu();
        }
        return true;
    }

    // Opens the file from "Файл" > "Открыть трассу" and waits until its reading has ended;
    // message boxes shown meanwhile are accepted and "title: text" kept.
    bool openFile(const QString &file, QStringList *messages = nullptr)
    {
        QSignalSpy unlocked(profile(), &ProfileAnalysisWidget::unlockButtons);
        answerModals(messages, [file](const QString &) { return file; });
        const bool chosen = chooseMenu({QStringLiteral("Файл"), QStringLiteral("Открыть трассу")});
        const bool ended = chosen && (unlocked.count() > 0 || unlocked.wait(30000));
        stopAnswering();
        return ended;
    }

    // Until stopAnswering: accepts every message box, keeping "title: text" in messages;
    // answers every file dialog with the path files gives for its title (cancels it when
    // that is empty), keeping its title in fileDialogTitles.
    void answerModals(QStringList *messages, std::function<QString(const QString &)> files = {})
    {
        stopAnswering();
        modalAnswer = new QTimer;
        QObject::connect(modalAnswer, &QTimer::timeout, [this, messages, files] {
            QWidget *modal = QApplication::activeModalWidget();
            if (auto *box = qobject_cast<QMessageBox *>(modal)) {
                if (messages)
                    *messages << box->windowTitle() + QStringLiteral(": ") + box->text();
                box->accept();
            } else if (auto *dialog = qobject_cast<QFileDialog *>(modal)) {
                const QString path = files ? files(dialog->windowTitle()) : QString();
                fileDialogTitles << dialog->windowTitle();
                if (path.isEmpty())
                    dialog->reject();
                else
                    ModalAnswer::typeFileName(dialog, path);
            }
        });
        modalAnswer->start(10);
    }
    void stopAnswering() { delete modalAnswer.data(); }

    // The main traces in the list's order.
    QList<AbstractTrace *> mains() const
    {
        QList<AbstractTrace *> result;
        for (int i = 0; i < tree()->topLevelItemCount(); ++i)
            result << list()->traces.value(TraceList::traceIdOfItem(tree()->topLevelItem(i)));
        return result;
    }

    // The tree item of the trace.
    QTreeWidgetItem *item(const AbstractTrace *trace) const
    {
        QTreeWidgetItemIterator it(tree());
        for (; *it; ++it) {
            if (TraceList::traceIdOfItem(*it) == trace->id)
                return *it;
        }
        return nullptr;
    }

    // Clicks the item's check box.
    void toggle(const AbstractTrace *trace) const
    {
        QTreeWidgetItem *it = item(trace);
        QRect rect = tree()->visualItemRect(it);
        // The check box sits at the start of the first column, after the indentation.
        const int indent = it->parent() ? tree()->indentation() : 0;
        QTest::mouseClick(tree()->viewport(), Qt::LeftButton, Qt::NoModifier,
                          QPoint(rect.left() + indent + 10, rect.center().y()));
    }

    // Right-clicks the trace's item and chooses the entry of its menu. (A right click sends
    // the list the context menu event that the platform would send.)
    bool chooseTraceMenu(const AbstractTrace *trace, const QString &text) const
    {
        QTreeWidgetItem *it = item(trace);
        if (!it)
            return false;
        tree()->scrollToItem(it);
        const QPoint at = tree()->visualItemRect(it).center();
        bool chosen = false;
        QPointer<QTimer> wait = ModalAnswer::whenShown([] { return QApplication::activePopupWidget(); },
                                                       [&chosen, text](QWidget *popup) {
                                                           chosen = clickThrough(qobject_cast<QMenu *>(popup), {text});
                                                       });
        QWidget *viewport = tree()->viewport();
        QTest::mousePress(viewport, Qt::RightButton, Qt::NoModifier, at);
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, viewport->mapToGlobal(at));
        QApplication::sendEvent(viewport, &event);
        QTest::mouseRelease(viewport, Qt::RightButton, Qt::NoModifier, at);
        delete wait;
        return chosen;
    }

    // The tool button of the profile window's tool bar action.
    QWidget *toolButton(const char *actionName) const
    {
        auto *action = profile()->findChild<QAction *>(QLatin1String(actionName));
        auto *bar = profile()->findChild<QToolBar *>(QStringLiteral("toolBar"));
        return action && bar ? bar->widgetForAction(action) : nullptr;
    }

    QTemporaryDir folder;
    std::unique_ptr<MainWindow> window;
    QPointer<QTimer> modalAnswer;
    QStringList fileDialogTitles;
};
