/*
 * Builds the reference-Ra prompt: a spin box preset to the current value, plus accept and cancel
 * buttons. Only accepting copies the spin box into m_value. Cancelling or closing leaves the value
 * passed in, so value() then still returns currentRa.
 */
#include "ProfileCalibrationDialog.h"

#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

ProfileCalibrationDialog::ProfileCalibrationDialog(double currentRa, QWidget *parent)
    : QDialog(parent)
    , m_spinBox(new QDoubleSpinBox(this))
    , m_value(currentRa)
{
    setMinimumWidth(300);
    setWindowTitle(QStringLiteral("Калибровка"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Введите эталонное Ra:"), this));

    // Range and decimals are set before setValue. Otherwise the spin box's default range of 0 to
    // 99.99 with two decimals would clip or round currentRa first.
    m_spinBox->setRange(0.001, 99.999);
    m_spinBox->setDecimals(3);
    m_spinBox->setSingleStep(0.001);
    m_spinBox->setSuffix(QStringLiteral(" мкм"));
    m_spinBox->setValue(currentRa);
    layout->addWidget(m_spinBox);

    auto *buttons = new QHBoxLayout;
    auto *acceptButton = new QPushButton(QStringLiteral("Принять"), this);
    auto *cancelButton = new QPushButton(QStringLiteral("Отмена"), this);
    buttons->addWidget(acceptButton);
    buttons->addWidget(cancelButton);
    layout->addLayout(buttons);

    connect(acceptButton, &QPushButton::released, this, &ProfileCalibrationDialog::onAcceptReleased);
    connect(cancelButton, &QPushButton::released, this, &QDialog::reject);
}

void ProfileCalibrationDialog::onAcceptReleased()
{
    m_value = m_spinBox->value();
    accept();
}
