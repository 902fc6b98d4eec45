#pragma once

#include "TraceParamsCalculator.h"

#include <QMap>
#include <QString>
#include <QWidget>

class ProfileTrace;
class Ui_TestSensorWidget;

// Keeps the results of one sensor test: the Ra measured on each roughness reference
// specimen, whether it lies in that specimen's tolerance, and the grade that follows.
class TestSensorWidget : public QWidget
{
    Q_OBJECT
public:
    explicit TestSensorWidget(QWidget *parent);
    ~TestSensorWidget() override;

    // Grades the trace's Ra; a null trace, a trace too short for its cut-off or an Ra that
    // is not a number change nothing. With additional traces the mean Ra is graded.
    void checkTrace(ProfileTrace *trace);
    // Grades one Ra in µm, already rounded as the parameter's text shows it.
    void checkRa(double ra);
    // The Ra in a parameter text ("0.512", or "mean±deviation(…%)"); false when the text
    // holds no finite number there.
    static bool raFromText(const QString &text, double *ra);

    int sensorNumber() const;
    void incrementSensorNumber();
    int category() const { return m_category; }
    QMap<QString, QString> reportData() const;

public slots:
    void resetValues();

private:
    void initTable();
    void markNearestRow(double ra);
    void setMeasured(int row, double ra, bool inTolerance);
    void updateCategory();
    void onSensorNumberChanged(int value);

    Ui_TestSensorWidget *ui;
    TraceParamsCalculator m_calculator;
    int m_category = 4;
};
