#pragma once

#include "AnalysisWidget.h"
#include "MeasurementFactory.h"
#include "MeasurementType.h"

#include <QList>
#include <QMap>
#include <QMetaObject>
#include <QPixmap>
#include <QPoint>
#include <QPointF>
#include <QVector>

#include <functional>

class AbstractTrace;
class AdaptiveCurve;
class Measurement;
class MeasurementTreeWidget;
class MeasurementsManager;
class QAction;
class QCPCurve;
class QFrame;
class QPushButton;
class QShortcut;
class QTabWidget;
class QTreeWidgetItem;
class QWheelEvent;
class Ui_ContourAnalysisWidget;

// The contour window: its own copies of the traces on a plot, the navigation of the
// plot, the tool bar whose frames hold the measurement tools, the tree of results,
// the measurement protocol and, built in calibration mode, the body of the
// calibration dialog.
class ContourAnalysisWidget : public AnalysisWidget
{
    Q_OBJECT
public:
    // The parent is not used: the tab widget or the dialog adopts the window. The
    // factory makes the tools by code.
    explicit ContourAnalysisWidget(QWidget *parent = nullptr, bool calibrationMode = false,
                                   MeasurementFactory factory = MeasurementFactory::standard());
    ~ContourAnalysisWidget() override;

    // Takes copies of the non-null traces and draws them; called once.
    void setTraces(const QVector<AbstractTrace *> &traces);
    // The pen the trace curves are drawn with, from the settings.
    static QPen curvePen();

    void prepareForReport() override;
    void restoreAfterReport() override;
    void printReport(QWidget *parent, FileType fileType) override;
    // Numbers the rows and names the plot labels briefly (L_1, α_2) for a report, or
    // restores names and values.
    static void applyReportNames(MeasurementTreeWidget *tree, MeasurementsManager *manager,
                                 bool reportNames);
    QMap<QString, QString> reportData() const;
    QVector<QPixmap> plotImages() const;

    void hideToolFrames();
    void updateAxisUnits();
    // Refills every curve from its trace, turned by the held levelling.
    void replotTraces();
    void autoScale();
    void resetScale();
    void scaleOneToOne();
    void forEachCurve(const std::function<void(QCPCurve *)> &f);
    void panPlot(QPoint pos);
    // Ends every active mode and tool and closes every frame but keep's.
    void resetToolButtons(QAction *keep);
    void updateMeasurementItem(Measurement *m);
    void deselectOtherItems(QTreeWidgetItem *keep);

    const QVector<AbstractTrace *> &traceCopies() const { return traces; }
    const QVector<AdaptiveCurve *> &traceCurves() const { return curves; }
    double displayFactor() const { return unitFactor; }
    QString displayUnitText() const { return unitText; }
    // The levelling held: angle (radians) about a centre in µm of the drawn frame
    // (x, height above the lowest point).
    double levelAngle() const { return layFlatAngle; }
    QPointF levelCentre() const { return layFlatCentre; }
    QTreeWidgetItem *rowOf(int id) const { return itemsById.value(id); }
    int deleteShortcutCount() const { return deleteShortcuts.size(); }

    Ui_ContourAnalysisWidget *ui;
    MeasurementsManager *measurementsManager = nullptr;
    const bool calibrationMode;

public slots:
    void saveData(DataSaveFormat format) override;
    void addMeasurement(int index, E_MEASUREMENTS type, double distance);
    void deleteMeasurement(int index);
    void processMeasurementSelection();
    void delButtonPress(MeasurementTreeWidget *tree);
    void recalcAllMeasurements();
    void calibrationDataValueChangedManually();

signals:
    void closeDialogCalibration();
    void setCurrentConsoleForAllTraces();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct ToolButtonEntry
    {
        QAction *action;
        QPushButton *button;
        E_MEASUREMENTS code;
    };
    struct ParameterButtonEntry
    {
        QPushButton *button;
        QString name;
        E_MEASUREMENTS code;
    };

    void createPlot();
    QList<ToolButtonEntry> toolTable() const;
    void addParameterTab(QTabWidget *tabs, const QString &title, const QString &tip,
                         const QStringList &names, QList<ParameterButtonEntry> *entries);
    QList<ParameterButtonEntry> createParameterButtons(QWidget *page, const QStringList &names);
    void onToolButton(QPushButton *button, QAction *action, E_MEASUREMENTS code,
                      const QString &parameter, bool checked);
    void onToolGroupToggled(QAction *action, QFrame *frame, bool checked);
    void onPanClicked(bool checked);
    void onScaleXClicked(bool checked);
    void onScaleYClicked(bool checked);
    void activateScaleButton(QPushButton *button);
    void wheelScale(QWheelEvent *event, bool xAxis);
    void onLayFlatReset();
    void onNewLevelling(double angle, QPointF centre);
    void setupCalibrationMode();
    // Curve i's points from trace i: display unit, above zMin, turned by the levelling.
    void fillCurve(int i, double zMin);
    void applyCurvePen(AdaptiveCurve *curve) const;
    // The deviation-from-drawing button, enabled while a drawing lies on the plot.
    void updateDrawingButton();

    QVector<AbstractTrace *> traces;
    double unitFactor = 1.0;
    QString unitText;
    bool savedAnglesInDeg = false;
    QVector<AdaptiveCurve *> curves;
    QList<QShortcut *> deleteShortcuts;
    double layFlatAngle = 0;
    QPointF layFlatCentre{0, 0};
    bool dragging = false;
    QPoint dragStart;
    QMap<int, QTreeWidgetItem *> itemsById;
    // Fit the ranges once the plot has its first size.
    bool fitOnResize = false;
    QMetaObject::Connection panWheel;
    QMetaObject::Connection scaleXWheel;
    QMetaObject::Connection scaleYWheel;
};
