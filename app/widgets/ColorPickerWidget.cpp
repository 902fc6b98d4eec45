/*
 * A left click opens a modal colour dialog seeded with the current colour. An accepted choice is
 * stored, repainted and announced through colorChanged. The paint fills the whole widget with the
 * colour inside a black outline.
 */
#include "ColorPickerWidget.h"

#include <QColorDialog>
#include <QMouseEvent>
#include <QPainter>

ColorPickerWidget::ColorPickerWidget(QWidget *parent)
    : QWidget(parent)
{
    setFixedSize(100, 30);
}

void ColorPickerWidget::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QColor picked = QColorDialog::getColor(color, this, QStringLiteral("Выбор цвета"));
    // Cancelling the dialog returns an invalid colour: nothing is changed and no signal is
    // emitted.
    if (!picked.isValid())
        return;
    color = picked;
    update();
    emit colorChanged(color);
}

void ColorPickerWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(Qt::black);
    painter.setBrush(color);
    // width() - 1 and height() - 1 keep the outline's right and bottom edges inside the widget.
    painter.drawRect(0, 0, width() - 1, height() - 1);
}
