#pragma once

#include <QSpinBox>

// An integer spin box that gives up the keyboard focus after every change of its value,
// so that the keys pressed next (the instrument's jog keys among them) are not taken by
// it. The owner sets range, suffix and value as on any QSpinBox.
class AutoUnfocusSpinBox : public QSpinBox
{
    Q_OBJECT
public:
    explicit AutoUnfocusSpinBox(QWidget *parent = nullptr);

public slots:
    void onValueChanged(int value);

private:
    void moveCursorToEnd();
};
