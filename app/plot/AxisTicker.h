#pragma once

#include <qcustomplot.h>

// Axis ticker whose tick labels end with a text, used to show the length unit
// on the axes instead of an axis title. Axes sharing one ticker share the text.
class AxisTicker : public QCPAxisTicker
{
public:
    AxisTicker() = default;

    QString labelSuffix() const { return mLabelSuffix; }
    // Takes effect at the next replot.
    void setLabelSuffix(const QString &suffix) { mLabelSuffix = suffix; }

    // The axis's ticker as an AxisTicker. A plain library ticker is replaced by
    // one with the same settings; null for a null axis or a specialised ticker
    // (date, log, ...), which is left alone.
    static QSharedPointer<AxisTicker> of(QCPAxis *axis);

protected:
    QString getTickLabel(double tick, const QLocale &locale, QChar formatChar,
                         int precision) override;

private:
    QString mLabelSuffix;
};
