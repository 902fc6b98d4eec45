/*
 * Computes a roughness-type parameter of the first selected range in micrometres by searching for
 * a cut-off. recalculate scales the range to µm and copies it. It extends the copy by mirroring,
 * applies the Gaussian filter at lc, and lets the subclass evaluate the result and propose the
 * next lc. It then draws a dimension line between the range's end points, with a label that holds
 * the value, the cut-off and any hint that the range is too short. The cut-off, the pass count and
 * the last filtered profile are kept for the getters.
 */
#include "RoughnessMeasurement.h"

#include "AbstractTrace.h"
#include "GaussFilter.h"
#include "Plot.h"
#include "ProfileTransforms.h"
#include "SegmentPoints.h"
#include "Settings.h"

#include <QtMath>

namespace {

// Micrometres per display unit.
double umPerUnit(int axisUnit)
{
    // Unit 0 is millimetres and unit 2 is nanometres, as unitName shows. Any other unit is taken
    // as micrometres.
    switch (axisUnit) {
    case 0:
        return 1000;
    case 2:
        return 0.001;
    default:
        return 1;
    }
}

QString unitName(int axisUnit)
{
    switch (axisUnit) {
    case 0:
        return QStringLiteral("мм");
    case 2:
        return QStringLiteral("нм");
    default:
        return QStringLiteral("мкм");
    }
}

bool roundsToZero(double v)
{
    // The negated test also counts NaN as zero. Any value below 0.00005 prints as 0.0000 with four
    // decimals.
    return !(qAbs(v) >= 0.00005);
}

} // namespace

RoughnessMeasurement::RoughnessMeasurement(int type, Plot *plot, const QString &name,
                                           int rangesRequired)
    : ValueMeasurement(type, plot, name, rangesRequired, 0)
    , mExtension1(addLine())
    , mExtension2(addLine())
    , mDimension(addLine())
{
    mDimension->setHead(QCPLineEnding(QCPLineEnding::esLineArrow, 8, 10));
    mDimension->setTail(QCPLineEnding(QCPLineEnding::esLineArrow, 8, 10));
    setHighlighted(true);
    // The base release handler collects the ranges and places the label.
    addConnection(connect(plot, &QCustomPlot::mouseRelease, this,
                          &RoughnessMeasurement::onPlotMouseRelease));
}

RoughnessMeasurement::~RoughnessMeasurement()
{
    logInfo(name() + QStringLiteral(" delete with value: ") + QString::number(value(), 'f', 4)
            + QStringLiteral(" мкм"));
}

QString RoughnessMeasurement::valueText() const
{
    return QString::number(value(), 'f', 4) + QStringLiteral(" ") + unitText();
}

TData RoughnessMeasurement::filterProfile(const TData &profile, double lc, double ls)
{
    return Algos::gaussFilter(profile, lc, ls);
}

AbstractTrace *RoughnessMeasurement::traceOfRange(const QVector<AbstractTrace *> &traces) const
{
    if (segmentCount() == 0)
        return nullptr;
    const QCPCurve *curve = segments().first().curve;
    // The match is by curve index and stops at the shorter list, so a curve with no trace gives
    // null.
    for (int i = 0; i < plot()->curveCount() && i < traces.size(); ++i) {
        if (plot()->curve(i) == curve)
            return traces[i];
    }
    return nullptr;
}

