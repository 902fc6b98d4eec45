#pragma once

// Shared by the profile window tests: trace files, opening them as the main window does,
// and answers to the window's modal dialogs.

#include "FileDataProvider.h"
#include "ModalAnswer.h"
#include "ProfileAnalysisWidget.h"
#include "ProfileTrace.h"
#include "TraceFileFormat.h"
#include "TraceSaver.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QtTest>

#include <cmath>
#include <functional>

namespace WindowTestSupport {

using ModalAnswer::typeFileName;

// For windows whose instrument panel must not look for an instrument.
inline QList<DevicePort::PortCandidate> noPorts()
{
    return {};
}

// A profile of n points 2.5 µm apart: a sine of the given amplitude and wavelength (µm)
// on a slow slope, as a roughness-like trace.
inline TData sineProfile(int n, double amplitude, double wavelength, double phase = 0)
{
    TData t(2);
    for (int i = 0; i < n; ++i) {
        const double x = 2.5 * i;
        t[0] << x;
        t[1] << amplitude * std::sin(2 * M_PI * x / wavelength + phase) + 0.001 * x;
    }
    return t;
}

// Writes a profile trace file with the given number of additional traces.
inline bool writeProfileFile(const QString &path, int points, int additional, double filter = 800)
{
    ProfileTrace trace;
    trace.filter = filter;
    trace.setRawData(sineProfile(points, 1.5, 120));
    for (int k = 0; k < additional; ++k) {
        auto *extra = new ProfileTrace;
        extra->setType(ADDITIONAL_TRACE);
        extra->filter = filter;
        extra->setRawData(sineProfile(points, 1.2 + 0.1 * k, 120, 0.3 * (k + 1)));
        trace.addAdditionalTrace(extra);
    }
    return TraceSaver().save(LOCAL_FORMAT, path, &trace);
}

// Opens a trace file as the main window does: provider, setDataProvider, startReading.
inline void openFile(ProfileAnalysisWidget &window, const QString &path)
{
    QFile file(path);
    QByteArray head;
    if (file.open(QIODevice::ReadOnly))
        head = file.readLine();
    // A file without the program's first line is read as a contour point file.
    const int type = TraceFileFormat::typeOfFirstLine(head);
    window.setDataProvider(new FileDataProvider(path));
    window.startReading(type < 0 ? CONTOUR : E_ANALYSIS_TYPE(type));
}

inline QList<QPointer<QTimer>> &pendingAnswers()
{
    static QList<QPointer<QTimer>> timers;
    return timers;
}

// Drops the answers a test prepared but never needed, so they meet no later dialog.
inline void cancelPendingAnswers()
{
    for (const QPointer<QTimer> &timer : pendingAnswers())
        delete timer.data();
    pendingAnswers().clear();
}

// Runs the handler on the next modal dialog once it is shown.
inline void onNextDialog(std::function<void(QWidget *)> handler)
{
    auto *timer = new QTimer;
    pendingAnswers() << timer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, handler] {
        QWidget *dialog = QApplication::activeModalWidget();
        if (!dialog)
            return;
        timer->stop();
        timer->deleteLater();
        handler(dialog);
    });
    timer->start();
}

// Answers the next file dialogs, one path each (empty: cancel); keeps their captions.
inline void answerFileDialogs(const QStringList &paths, QStringList *captions = nullptr)
{
    if (paths.isEmpty())
        return;
    onNextDialog([paths, captions](QWidget *w) {
        auto *dialog = qobject_cast<QFileDialog *>(w);
        if (!dialog) {
            qWarning() << "expected a file dialog, found" << w;
            w->close();
            return;
        }
        if (captions)
            *captions << dialog->windowTitle();
        if (paths.first().isEmpty()) {
            dialog->reject();
        } else {
            typeFileName(dialog, paths.first());
        }
        answerFileDialogs(paths.mid(1), captions);
    });
}

inline void answerFileDialog(const QString &path, QStringList *captions = nullptr)
{
    answerFileDialogs({path}, captions);
}

// The dialog as a message box, its title and text kept; null, the dialog closed, when
// it is something else.
inline QMessageBox *expectMessageBox(QWidget *w, QStringList *texts)
{
    auto *box = qobject_cast<QMessageBox *>(w);
    if (!box) {
        qWarning() << "expected a message box, found" << w;
        w->close();
        return nullptr;
    }
    if (texts)
        *texts << box->windowTitle() << box->text();
    return box;
}

// Answers the next message boxes, one button each; keeps their titles and texts.
inline void answerMessageBoxes(const QList<QMessageBox::StandardButton> &buttons, QStringList *texts = nullptr)
{
    if (buttons.isEmpty())
        return;
    onNextDialog([buttons, texts](QWidget *w) {
        QMessageBox *box = expectMessageBox(w, texts);
        if (!box)
            return;
        answerMessageBoxes(buttons.mid(1), texts);
        if (QAbstractButton *b = box->button(buttons.first()))
            b->click();
        else
            box->close();
    });
}

// Answers the next message box with the button of the given role; keeps its texts.
inline void answerMessageBox(QMessageBox::StandardButton button, QStringList *texts = nullptr,
                             bool tickCheckBox = false)
{
    onNextDialog([button, texts, tickCheckBox](QWidget *w) {
        QMessageBox *box = expectMessageBox(w, texts);
        if (!box)
            return;
        if (tickCheckBox && box->checkBox())
            box->checkBox()->setChecked(true);
        if (QAbstractButton *b = box->button(button))
            b->click();
        else
            box->close();
    });
}

} // namespace WindowTestSupport
