#pragma once

#include "Measurement.h"

#include <QPointer>

class QCPItemText;
class QMouseEvent;
class QWidget;

// A free text typed in a dialog and written at the clicked place of the plot, in plot
// coordinates. Waits for another click while the dialog is cancelled or left empty.
class AgTextPlacement : public Measurement
{
    Q_OBJECT
public:
    AgTextPlacement(QWidget *parent, Plot *plot);
    ~AgTextPlacement() override;

    QString name() const override { return mToolName; }
    QString valueText() const override { return QString(); }
    double value() const override { return 0.0; }
    void recalculate() override {}
    QString groupName() const override { return QStringLiteral("Текст"); }
    void setLargeFont(bool large) override;
    void updateLabelText() override {}
    void setHighlighted(bool) override {}

    QCPItemText *textItem() const { return mTextItem; }

private:
    void onPlotMouseRelease(QMouseEvent *event);

    QCPItemText *mTextItem;
    QString mToolName;
    QPointer<QWidget> mParent;
};
