#pragma once

#include <QDialog>

class ContourAnalysisWidget;

// The modal dialog that holds a contour window in calibration mode. Closing it with
// unsaved calibration values asks whether to save them.
class DialogCalibration : public QDialog
{
    Q_OBJECT
public:
    explicit DialogCalibration(QWidget *parent);

    void setAnalysisWidget(ContourAnalysisWidget *widget);
    ContourAnalysisWidget *analysisWidget() const { return m_widget; }

    // Assembled as every opener does: 70 % of the opener's screen, the window inside in
    // calibration mode with the opener's traces. The caller runs it with exec().
    static DialogCalibration *create(QWidget *opener);

public slots:
    void reject() override;

private:
    ContourAnalysisWidget *m_widget = nullptr;
};
