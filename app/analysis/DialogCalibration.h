#pragma once

#include <QDialog>
#include <QList>

#include <memory>

class AbstractTrace;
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
    // Hands the window copies of the traces (the window clones them).
    void setTraces(const QList<AbstractTrace *> &traces);

    // Assembled as every opener does: 70 % of the opener's screen, the window inside in
    // calibration mode with the opener's traces. The caller runs it with exec().
    static DialogCalibration *create(QWidget *opener);
    // The whole run of an opener: assembled, shown, given copies of the traces, run
    // modally and deleted. The opener's own setCurrentConsoleForAllTraces relays a save.
    template <typename Opener>
    static void run(Opener *opener, const QList<AbstractTrace *> &traces);

signals:
    // A console took the calibration values: the profile window gives it to its traces.
    void setCurrentConsoleForAllTraces();

public slots:
    void reject() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    ContourAnalysisWidget *m_widget = nullptr;
};

template <typename Opener>
void DialogCalibration::run(Opener *opener, const QList<AbstractTrace *> &traces)
{
    std::unique_ptr<DialogCalibration> dialog(create(opener));
    connect(dialog.get(), &DialogCalibration::setCurrentConsoleForAllTraces, opener,
            &Opener::setCurrentConsoleForAllTraces, Qt::DirectConnection);
    // Modal from its first showing: a dialog shown plainly stays modeless under exec().
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->show();
    dialog->setTraces(traces);
    dialog->exec();
}
