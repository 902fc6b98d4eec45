#pragma once

#include <QDialog>

class QPlainTextEdit;
class QPushButton;
class QSpinBox;

// The point-height window: the points typed as "x;y;" lines under a header line, the
// console raise between points and "Старт". Deleted when closed.
class MacrosHeightWindow : public QDialog
{
    Q_OBJECT
public:
    explicit MacrosHeightWindow(QWidget *parent = nullptr);

    QString text() const;
    void setText(const QString &text);
    void showError(const QString &message);
    void setStartEnabled(bool enabled);

signals:
    void startMeasuring(QString text, int console_up_height);

private:
    QPlainTextEdit *m_textEdit;
    QSpinBox *m_raiseSpinBox;
    QPushButton *m_startButton;
};
