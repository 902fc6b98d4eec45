#pragma once

#include "Measurement.h"

#include <QPointF>
#include <QString>
#include <QVector>

class QCPItemStraightLine;

// Base of the tools that draw a straight line: the line's point and direction serve
// the intersection search, its coefficients the equidistant lines. No value, no label.
class ClickDistanceMeasurement : public Measurement
{
    Q_OBJECT
public:
    ClickDistanceMeasurement(int type, Plot *plot, const QString &name);
    ~ClickDistanceMeasurement() override;

    QString name() const override { return mName; }
    QString valueText() const override { return QString(); }
    double value() const override { return 0.0; }
    void recalculate() override {}
    QString groupName() const override { return QStringLiteral("Доп геометрия Линии"); }
    void setLargeFont(bool) override {}
    void updateLabelText() override {}
    void setHighlighted(bool on) override;
    void settingsChanged() override { applyPens(); }

    // A point of the line and its direction (any non-zero length), plot coordinates.
    virtual QPointF linePoint() const;
    virtual QPointF lineDirection() const;

    QCPItemStraightLine *lineItem() const { return mLineItem; }

    // [0] the slope (0 for horizontal and vertical lines), [1] the offset: y of a
    // horizontal line, x of a vertical one, the intercept of a sloped one.
    QVector<double> coefficients{0, 0};

protected:
    // The item pen on the tool's lines.
    virtual void applyPens();
    // Puts the line through a and b and shows it; points that are not finite hide it.
    void drawLine(const QPointF &a, const QPointF &b);

private:
    QString mName;
    QCPItemStraightLine *mLineItem;
};
