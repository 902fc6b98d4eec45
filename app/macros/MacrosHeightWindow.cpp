/*
 * Builds the point-height dialog: a text editor seeded with a header line, a whole-millimetre
 * raise limited to 1 to 100, and a default start button. Pressing start only emits startMeasuring
 * with the current text and raise; the dialog checks nothing itself, and its owner reports back
 * through showError, setText and setStartEnabled.
 */
#include "MacrosHeightWindow.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

MacrosHeightWindow::MacrosHeightWindow(QWidget *parent)
    : QDialog(parent)
    , m_textEdit(new QPlainTextEdit(this))
    , m_raiseSpinBox(new QSpinBox(this))
    , m_startButton(new QPushButton(QStringLiteral("Старт"), this))
{
    // Because the dialog deletes itself on close, MacrosHeight holds it through a QPointer that
    // turns null once it has closed.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Измерение высоты точек"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Введите данные для измерения:"), this));

    m_textEdit->setObjectName(QStringLiteral("textEdit"));
    m_textEdit->setPlaceholderText(QStringLiteral("Введите несколько строк текста..."));
    m_textEdit->setMinimumHeight(120);
    QFont font = m_textEdit->font();
    font.setPointSize(12);
    m_textEdit->setFont(font);
    // This seeded first line is the header; each point follows it on a line of its own.
    m_textEdit->setPlainText(QStringLiteral("x;y;z\n"));
    layout->addWidget(m_textEdit);

    auto *raiseRow = new QHBoxLayout;
    raiseRow->addWidget(new QLabel(QStringLiteral("Подъём иглы:"), this));
    m_raiseSpinBox->setObjectName(QStringLiteral("raiseSpinBox"));
    // The raise is an integer from 1 to 100, and that integer is what startMeasuring carries as
    // console_up_height.
    m_raiseSpinBox->setRange(1, 100);
    m_raiseSpinBox->setValue(1);
    m_raiseSpinBox->setSuffix(QStringLiteral(" мм"));
    m_raiseSpinBox->setFixedWidth(100);
    raiseRow->addWidget(m_raiseSpinBox);
    raiseRow->addStretch();
    layout->addLayout(raiseRow);

    auto *startRow = new QHBoxLayout;
    startRow->addStretch();
    m_startButton->setObjectName(QStringLiteral("startButton"));
    m_startButton->setDefault(true);
    m_startButton->setMinimumWidth(100);
    startRow->addWidget(m_startButton);
    layout->addLayout(startRow);

    resize(420, 320);

    // Text and raise are read at click time, so the latest edits are sent; a disabled button emits
    // nothing.
    connect(m_startButton, &QPushButton::clicked, this,
            [this] { emit startMeasuring(text(), m_raiseSpinBox->value()); });
}

QString MacrosHeightWindow::text() const
{
    return m_textEdit ? m_textEdit->toPlainText() : QString();
}

void MacrosHeightWindow::setText(const QString &text)
{
    // setPlainText replaces the whole text and clears the editor's undo history.
    m_textEdit->setPlainText(text);
}

void MacrosHeightWindow::showError(const QString &message)
{
    // QMessageBox::critical runs its own event loop, so this returns only after the operator
    // dismisses the box.
    QMessageBox::critical(this, QStringLiteral("Ошибка"), message, QMessageBox::Ok);
}

void MacrosHeightWindow::setStartEnabled(bool enabled)
{
    m_startButton->setEnabled(enabled);
}
