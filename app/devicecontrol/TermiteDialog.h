#pragma once

#include <QDialog>
#include <QString>

class Device;
class QTimer;
class Ui_TermiteDialog;

// A service terminal on the instrument's open link: typed commands go out unchanged and are
// echoed; what the instrument sends is shown as it arrives while reception is on.
class TermiteDialog : public QDialog
{
    Q_OBJECT
public:
    // Longest line of received text the view holds; a stream without line ends is broken
    // at this width so that each refresh lays out short lines only.
    static constexpr int lineWidth = 96;
    // Lines the view keeps; older ones drop off the top.
    static constexpr int maximumLines = 2000;

    TermiteDialog(QWidget *parent, Device *device);
    ~TermiteDialog() override;

    void appendReceived(const QString &data);
    void flushReceived();
    void sendInput();

private:
    void onInputChanged();
    void setReceiving(bool on);
    void clearView();
    void moveCursorToEnd();
    void scrollToBottom();

    Ui_TermiteDialog *ui;
    Device *m_device;
    bool m_receiving = true;
    QString m_receiveBuffer;
    QTimer *m_flushTimer;
    // Characters on the view's last line, counted to break long received lines.
    int m_lastLineLength = 0;
};
