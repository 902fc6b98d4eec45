#pragma once

#include "MeasurementFactory.h"
#include "MeasurementType.h"

#include <QList>
#include <QObject>
#include <QPointF>
#include <QString>
#include <QVector>

class AbstractTrace;
class Measurement;
class Plot;
class PlotSegmentSelection;
class QMouseEvent;
class QWidget;
class ReperPointController;

// Runs the measurement tools of one contour plot: arms the plot for the chosen tool
// type, creates the tool on the next left press, wires it to the segment selection,
// the snap points and the window, keeps the listed tools, adds snap points where a
// finished line or circle meets the others, cancels on Escape and deletes on request.
class MeasurementsManager : public QObject
{
    Q_OBJECT
public:
    MeasurementsManager(Plot *plot, QWidget *window,
                        MeasurementFactory factory = MeasurementFactory::standard());
    ~MeasurementsManager() override;

    void setTraces(const QVector<AbstractTrace *> &traces);
    void setMeasurementType(E_MEASUREMENTS type, const QString &parameter = QString());
    // The first listed tool with that id, or null.
    Measurement *measurement(int id) const;
    const QList<Measurement *> &measurements() const { return mMeasurements; }
    void deleteMeasurement(int id);
    void addEquidistant(int id, E_MEASUREMENTS type, double distance);

    E_MEASUREMENTS measurementType() const { return mType; }
    QString parameter() const { return mParameter; }
    Measurement *current() const { return mCurrent; }
    PlotSegmentSelection *selection() const { return mSelection; }
    ReperPointController *controller() const { return mController; }

public slots:
    void cancelCurrent();
    void recalculateAll();

signals:
    void enableButton(bool enable);
    void measurementChanged(Measurement *m);
    void deleteMeasurement(Measurement *m);
    void statusText(QString status);
    void setNewAngleAndCenterRot(double angle, QPointF center_rot);

private:
    void onPlotMousePress(QMouseEvent *event);
    void onMeasurementFinished();
    void startNextMeasurement();
    void createMeasurement();
    void attachCurrent(bool list);
    void applyToolMode(E_MEASUREMENTS type);
    void askToolParameters();
    void askSegmentCount();
    void askRadius();
    void addIntersectionPoints(Measurement *element, Measurement *tool);
    // Drops an unfinished current tool: the window deletes a listed one; an unlisted
    // one has no row, so it is deleted here.
    void dropCurrent();

    QVector<AbstractTrace *> mTraces;
    QList<Measurement *> mMeasurements;
    QWidget *mWindow;
    Measurement *mCurrent = nullptr;
    ReperPointController *mController;
    E_MEASUREMENTS mType = E_MEASUREMENTS::NONE;
    bool mListed = false;
    QString mParameter;
    Plot *mPlot;
    PlotSegmentSelection *mSelection;
    MeasurementFactory mFactory;
};
