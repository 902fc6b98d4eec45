#pragma once

#include "Settings.h"

#include <QVector>
#include <QWidget>

class AbstractTrace;
class QDoubleSpinBox;
class Ui_CalibrationToolsWidget;

// The probe's calibration values beside a contour window in calibration mode. An edit
// goes at once into the in-memory settings and the matching fields of the window's
// traces; the settings file is written only by Save and Save as, and Discard puts the
// values back as they were when the panel was set up.
class CalibrationToolsWidget : public QWidget
{
    Q_OBJECT
public:
    explicit CalibrationToolsWidget(QWidget *parent);
    ~CalibrationToolsWidget() override;

    void init();
    void setTraces(const QVector<AbstractTrace *> &traces);

    bool saved() const { return m_saved; }
    void clickSave();
    void clickDiscard();

signals:
    void closeDialogCalibration();
    void setCurrentConsoleForAllTraces();
    void calibrationDataChanged();

public slots:
    void calibrationDataValueChangedManually(double val);
    void onSavePushButton();
    void onSaveAsPushButton();
    void onDiscardPushButton();

private:
    void hideServiceFields();
    void loadValues();
    void setRowVisible(QWidget *control, bool visible);
    void copyCalibrationToCurrentConsole();
    void storeAsConsole(const QString &name);
    void markUploadIfChanged();
    void finishSave();
    bool pickConsole(QString *name);
    void applyToTraces(QObject *control, double value);

    Ui_CalibrationToolsWidget *ui;
    bool m_saved = true;
    QVector<AbstractTrace *> m_traces;
    Settings m_snapshot;
    // The six probe values as the panel shows them: loaded, then edited.
    Console m_shown;
};