void RoughnessMeasurement::recalculate()
{
    if (segmentCount() == 0 || !allSegmentsHaveCurve())
        return;
    const Segment &s = segments().first();
    const SegmentPoints range(s);
    // At least two points are needed to get a length.
    if (range.size() < 2)
        return;
    const int axisUnit = Settings::instance().axis_unit;
    const double toUm = umPerUnit(axisUnit);
    const QPointF p(range.begin->key, range.begin->value);
    const auto data = s.curve->data();
    // A range that reaches the end of the data has end one past the last point, so the last real
    // point marks the right edge of the drawing.
    const auto endIt = range.end == data->constEnd() ? range.end - 1 : range.end;
    const QPointF e(endIt->key, endIt->value);

    TData primary(2);
    primary[0].reserve(range.size());
    primary[1].reserve(range.size());
    for (auto it = range.begin; it != range.end; ++it) {
        primary[0].append(it->key * toUm);
        primary[1].append(it->value * toUm);
    }
    // Example: keys from 0 to 2 mm with unit 0 give a length of 2000 µm.
    const double length = primary[0].last() - primary[0].first();

    double lc = 800;
    QVector<double> tried{800};
    double cp = 800;
    double v = 0;
    int passes = 0;
    // A pass runs only while lc ≤ 2.5·length. A range shorter than 320 µm gets no pass at all,
    // leaving v = 0 and a cut-off of 800.
    while (2 * lc <= 5 * length) {
        // Each pass filters the range itself: a pass over the previous pass's output
        // would filter the roughness twice and lose amplitude.
        TData working = primary;
        // For lc 800 this gives ls ≈ 2.67, for lc 250 it gives 2.5, and for lc 80 it gives ≈ 2.67.
        const double ls = lc == 80 ? lc / 30 : lc == 250 ? lc / 100 : lc / 300;
        // Example with lc 800: a length of 600 gets 1 (1800 > 1600), a length of 400 gets 2, and a
        // length of exactly 320 gets no extension.
        if (3 * length > 2 * lc)
            working = Algos::extendByMirroring(working, 1);
        else if (5 * length > 2 * lc)
            working = Algos::extendByMirroring(working, 2);
        working = filterProfile(working, lc, ls);
        v = valueForCutoff(working, lc);
        mLastFiltered = working;
        ++passes;
        cp = lc;
        // A zero value keeps the lc it was evaluated at as the cut-off.
        if (roundsToZero(v))
            break;
        const double proposed = cutoffForValue(v);
        if (proposed == lc)
            break;
        // cp takes the proposal before the repeat check. The loop condition can also end the
        // search on a proposal too long for the range, and cp then holds that proposal, which was
        // never evaluated.
        cp = proposed;
        if (tried.contains(cp))
            break;
        tried.append(cp);
        lc = cp;
    }
    if (passes == 0)
        cp = 800;
    mPasses = passes;
    // A non-finite value is shown as 0.
    if (!qIsFinite(v))
        v = 0;
    mCutoff = cp;

    const double y = labelPosition().y();
    mExtension1->start->setCoords(p);
    mExtension1->end->setCoords(p.x(), y);
    mExtension2->start->setCoords(e);
    mExtension2->end->setCoords(e.x(), y);
    mDimension->start->setCoords(p.x(), y);
    mDimension->end->setCoords(e.x(), y);
    setValue(v);

    const QString cutoffText = QStringLiteral("\n") + cutoffCaption() + QStringLiteral(": ")
        + QString::number(cp, 'g', 6) + QStringLiteral(" мкм");
    // This is the length still missing for the loop condition. Example: cp 800 and length 200 give
    // 120 µm, shown as 0.12 in millimetres.
    const double missing = 2 * cp / 5 - length;
    if (roundsToZero(v) && (passes == 0 || missing > 0)) {
        mResultText = QStringLiteral("Выделите ещё ") + QString::number(missing / toUm, 'g', 6)
            + unitName(axisUnit);
    } else if (2 * cp > length) {
        mResultText = valueText() + cutoffText
            + QStringLiteral("\nРасчёт приблизительный\n Для точного выделите ещё ")
            + QString::number((2 * cp - length) / toUm, 'g', 6);
    } else {
        mResultText = valueText() + cutoffText;
    }

    const QPointF middle((p.x() + e.x()) / 2, y);
    // When the label's y lies below the first point's y, the text hangs from it with the result
    // first. Otherwise it sits on it with the result last.
    if (y < p.y())
        setLabel(name() + QStringLiteral(": ") + mResultText + QStringLiteral("\n") + labelText(),
                 middle, 0, Qt::AlignHCenter | Qt::AlignTop);
    else
        setLabel(labelText() + QStringLiteral("\n") + name() + QStringLiteral(": ") + mResultText,
                 middle, 0, Qt::AlignHCenter | Qt::AlignBottom);
    setItemsVisible(true);
    emitResultStatus();
}
