#pragma once

#include <qcustomplot.h>

#include <QPointer>

// Axis ticker whose tick labels end with a text, used to show the length unit
// on the axes instead of an axis title. Axes sharing one ticker share the text.
//
// It also keeps the labels of its axis apart: where the labels of the ticks asked for
// would run into each other at the axis's length, it makes fewer ticks. An axis without
// labels that shares the ticker of a labelled one gets the same ticks. The labels of a
// horizontal axis keep clear of those of a vertical axis where the two meet in a corner.
class AxisTicker : public QCPAxisTicker
{
public:
    AxisTicker() = default;

    QString labelSuffix() const { return mLabelSuffix; }
    // Takes effect at the next replot.
    void setLabelSuffix(const QString &suffix) { mLabelSuffix = suffix; }

    // The axis's ticker as an AxisTicker. A plain library ticker is replaced by
    // one with the same settings, whose labels are spaced for this axis; null for a
    // null axis or a specialised ticker (date, log, ...), which is left alone.
    static QSharedPointer<AxisTicker> of(QCPAxis *axis);

    void generate(const QCPRange &range, const QLocale &locale, QChar formatChar, int precision,
                  QVector<double> &ticks, QVector<double> *subTicks,
                  QVector<QString> *tickLabels) override;

    // Ticks are made before a replot places the axes, for the length the axis had: true
    // when that length has changed since they were last made.
    bool madeForAnotherLength() const;

protected:
    QString getTickLabel(double tick, const QLocale &locale, QChar formatChar,
                         int precision) override;

private:
    // Whether the labels of `count` ticks over the range stay apart on the axis.
    bool labelsFit(const QCPRange &range, int count);
    int axisLength() const;
    // The label padding of a horizontal axis that keeps its labels below the lowest
    // label of a vertical axis, which reaches half its height below the axis rect.
    int cornerPadding() const;

    QString mLabelSuffix;
    QPointer<QCPAxis> mAxis;
    int mLengthUsed = -1;
    int mBasePadding = 0;
};
