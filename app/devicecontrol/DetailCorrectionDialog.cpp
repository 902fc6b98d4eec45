/*
 * Builds the wizard's window in code: a large wrapped instruction above a "Далее" button, whose
 * release is re-emitted as nextButtonReleased. setText grows the window when the wrapped text
 * needs more height; the window never shrinks. The widgets are held by QPointer, so the setters do
 * nothing once the widgets are gone.
 */
#include "DetailCorrectionDialog.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

DetailCorrectionDialog::DetailCorrectionDialog(QWidget *parent)
    : QDialog(parent)
{
    // Deleted on close, which is why DetailCorrection holds it through a QPointer and checks it
    // before each use.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Коррекция детали"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    resize(500, 300);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(40, 40, 40, 40);
    layout->setSpacing(30);

    m_label = new QLabel(QStringLiteral("Установите щуп на дальней точке цилиндра и нажмите \"Далее\""), this);
    m_label->setObjectName(QStringLiteral("textLabel"));
    m_label->setAlignment(Qt::AlignCenter);
    m_label->setWordWrap(true);
    QFont labelFont = m_label->font();
    labelFont.setPointSize(28);
    labelFont.setBold(true);
    m_label->setFont(labelFont);
    layout->addWidget(m_label);
    layout->addStretch();

    m_nextButton = new QPushButton(QStringLiteral("Далее"), this);
    m_nextButton->setObjectName(QStringLiteral("nextPushButton"));
    m_nextButton->setMinimumHeight(40);
    QFont buttonFont = m_nextButton->font();
    buttonFont.setPointSize(14);
    m_nextButton->setFont(buttonFont);
    m_nextButton->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    layout->addWidget(m_nextButton);

    connect(m_nextButton, &QPushButton::released, this, &DetailCorrectionDialog::nextButtonReleased);
    fitText();
}

// totalHeightForWidth gives the height the layout needs at the current width. For example, if the
// text wraps onto more lines and needs 340 px in the 500×300 window, the window becomes 500×340.
void DetailCorrectionDialog::fitText()
{
    // The large wrapped text may need more height than the window's initial size.
    const int needed = layout()->totalHeightForWidth(width());
    if (needed > height())
        resize(width(), needed);
}

void DetailCorrectionDialog::setText(const QString &text)
{
    if (!m_label)
        return;
    m_label->setText(text);
    fitText();
}

void DetailCorrectionDialog::setNextEnabled(bool enabled)
{
    if (m_nextButton)
        m_nextButton->setEnabled(enabled);
}
