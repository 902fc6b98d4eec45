#include "AxisTicker.h"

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
        if (typeid(object) != typeid(QCPAxisTicker))
            return {};
    }
    auto ticker = QSharedPointer<AxisTicker>::create();
    if (current) {
        ticker->setTickStepStrategy(current->tickStepStrategy());
        ticker->setTickCount(current->tickCount());
        ticker->setTickOrigin(current->tickOrigin());
    }
    axis->setTicker(ticker);
    return ticker;
}

QString AxisTicker::getTickLabel(double tick, const QLocale &locale, QChar formatChar,
                                 int precision)
{
    return QCPAxisTicker::getTickLabel(tick, locale, formatChar, precision) + mLabelSuffix;
}
