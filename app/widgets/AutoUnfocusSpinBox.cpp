#include "AutoUnfocusSpinBox.h"

#include <QLineEdit>
#include <QTimer>

AutoUnfocusSpinBox::AutoUnfocusSpinBox(QWidget *parent)
    : QSpinBox(parent)
{
    connect(this, QOverload<int>::of(&QSpinBox::valueChanged), this, &AutoUnfocusSpinBox::onValueChanged);
}

void AutoUnfocusSpinBox::onValueChanged(int)
{
    moveCursorToEnd();
    // On the next turn of the event loop: every receiver of the change runs first.
    QTimer::singleShot(0, this, [this] { clearFocus(); });
}

void AutoUnfocusSpinBox::moveCursorToEnd()
{
    if (QLineEdit *edit = lineEdit()) {
        edit->deselect();
        edit->end(false);
    }
}
