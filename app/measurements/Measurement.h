#pragma once

#include "Segment.h"

#include <qcustomplot.h>

#include <QList>
#include <QObject>
#include <QPointF>
#include <QString>
#include <QVector>

class Plot;
class ReperPoint;

// Base of every interactive measurement tool of the contour plot. While unfinished
// the tool collects selected ranges (segments), its label follows the mouse and every
// move recomputes it and reports measurementChanged; finish() cuts its plot
// connections. It owns its snap points.
class Measurement : public QObject
{
    Q_OBJECT
public:
    Measurement(int type, Plot *plot, int reperPointCount);
    ~Measurement() override;

    virtual QString name() const = 0;
    virtual QString valueText() const = 0;
    virtual double value() const = 0;
    // Recomputes from the segments and moves the tool's plot items and label.
    virtual void recalculate() = 0;
    virtual QString groupName() const = 0;
    virtual void setLargeFont(bool large) = 0;
    virtual void updateLabelText() = 0;
    virtual void setHighlighted(bool on) = 0;
    // Display settings (units, angle format, pens) changed.
    virtual void settingsChanged() {}
    virtual double nominalValue() const { return 0.0; }
    virtual double coefficient() const { return 1.0; }

    int type() const { return mType; }
    Plot *plot() const { return mPlot; }
    int id() const { return mId; }
    bool isFinished() const { return mFinished; }
    bool placesLabel() const { return mPlacesLabel; }
    bool isHighlighted() const { return mHighlighted; }

    int segmentCount() const { return mSegments.size(); }
    // Null when index is not below segmentCount().
    Segment *segment(unsigned index);
    const QVector<Segment> &segments() const { return mSegments; }
    void appendSegment(const Segment &segment) { mSegments.append(segment); }
    void replaceSegment(int index, const Segment &segment) { mSegments[index] = segment; }
    quint64 currentSegment() const { return mCurrentSegment; }
    // Appends a range, or overwrites the one at currentSegment while it exists.
    void setSegment(double begin, double end, QCPCurve *curve);
    // Moves currentSegment on to a new empty placeholder.
    void nextSegment();
    bool allSegmentsHaveCurve() const;
    // The last segment has a curve and a range that is not empty within its data.
    bool isLastSegmentValid() const;

    // Where the user put the label, in display units (stored in millimetres).
    QPointF labelPosition() const;
    QPointF labelPositionMm() const { return mLabelPosMm; }
    QString labelText() const { return mLabelText; }
    void setLabelText(const QString &text) { mLabelText = text; }
    void clearLabelText() { mLabelText.clear(); }

    void addConnection(const QMetaObject::Connection &connection);
    void removeConnection(const QMetaObject::Connection &connection);
    // Disconnects every stored connection; the list keeps its entries.
    void disconnectAll();

    const QList<ReperPoint *> &reperPoints() const { return mReperPoints; }
    void createReperPoints(int n);
    // Places snap point i (shown) and announces it.
    void moveReperPoint(int i, const QPointF &pos);
    void setReperPointsSelectable(bool selectable);
    void removeLastReperPoint();

    void finish();

signals:
    void stopSelection();
    void measurementChanged();
    void graphDataChanged();
    void reperPointChanged(ReperPoint *pt);
    void reperPointRemoved(ReperPoint *pt);
    void statusText(QString string);
    void measurementFinished();
    void setNewAngleAndCenterRot(double angle, QPointF center_rot);

public slots:
    void onSegmentSelected(QCPDataRange r, QCPCurve *curve);

protected:
    bool mPlacesLabel = true;
    bool mHighlighted = false;

private:
    void onLabelMouseMove(QMouseEvent *event);

    QVector<Segment> mSegments;
    quint64 mCurrentSegment = 0;
    QString mLabelText;
    Plot *mPlot;
    QPointF mLabelPosMm{0, 0};
    int mId;
    QList<QMetaObject::Connection> mConnections;
    bool mFinished = false;
    int mType;
    QList<ReperPoint *> mReperPoints;
};
