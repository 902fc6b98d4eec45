#pragma once

#include "Measurement.h"

#include <QList>
#include <QPen>
#include <QString>

class QCPItemArc;
class QCPItemLine;
class QCPItemText;
class QMouseEvent;

// Common cycle of the tools that show a value: ranges are collected one drag each,
// then the value label follows the mouse ("placing") until the next left release
// finishes the tool. Owns the tool's lines, arcs and label; lengths are in the plot's
// display unit with the suffix of "view/axis_unit".
class ValueMeasurement : public Measurement
{
    Q_OBJECT
public:
    ValueMeasurement(int type, Plot *plot, const QString &name, int rangesRequired,
                     int reperPointCount);
    ~ValueMeasurement() override;

    QString name() const override { return mToolName; }
    QString valueText() const override { return lengthText(mValue, mUnitSuffix); }
    double value() const override { return mValue; }
    void setLargeFont(bool large) override;
    void updateLabelText() override;
    void setHighlighted(bool on) override;
    void settingsChanged() override;

    bool isPlacing() const { return mPlacing; }
    QString unitSuffix() const { return mUnitSuffix; }
    QCPItemText *label() const { return mLabel; }
    const QList<QCPItemLine *> &lines() const { return mLines; }
    const QList<QCPItemArc *> &arcs() const { return mArcs; }

    // "мм", "мкм", "нм" for axis units 0, 1, 2; any other unit keeps current.
    static QString unitSuffixFor(int axisUnit, const QString &current);
    static QString lengthText(double value, const QString &suffix);
    // Normal or highlighted item pen with the width of "performance/line_width_items".
    static QPen itemPen(bool highlighted);
    static void logInfo(const QString &text);

protected:
    QCPItemLine *addLine();
    QCPItemArc *addArc();
    void setItemsVisible(bool visible);
    void applyPens();
    void setValue(double v) { mValue = v; }
    void setLabel(const QString &text, const QPointF &position, double rotation,
                  Qt::Alignment alignment);
    void emitResultStatus();
    // Writes "<name> delete with value: <value>"; the family's destructor calls it,
    // while its own valueText is still reachable.
    void logDeletion();

    // The release cycle; families with another cycle connect their own handler instead.
    void onPlotMouseRelease(QMouseEvent *event);
    // Called when a range is accepted and more are needed (the next one is open).
    virtual void onRangeAdded() {}
    // Called when the last range is accepted, before the label is placed.
    virtual void onPlacingStarted() {}
    void startPlacing();
    virtual void finishMeasurement();
    // The family's finish log line, written before "Result - ".
    virtual QString finishLogLine() const { return QStringLiteral("Finish"); }

    int rangesRequired() const { return mRangesRequired; }
    // Range i is the one a drag is still selecting: its fits follow the mouse.
    bool isRangeDragged(int i) const
    {
        return !isFinished() && !mPlacing && i == segmentCount() - 1 && quint64(i) == currentSegment();
    }
    void setPlacing(bool on) { mPlacing = on; }

private:
    QString mToolName;
    QString mUnitSuffix;
    int mRangesRequired;
    double mValue = 0;
    bool mPlacing = false;
    QList<QCPItemLine *> mLines;
    QList<QCPItemArc *> mArcs;
    QCPItemText *mLabel;
};
