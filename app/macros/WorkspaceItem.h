#pragma once

#include <QFrame>
#include <QPoint>

class QDoubleSpinBox;
class QLabel;
class QMimeData;
class QPushButton;

// The editor's title of a command code; codes without a palette entry are "unknown".
QString commandTitle(int code);

// One command of the macro on the workspace: its title, its amount in millimetres and a
// delete button. Dragged by anything but its rightmost 30 pixels.
class WorkspaceItem : public QFrame
{
    Q_OBJECT
public:
    static const QString mimeType; // "application/x-workspace-item"

    WorkspaceItem(int type, double value, QWidget *parent = nullptr);

    int type() const { return m_type; }
    double value() const;
    // The workspace's number for this item, carried by its drags; 0 for an item of no workspace.
    quint64 id() const { return m_id; }
    void setId(quint64 id) { m_id = id; }
    // What a drag of this item carries: its id, code, value and position.
    QMimeData *createMimeData() const;

signals:
    void itemDeleted(WorkspaceItem *item);
    void itemMoved();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    int m_type;
    quint64 m_id = 0;
    QLabel *m_title;
    QDoubleSpinBox *m_valueSpinBox;
    QPushButton *m_deleteButton;
    QPoint dragStartPosition;
    bool dragging = false;
};
