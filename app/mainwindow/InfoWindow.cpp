/*
 * Builds the modal About dialog: a bold centred heading, centred lines with the version and
 * contact details, and a close button that accepts. The version depends only on the device type in
 * the settings, mapped by versionFor.
 */
#include "InfoWindow.h"

#include "Settings.h"
#include "Types.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

InfoWindow::InfoWindow(QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("О программе"));
    setModal(true);
    // Clears only the title bar's help-button flag and keeps the other window flags.
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    auto *layout = new QVBoxLayout(this);
    auto *header = new QLabel(QStringLiteral("Информация о программе \"Ardentix\" "), this);
    header->setStyleSheet(QStringLiteral("font-size: 16px; font-weight: bold; margin-bottom: 20px;"));
    header->setAlignment(Qt::AlignCenter);
    layout->addWidget(header);
    layout->addSpacing(10);

    auto addLine = [this, layout](const QString &text) {
        auto *label = new QLabel(text, this);
        label->setAlignment(Qt::AlignCenter);
        layout->addWidget(label);
    };
    // Read once when the dialog is built; a later change of device type shows only in a new
    // dialog.
    addLine(QStringLiteral("Версия: ") + versionFor(Settings::instance().device_type));
    addLine(QStringLiteral("Разработчик: группа разработки Ardentix, example.org"));
    addLine(QStringLiteral("Email: support@example.org"));
    layout->addStretch();

    auto *close = new QPushButton(QStringLiteral("Закрыть"), this);
    layout->addWidget(close);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
}

QString InfoWindow::versionFor(int deviceType)
{
    // Three device types share one version; any other value, unknown ones included, gets the
    // other.
    const bool profilometer = deviceType == PROFILE || deviceType == ADDITIONAL_TRACE
                           || deviceType == PROFILE_MINI;
    return profilometer ? QStringLiteral("10.0.2") : QStringLiteral("2.0.6");
}
