#pragma once

#include "Measurement.h"

#include <QPointF>
#include <QString>

class QCPItemEllipse;
class QCPItemLine;
class QCPItemText;
class QMouseEvent;

// Base of the tools that fit a circle: its centre and radius in plot coordinates.
// The full constructor builds the radius tools' items (circle, radius line towards the
// label, value label) and their cycle: ranges, then placing the label, or finishing at
// once for the construction circles that place no label.
class CurvatureMeasurement : public Measurement
{
    Q_OBJECT
public:
    // A bare circle without items or cycle.
    CurvatureMeasurement(int type, Plot *plot, int reperPointCount = 0);
    CurvatureMeasurement(int type, Plot *plot, const QString &name, int rangesRequired);
    ~CurvatureMeasurement() override;

    QPointF centre() const { return mCentre; }
    double circleRadius() const { return mCircleRadius; }

    QString name() const override { return mToolName; }
    // "неизвестно" without a segment or without a usable circle.
    QString valueText() const override;
    double value() const override;
    QString groupName() const override { return QStringLiteral("Радиусы"); }
    void setLargeFont(bool large) override;
    void updateLabelText() override;
    void setHighlighted(bool on) override;
    void settingsChanged() override;

    bool hasResult() const { return mHasResult; }
    bool isPlacing() const { return mPlacing; }
    QString unitSuffix() const { return mUnitSuffix; }
    QCPItemEllipse *circleItem() const { return mCircleItem; }
    QCPItemLine *radiusLine() const { return mRadiusLine; }
    QCPItemText *label() const { return mLabel; }

protected:
    void updateUnit();
    void applyPens();
    // Radius tools: circle, label at the label position and the radius line towards it.
    void setResult(const QPointF &centre, double radius);
    // Construction circles: the circle and its snap point only (a bare circle has neither).
    void setCircle(const QPointF &centre, double radius);
    // A fit that gave no usable circle: the value is unknown, and nothing of an earlier
    // circle stays drawn or offers its centre as a snap point.
    void setNoResult();
    static bool isUsableCircle(const QPointF &centre, double radius);
    // Fits a circle to the first range; false, changing nothing, without a curve or points.
    // With `needUsable`, a fit without a usable circle makes the value unknown and gives false.
    bool fitFirstRange(QPointF *centre, double *radius, bool needUsable = true);

    QPointF mCentre{0, 0};
    double mCircleRadius = 0;
    QString mUnitSuffix;

private:
    void onPlotMouseRelease(QMouseEvent *event);

    QCPItemEllipse *mCircleItem = nullptr;
    QCPItemLine *mRadiusLine = nullptr;
    QCPItemText *mLabel = nullptr;
    double mRadius = 0;
    bool mPlacing = false;
    bool mHasResult = false;
    QString mToolName;
    int mRangesRequired = 1;
};
