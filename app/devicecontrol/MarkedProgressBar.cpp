#include "MarkedProgressBar.h"

#include <QPainter>

MarkedProgressBar::MarkedProgressBar(QWidget *parent)
    : QProgressBar(parent)
{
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
