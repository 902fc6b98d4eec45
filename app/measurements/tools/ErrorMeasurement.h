#pragma once

#include "Measurement.h"
#include "Types.h"

#include <QPair>
#include <QVector2D>
#include <QVector>

class ErrorGraph;
class QCPItemText;
class QMouseEvent;

// Base of the form-deviation tools: the deviations of a selected range are drawn as an
// amplified graph in a box between a base line that follows the mouse and the lowest
// point of the range; the value (largest minus smallest deviation, unless a tool says
// otherwise) goes to the status line and the tree. A computation without a usable result
// changes nothing drawn and leaves the value unknown.
class ErrorMeasurement : public Measurement
{
    Q_OBJECT
public:
    ErrorMeasurement(int type, Plot *plot, const QString &name, int segmentsRequired);
    ~ErrorMeasurement() override;

    QString name() const override { return mName; }
    QString valueText() const override;
    double value() const override;
    void setLargeFont(bool large) override;
    void updateLabelText() override;
    void setHighlighted(bool on) override;
    void settingsChanged() override;
    double coefficient() const override { return 5.0; }

    ErrorGraph *graph() const { return mGraph; }
    QCPItemText *label() const { return mLabel; }
    bool hasResult() const { return mHasResult; }
    bool isPlacing() const { return mPlacing; }
    double baseY() const { return mBaseY; }
    double lowestValue() const { return mLowestValue; }
    QString unitText() const { return mUnitText; }

    // The points [begin, end) of a curve as a two-column table {keys, values}.
    static TData pointsOf(const QCPCurve *curve, quint64 begin, quint64 end);
    // The same into a table, reusing its storage.
    static void pointsInto(const QCPCurve *curve, quint64 begin, quint64 end, TData *t);
    // Largest minus smallest; NaN for no value or a non-finite one.
    static double spread(const QVector<double> &values);

protected:
    void updateUnit();
    // First and last point of the span, its lowest value and the base line; false when the
    // first segment is not usable.
    bool prepareGraphBox();
    void setLabel(const QString &text, const QPointF &position, double rotation,
                  Qt::Alignment alignment);
    void placeLabel();
    void showDeviations(const QVector<double> &xs, const QVector<double> &deviations, double height);
    // Draws the deviations of the span into the graph, in a box `height` high; the graph's
    // source holds the span's points. The amplified graph under the range by default.
    virtual void drawDeviations(const QVector<double> &xs, const QVector<double> &deviations,
                                double height)
    {
        showDeviations(xs, deviations, height);
    }
    // Smallest and largest deviation; a spread within the rounding of the span's
    // coordinates counts as none (both the smallest).
    QPair<double, double> deviationRange(const QVector<double> &deviations) const;
    void setGraphSource(quint64 begin, quint64 end);
    // Sets the value, the graph over the span of prepareGraphBox, label and status line; a
    // non-finite value or box changes nothing and makes the value unknown.
    bool showResult(double value, const QVector<double> &xs, const QVector<double> &deviations);
    void setNoResult() { mHasResult = false; }
    bool firstSegmentUsable() const;
    QCPCurve *firstCurve() const;
    virtual void showLabelAndStatus();

    QVector2D mBaseStart, mBaseEnd, mFirstPoint, mLastPoint;
    double mLowestValue = 0;
    double mBaseY = 0;
    double mDeviationValue = 0;
    quint64 mSpanBegin = 0;
    quint64 mSpanEnd = 0;

private:
    void onPlotMouseRelease(QMouseEvent *event);

    ErrorGraph *mGraph;
    QString mUnitText;
    QCPItemText *mLabel = nullptr;
    int mSegmentsRequired;
    QString mName;
    bool mPlacing = false;
    bool mHasResult = false;
};
