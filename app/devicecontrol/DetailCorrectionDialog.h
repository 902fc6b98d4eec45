#pragma once

#include <QDialog>
#include <QPointer>

class QLabel;
class QPushButton;

// The window of the part alignment wizard: one instruction and "Далее". Deletes itself
// when closed.
class DetailCorrectionDialog : public QDialog
{
    Q_OBJECT
public:
    explicit DetailCorrectionDialog(QWidget *parent);

    void setText(const QString &text);
    void setNextEnabled(bool enabled);

signals:
    void nextButtonReleased();

private:
    void fitText();

    QPointer<QLabel> m_label;
    QPointer<QPushButton> m_nextButton;
};
