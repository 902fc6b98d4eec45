/*
 * Replaces an axis's plain ticker with one that adds a suffix to every label and lowers the tick
 * count until the labels stay apart at the axis's pixel length. of() installs it and records the
 * axis and its starting label padding. generate() records the length it works for, widens a
 * horizontal axis's padding near vertical labels, and tries counts through labelsFit(), which runs
 * the base generator on trial. madeForAnotherLength() compares that recorded length with the
 * present one.
 */
#include "AxisTicker.h"

#include <QFontMetrics>

#include <algorithm>
#include <limits>

#include <typeinfo>

QSharedPointer<AxisTicker> AxisTicker::of(QCPAxis *axis)
{
    if (!axis)
        return {};
    const QSharedPointer<QCPAxisTicker> current = axis->ticker();
    if (auto ours = current.dynamicCast<AxisTicker>())
        return ours;
    if (current) {
        const QCPAxisTicker &object = *current;
        // An exact type match, so any derived ticker other than this class is left in place and
        // null is returned.
        if (typeid(object) != typeid(QCPAxisTicker))
            return {};
    }
    auto ticker = QSharedPointer<AxisTicker>::create();
    if (current) {
        ticker->setTickStepStrategy(current->tickStepStrategy());
        ticker->setTickCount(current->tickCount());
        ticker->setTickOrigin(current->tickOrigin());
    }
    ticker->mAxis = axis;
    // The padding before any corner adjustment; cornerPadding() never returns less than it.
    ticker->mBasePadding = axis->tickLabelPadding();
    axis->setTicker(ticker);
    return ticker;
}

QString AxisTicker::getTickLabel(double tick, const QLocale &locale, QChar formatChar,
                                 int precision)
{
    return QCPAxisTicker::getTickLabel(tick, locale, formatChar, precision) + mLabelSuffix;
}

int AxisTicker::axisLength() const
{
    if (!mAxis || !mAxis->axisRect())
        return -1;
    const QRect rect = mAxis->axisRect()->rect();
    return mAxis->orientation() == Qt::Horizontal ? rect.width() : rect.height();
}

bool AxisTicker::madeForAnotherLength() const
{
    // A recorded length of -1 means no ticks made yet, or no axis rect then, and does not count as
    // a change.
    return mAxis && mLengthUsed >= 0 && mLengthUsed != axisLength();
}

void AxisTicker::generate(const QCPRange &range, const QLocale &locale, QChar formatChar,
                          int precision, QVector<double> &ticks, QVector<double> *subTicks,
                          QVector<QString> *tickLabels)
{
    const int wanted = tickCount();
    mLengthUsed = axisLength();
    if (mAxis && mAxis->orientation() == Qt::Horizontal) {
        const int padding = cornerPadding();
        if (mAxis->tickLabelPadding() != padding)
            mAxis->setTickLabelPadding(padding);
    }
    int count = wanted;
    // Counts fall one at a time and a single tick is taken without a test; e.g. wanted 5 with
    // labels that clash until 3 tries 5, 4, then 3.
    while (count > 1 && !labelsFit(range, count))
        --count;
    setTickCount(count);
    QCPAxisTicker::generate(range, locale, formatChar, precision, ticks, subTicks, tickLabels);
    // The trials above changed the count; restoring it keeps the wanted count as the start for the
    // next generate.
    setTickCount(wanted);
}

int AxisTicker::cornerPadding() const
{
    int padding = mBasePadding;
    QCPAxisRect *rect = mAxis->axisRect();
    if (!rect || !mAxis->tickLabels())
        return padding;
    for (QCPAxis *vertical : rect->axes(QCPAxis::atLeft | QCPAxis::atRight)) {
        if (!vertical->visible() || !vertical->tickLabels())
            continue;
        // E.g. a font 13 px high gives 14 / 2 + 2 = 9; with ticks reaching 5 px outward the
        // padding becomes at least 4.
        const int reach = (QFontMetrics(vertical->tickLabelFont()).height() + 1) / 2 + 2;
        padding = qMax(padding, reach - qMax(0, mAxis->tickLengthOut()));
    }
    return padding;
}

bool AxisTicker::labelsFit(const QCPRange &range, int count)
{
    // Measured on the axis the ticker is made for, whichever axis asks: axes that share
    // it get the same ticks. Turned labels are left as they come.
    if (!mAxis || !mAxis->tickLabels() || !mAxis->parentPlot() || mLengthUsed <= 0
        || mAxis->tickLabelRotation() != 0)
        return true;
    const QString format = mAxis->numberFormat();
    const QChar formatChar = format.isEmpty() ? QLatin1Char('g') : format.at(0);
    QVector<double> ticks;
    QVector<QString> labels;
    // This changes the ticker's own count; generate() restores it after its trials.
    setTickCount(count);
    QCPAxisTicker::generate(range, mAxis->parentPlot()->locale(), formatChar, mAxis->numberPrecision(),
                            ticks, nullptr, &labels);

    const QFontMetrics metrics(mAxis->tickLabelFont());
    const bool horizontal = mAxis->orientation() == Qt::Horizontal;
    // Labels closer than this read as one.
    const double gap = horizontal ? metrics.averageCharWidth() : metrics.height() / 2.0;
    double lastEnd = -std::numeric_limits<double>::infinity();
    QVector<QPair<double, double>> spans;
    for (int i = 0; i < ticks.size(); ++i) {
        const double at = mAxis->coordToPixel(ticks.at(i));
        const double half = horizontal ? metrics.boundingRect(labels.value(i)).width() / 2.0
                                       : metrics.height() / 2.0;
        spans.append({at - half, at + half});
    }
    // Sorting by left edge lets each label be compared only with the one before, and also handles
    // a reversed axis, whose pixels fall as ticks rise.
    std::sort(spans.begin(), spans.end());
    for (const auto &span : qAsConst(spans)) {
        // A negative difference, where labels overlap, fails here too.
        if (span.first - lastEnd < gap)
            return false;
        lastEnd = span.second;
    }
    return true;
}
