#pragma once

#include <QDialog>
#include <QMap>
#include <QString>

class AbstractTrace;
class QButtonGroup;

// Asks which contour trace to join on the right of the chosen one, and by how much the
// two overlap. It only chooses; the caller joins the traces.
class UniteTraceDialog : public QDialog
{
    Q_OBJECT

public:
    // traces: the list's traces by id; traceId: the trace that stays on the left.
    UniteTraceDialog(const QMap<int, AbstractTrace *> &traces, int traceId, QWidget *parent = nullptr);

    // Set when the dialog is accepted: overlap in mm, and the trace going on the right.
    double overlap = 0;
    int selectedTraceId = -1;

private:
    void onUniteClicked();

    QButtonGroup *group;
    QMap<QString, int> idByName;
    QMap<int, AbstractTrace *> traces;
};
