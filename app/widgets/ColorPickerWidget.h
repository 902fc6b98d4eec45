#pragma once

#include <QColor>
#include <QWidget>

// A 100 x 30 colour swatch; a left click picks a new colour with the standard dialog.
// Assigning `color` directly emits nothing and does not repaint by itself.
class ColorPickerWidget : public QWidget
{
    Q_OBJECT

public:
    explicit ColorPickerWidget(QWidget *parent = nullptr);

    QColor color = Qt::red;

signals:
    void colorChanged(QColor color);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
};
