#include "MarkedProgressBar.h"

#include <QPainter>

MarkedProgressBar::MarkedProgressBar(QWidget *parent)
    : QProgressBar(parent)
{
}

void MarkedProgressBar::setLevel(int value, int maximum)
{
    if (value == this->value() && maximum == this->maximum())
        return;
    // Without updates the setters paint nothing; enabling them again asks for one paint.
    // (Where the window has them off already, nothing paints now anyway.)
    const bool updates = updatesEnabled();
    if (updates)
        setUpdatesEnabled(false);
    setMaximum(maximum);
    setValue(value);
    if (updates)
        setUpdatesEnabled(true);
}

void MarkedProgressBar::paintEvent(QPaintEvent *event)
{
    QProgressBar::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::red, 2, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    const int middle = height() / 2;
    painter.drawLine(0, middle, width(), middle);
}
