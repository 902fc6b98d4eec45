/*
 * Received text is not written to the view as it arrives: appendReceived only collects it in a
 * buffer. A 100 ms timer flushes that buffer into the read-only view, dropping carriage returns
 * and breaking over-long lines. Sending writes the typed text to the device and echoes it in the
 * view on a line of its own. Both paths move the cursor to the end before inserting and scroll to
 * the bottom after. Both keep m_lastLineLength in step with the view's last line.
 */
#include "TermiteDialog.h"

#include "Device.h"
#include "ui_TermiteDialog.h"

#include <QScrollBar>
#include <QTextBlock>
#include <QTimer>

TermiteDialog::TermiteDialog(QWidget *parent, Device *device)
    : QDialog(parent)
    , ui(new Ui_TermiteDialog)
    , m_device(device)
    , m_flushTimer(new QTimer(this))
{
    ui->setupUi(this);
    // Reception starts switched on, so only the stop button is usable at first.
    ui->startPushButton->setEnabled(false);
    ui->displayPlainTextEdit->setReadOnly(true);
    ui->displayPlainTextEdit->setMaximumBlockCount(maximumLines);

    m_flushTimer->setInterval(100);
    connect(m_flushTimer, &QTimer::timeout, this, &TermiteDialog::flushReceived);
    m_flushTimer->start();

    // Without a device nothing arrives, and sendInput only echoes.
    if (m_device)
        connect(m_device, &Device::rowDataFromDevice, this, &TermiteDialog::appendReceived);
    connect(ui->enterPushButton, &QPushButton::released, this, &TermiteDialog::sendInput);
    connect(ui->enterTextEdit, &QTextEdit::textChanged, this, &TermiteDialog::onInputChanged);
    connect(ui->stopPushButton, &QPushButton::released, this, [this] { setReceiving(false); });
    connect(ui->startPushButton, &QPushButton::released, this, [this] { setReceiving(true); });
    connect(ui->clearPushButton, &QPushButton::released, this, &TermiteDialog::clearView);
}

TermiteDialog::~TermiteDialog()
{
    delete ui;
}

void TermiteDialog::appendReceived(const QString &data)
{
    if (!m_receiving)
        return;
    m_receiveBuffer += data;
    // Text that could never stay in the view is dropped before it costs a layout.
    const int keep = lineWidth * maximumLines;
    if (m_receiveBuffer.size() > keep)
        m_receiveBuffer.remove(0, m_receiveBuffer.size() - keep);
}

void TermiteDialog::flushReceived()
{
    if (m_receiveBuffer.isEmpty())
        return;
    QString text;
    // Leaves room for one inserted break per lineWidth characters.
    text.reserve(m_receiveBuffer.size() + m_receiveBuffer.size() / lineWidth + 1);
    for (const QChar c : qAsConst(m_receiveBuffer)) {
        if (c == QLatin1Char('\n')) {
            text += c;
            m_lastLineLength = 0;
            continue;
        }
        if (c == QLatin1Char('\r'))
            continue;
        // m_lastLineLength carries over between flushes, so a line continued across several
        // flushes is still broken after 96 characters.
        if (m_lastLineLength == lineWidth) {
            text += QLatin1Char('\n');
            m_lastLineLength = 0;
        }
        text += c;
        ++m_lastLineLength;
    }
    m_receiveBuffer.clear();
    // insertPlainText writes at the cursor, which a click in the view may have moved away from the
    // end.
    moveCursorToEnd();
    ui->displayPlainTextEdit->insertPlainText(text);
    scrollToBottom();
}

void TermiteDialog::sendInput()
{
    QString text = ui->enterTextEdit->toPlainText();
    if (text.isEmpty())
        return;
    if (m_device)
        m_device->sendRawCommand(text);
    if (!text.endsWith(QLatin1Char('\n')))
        text += QLatin1Char('\n');
    // The echo starts a line of its own even when received text left one open.
    moveCursorToEnd();
    if (m_lastLineLength > 0 || !ui->displayPlainTextEdit->document()->lastBlock().text().isEmpty())
        text.prepend(QLatin1Char('\n'));
    ui->displayPlainTextEdit->insertPlainText(text);
    // The echo always ends with a newline, so the view's last line is now empty.
    m_lastLineLength = 0;
    scrollToBottom();
    ui->enterTextEdit->clear();
}

void TermiteDialog::onInputChanged()
{
    // Enter in the input sends it; the newline itself is never sent.
    if (ui->enterTextEdit->toPlainText().contains(QLatin1Char('\n')))
        ui->enterPushButton->click();
}

void TermiteDialog::setReceiving(bool on)
{
    m_receiving = on;
    ui->stopPushButton->setEnabled(on);
    ui->startPushButton->setEnabled(!on);
}

void TermiteDialog::clearView()
{
    ui->displayPlainTextEdit->clear();
    m_lastLineLength = 0;
}

void TermiteDialog::moveCursorToEnd()
{
    QTextCursor cursor = ui->displayPlainTextEdit->textCursor();
    cursor.movePosition(QTextCursor::End);
    ui->displayPlainTextEdit->setTextCursor(cursor);
}

void TermiteDialog::scrollToBottom()
{
    QScrollBar *bar = ui->displayPlainTextEdit->verticalScrollBar();
    bar->setValue(bar->maximum());
}
