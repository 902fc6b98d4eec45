/*
 * Builds and runs the calibration dialog around a contour window in calibration mode, and guards
 * how it closes. create sizes the dialog to 70 % of the opener's screen, lays the window inside
 * and relays the window's save signal. setAnalysisWidget then wires the window's close request and
 * hooks every Escape shortcut of its tools. Escape with no tool in progress, like any other close,
 * ends in reject, which asks about unsaved calibration values first.
 */
#include "DialogCalibration.h"

#include "CalibrationToolsWidget.h"
#include "ContourAnalysisWidget.h"
#include "Measurement.h"
#include "MeasurementsManager.h"

#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QVBoxLayout>

#include <cmath>

DialogCalibration::DialogCalibration(QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Калибровка"));
    // Removes the title-bar help button, which the dialog does not use.
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
}

DialogCalibration *DialogCalibration::create(QWidget *opener)
{
    auto *dialog = new DialogCalibration(opener);
    // Falls back to the primary screen when there is no opener or the opener is not on a screen
    // yet.
    QScreen *screen = opener && opener->screen() ? opener->screen() : QGuiApplication::primaryScreen();
    const QRect area = screen->availableGeometry();
    // For example, an available area of 1920 × 1040 gives a dialog of 1344 × 728.
    dialog->resize(int(std::lround(area.width() * 0.7)), int(std::lround(area.height() * 0.7)));
    auto *layout = new QVBoxLayout(dialog);
    // The layout on the next line reparents the window to the dialog, so the window is deleted
    // with it.
    auto *window = new ContourAnalysisWidget(dialog, true);
    layout->addWidget(window);
    dialog->setAnalysisWidget(window);
    // A direct connection: the dialog's signal is emitted inside the window's own emission, before
    // that returns.
    connect(window, &ContourAnalysisWidget::setCurrentConsoleForAllTraces, dialog,
            &DialogCalibration::setCurrentConsoleForAllTraces, Qt::DirectConnection);
    return dialog;
}

void DialogCalibration::setTraces(const QList<AbstractTrace *> &traces)
{
    if (m_widget)
        m_widget->setTraces(traces.toVector());
}

void DialogCalibration::setAnalysisWidget(ContourAnalysisWidget *widget)
{
    m_widget = widget;
    // Calls the base reject directly, so a close that the window itself asks for skips the
    // unsaved-values question.
    connect(widget, &ContourAnalysisWidget::closeDialogCalibration, this, [this] { QDialog::reject(); });
    // The tools' Escape shortcut takes the key from the dialog: it cancels a tool in
    // progress, and with none Escape closes the dialog as in any other.
    for (QShortcut *shortcut : widget->findChildren<QShortcut *>()) {
        if (shortcut->key() == QKeySequence(Qt::Key_Escape))
            shortcut->installEventFilter(this);
    }
}

bool DialogCalibration::eventFilter(QObject *watched, QEvent *event)
{
    // The filter sits only on the Escape shortcuts, so a Shortcut event here is an Escape press.
    if (event->type() == QEvent::Shortcut && m_widget && m_widget->measurementsManager) {
        const Measurement *tool = m_widget->measurementsManager->current();
        // With no tool, or a finished one, there is nothing to cancel: the dialog is asked to
        // close and the event is consumed, so the tool's shortcut does not fire as well.
        if (!tool || tool->isFinished()) {
            reject();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void DialogCalibration::reject()
{
    // Without a calibration panel, or with its values saved, the dialog closes at once.
    auto *panel = m_widget ? m_widget->findChild<CalibrationToolsWidget *>() : nullptr;
    if (!panel || panel->saved()) {
        QDialog::reject();
        return;
    }
    QMessageBox box(this);
    box.setWindowTitle(QStringLiteral("Несохранённые изменения"));
    box.setText(QStringLiteral("Данные калибровки не сохранены"));
    box.setInformativeText(QStringLiteral("Вы хотите сохранить изменённые калибровочные данные?"));
    box.setStandardButtons(QMessageBox::Save | QMessageBox::Cancel);
    box.button(QMessageBox::Save)->setText(QStringLiteral("Сохранить"));
    box.button(QMessageBox::Cancel)->setText(QStringLiteral("Не сохранять"));
    box.setEscapeButton(QMessageBox::Cancel);
    // This path never calls QDialog::reject itself; what happens after the choice is left to the
    // panel's buttons.
    if (box.exec() == QMessageBox::Save)
        panel->clickSave();
    else
        panel->clickDiscard();
}
