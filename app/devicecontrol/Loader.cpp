/*
 * Shows a small progress dialog for a long panel operation and keeps it in step with the panel.
 * Each setStatusProgressBar signal moves the bar and replaces the stage text, and a status of 100
 * closes the dialog after a short pause. The cancel button emits loaderCanceled and then closes;
 * the dialog itself stops nothing.
 */
#include "Loader.h"

#include "DeviceControlWidget.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>

namespace {

// Pause in milliseconds between showing 100 % and closing.
constexpr unsigned long finishedPauseMs = 500;

} // namespace

Loader::Loader(DeviceControlWidget *panel, const QString &title)
    : QDialog(panel)
    , titleLabel(new QLabel(title, this))
    , progressBar(new QProgressBar(this))
    , statusLabel(new QLabel(this))
    , cancelButton(new QPushButton(QStringLiteral("Отмена"), this))
{
    auto *layout = new QVBoxLayout(this);
    titleLabel->setAlignment(Qt::AlignHCenter);
    progressBar->setRange(0, 100);
    progressBar->setValue(0);
    statusLabel->setAlignment(Qt::AlignHCenter);
    layout->addWidget(titleLabel);
    layout->addWidget(progressBar);
    layout->addWidget(statusLabel);
    layout->addWidget(cancelButton);
    resize(325, 100);

    connect(cancelButton, &QPushButton::released, this, &Loader::onCancelReleased);
    // Without a panel, the dialog moves only when onProgress is called directly.
    if (panel)
        connect(panel, &DeviceControlWidget::setStatusProgressBar, this, &Loader::onProgress);
}

void Loader::onProgress(int status, const QString &statusName)
{
    if (status >= 0 && status <= 100)
        progressBar->setValue(status);
    statusLabel->setText(statusName);
    if (status != 100)
        return;
    // The finished operation stays on screen for a moment; nothing else runs meanwhile.
    repaint();
    QThread::msleep(finishedPauseMs);
    close();
}

void Loader::onCancelReleased()
{
    emit loaderCanceled();
    close();
}
