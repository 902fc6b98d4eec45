#pragma once

#include <QFrame>
#include <QPoint>

class QMimeData;

// A palette entry of the macro editor: dragged onto the workspace, it adds its command.
class DraggableItem : public QFrame
{
    Q_OBJECT
public:
    static const QString mimeType; // "application/x-macro-object"

    DraggableItem(int type, const QString &text, QWidget *parent = nullptr);

    int type() const { return m_type; }
    // What a drag of this entry carries: its command code.
    QMimeData *createMimeData() const;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    int m_type;
    QPoint dragStartPosition;
};
