/*
 * Draws and computes two-point distances on a profile plot: a vertical height, a horizontal
 * length, a straight distance, the height between a range's extremes and the height between the
 * middles of two areas. The base class owns the three items every tool draws (two extension lines
 * and a dimension line) and the input cycle. Mouse moves make the pending point follow the cursor.
 * A left release either chooses the next point or range or starts placing the label, and a release
 * while placing finishes. Each subclass's recalculate derives the two anchors and lays the lines
 * out towards the label position. It then sets the value and ends with showResult.
 */
#include "DistanceMeasurement.h"

#include "CurveFitters.h"
#include "ExtremePointMeasurement.h"
#include "MeasurementType.h"
#include "Plot.h"
#include "ReperPoint.h"
#include "Settings.h"

#include <QLineF>
#include <QMouseEvent>

#include <cmath>

namespace {

// The data point at index of a curve; (0, 0) outside its data.
QPointF dataPoint(QCPCurve *curve, quint64 index)
{
    return CurvePoint{qint64(index), curve}.toPointF();
}

QCPLineEnding arrowHead()
{
    return QCPLineEnding(QCPLineEnding::esLineArrow, 8, 10);
}

bool finite(const QPointF &p)
{
    return std::isfinite(p.x()) && std::isfinite(p.y());
}

} // namespace

DistanceMeasurement::DistanceMeasurement(int type, Plot *plot, const QString &name,
                                         bool placeAtOnce, int pointMode)
    : ValueMeasurement(type, plot, name, pointMode, 2)
    , mPlaceAtOnce(placeAtOnce)
    , mPointMode(pointMode)
    , mAlignment(Qt::AlignHCenter | Qt::AlignBottom)
{
    addLine();
    addLine();
    QCPItemLine *dimension = addLine();
    dimension->setHead(arrowHead());
    dimension->setTail(arrowHead());
    applyPens();
    setHighlighted(true);
    settingsChanged();
    // With one point per range, both points start at the plot's marked data point, so the tool has
    // anchors before any click.
    if (pointMode == 1) {
        const CurvePoint marked{plot->markedDataIndex(), plot->markedCurve()};
        mPoint1 = marked;
        mPoint2 = marked;
    }
    addConnection(connect(plot, &QCustomPlot::mouseMove, this, &DistanceMeasurement::onPlotMouseMove));
    addConnection(connect(plot, &QCustomPlot::mouseRelease, this,
                          &DistanceMeasurement::onDistanceRelease));
}

DistanceMeasurement::~DistanceMeasurement()
{
    logDeletion();
}

void DistanceMeasurement::updateLabelText()
{
    label()->setText(labelText());
    label()->setPositionAlignment(mAlignment);
}

CurvePoint DistanceMeasurement::pointUnderCursor() const
{
    return CurvePoint{plot()->markedDataIndex(), plot()->markedCurve()};
}

// The point further left; mPoint1 alone when mPoint2 is not valid, and none when mPoint1 is not.
// On equal x, mPoint1 comes first here and mPoint2 comes second in secondPoint, so with both valid
// the two never return the same point.
const CurvePoint *DistanceMeasurement::firstPoint() const
{
    if (!isValid(mPoint1))
        return nullptr;
    if (!isValid(mPoint2))
        return &mPoint1;
    return mPoint1.toPointF().x() > mPoint2.toPointF().x() ? &mPoint2 : &mPoint1;
}

const CurvePoint *DistanceMeasurement::secondPoint() const
{
    if (!isValid(mPoint2))
        return nullptr;
    if (!isValid(mPoint1))
        return &mPoint2;
    return mPoint1.toPointF().x() > mPoint2.toPointF().x() ? &mPoint1 : &mPoint2;
}

// Runs before recalculate dereferences firstPoint and secondPoint: a missing point falls back to
// index 0 of the curve its reper point lies on.
void DistanceMeasurement::restoreMissingPoints()
{
    if (!isValid(mPoint1))
        mPoint1 = CurvePoint{0, reperPoints().value(0)->curve()};
    if (!isValid(mPoint2))
        mPoint2 = CurvePoint{0, reperPoints().value(1)->curve()};
}

bool DistanceMeasurement::isClickMode() const
{
    // Clicking single points, rather than selecting ranges, applies only to the three plain
    // distance tools and only while the alternative measurement preference is off.
    return !Settings::instance().preferences.alternative_measurement
        && (type() == int(E_MEASUREMENTS::VERTICAL_DISTANCE)
            || type() == int(E_MEASUREMENTS::HORIZONTAL_DISTANCE)
            || type() == int(E_MEASUREMENTS::DIRECT_DISTANCE));
}

void DistanceMeasurement::setLine(int i, const QPointF &a, const QPointF &b)
{
    lines()[i]->start->setCoords(a);
    lines()[i]->end->setCoords(b);
}

void DistanceMeasurement::setDimensionLine(const QPointF &a, const QPointF &b)
{
    setLine(2, a, b);
}

void DistanceMeasurement::showResult(const QPointF &a, const QPointF &b, const QPointF &labelAt,
                                     double rotation, Qt::Alignment alignment)
{
    moveReperPoint(0, a);
    moveReperPoint(1, b);
    // Kept so that updateLabelText, when it runs later on its own, puts the label on the same side
    // again.
    mAlignment = alignment;
    setLabel(valueText(), labelAt, rotation, alignment);
    setItemsVisible(true);
    emitResultStatus();
}

QString DistanceMeasurement::finishLogLine() const
{
    const QPointF p = mPoint2.toPointF();
    return QStringLiteral("Finished in (") + QString::asprintf("%f", p.x()) + QStringLiteral(",")
        + QString::asprintf("%f", p.y()) + QStringLiteral(")");
}

void DistanceMeasurement::onPlotMouseMove(QMouseEvent *)
{
    const bool meanHeight = type() == int(E_MEASUREMENTS::MEAN_HEIGHT);
    // Without a valid last range, the alternative mode and the mean height tool leave the points
    // where they are. Once finished, or while the label is placed, every tool does.
    if (!isLastSegmentValid()
        && (Settings::instance().preferences.alternative_measurement || meanHeight))
        return;
    if (isFinished() || isPlacing())
        return;
    // In the two-area mode the cursor moves mPoint1 until the first area is counted, then mPoint2.
    if (mPointMode == 2 && mAreasCounted == 0)
        mPoint1 = pointUnderCursor();
    else
        mPoint2 = pointUnderCursor();
}

void DistanceMeasurement::onDistanceRelease(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // A release while placing ends the measurement; any other left release is a step of choosing
    // points or ranges.
    if (isPlacing())
        finishMeasurement();
    else
        handleClick();
}

void DistanceMeasurement::handleClick()
{
    // Tools that place at once skip choosing points: one release on a valid range starts placing.
    if (mPlaceAtOnce)
        tryPlacing();
    else if (isClickMode())
        clickPoint();
    else
        selectSegment();
}

void DistanceMeasurement::clickPoint()
{
    // The first click fixes mPoint1 and moves on to a new segment. The second fixes mPoint2 and,
    // since click mode needs no valid range, always starts placing.
    if (mClickCount == 0) {
        mPoint1 = pointUnderCursor();
        ++mAreasCounted;
        nextSegment();
        ++mClickCount;
        return;
    }
    mPoint2 = pointUnderCursor();
    tryPlacing();
}

void DistanceMeasurement::selectSegment()
{
    if (!isLastSegmentValid()) {
        emit statusText(QStringLiteral("Выделите участок профиля"));
        return;
    }
    // With pointMode 2 the first valid range gives mPoint1 (0 < 1) and counts an area. The second
    // gives mPoint2, since 1 < 1 fails. With pointMode 1 every valid range goes straight to
    // mPoint2.
    if (mPointMode > 1 && mAreasCounted < mPointMode - 1) {
        mPoint1 = pointUnderCursor();
        ++mAreasCounted;
        nextSegment();
        return;
    }
    mPoint2 = pointUnderCursor();
    tryPlacing();
}

void DistanceMeasurement::tryPlacing()
{
    if (isLastSegmentValid() || isClickMode()) {
        startPlacing();
        return;
    }
    emit statusText(QStringLiteral("Выделите участок профиля"));
}

VerticalDistanceMeasurement::VerticalDistanceMeasurement(Plot *plot)
    : DistanceMeasurement(int(E_MEASUREMENTS::VERTICAL_DISTANCE), plot, QStringLiteral("Высота"),
                          false, 1)
{
}

void VerticalDistanceMeasurement::recalculate()
{
    restoreMissingPoints();
    const QPointF a = firstPoint()->toPointF();
    const QPointF b = secondPoint()->toPointF();
    const QPointF l = labelPosition();
    setLine(0, a, QPointF(l.x(), a.y()));
    setLine(1, b, QPointF(l.x(), b.y()));
    setDimensionLine(QPointF(l.x(), a.y()), QPointF(l.x(), b.y()));
    setValue(std::abs(b.y() - a.y()));
    // The label is turned 90 degrees to run along the vertical dimension line, top-aligned when it
    // lies left of the first point. For example, a = (1, 2), b = (3, 5) and a label at x = 4 give
    // extension lines to (4, 2) and (4, 5), a value of 3 and the label at (4, 3.5),
    // bottom-aligned.
    const Qt::Alignment side = l.x() < a.x() ? Qt::AlignTop : Qt::AlignBottom;
    showResult(a, b, QPointF(l.x(), (a.y() + b.y()) / 2), 90, Qt::AlignHCenter | side);
}

HorizontalDistanceMeasurement::HorizontalDistanceMeasurement(Plot *plot)
    : DistanceMeasurement(int(E_MEASUREMENTS::HORIZONTAL_DISTANCE), plot, QStringLiteral("Длина"),
                          false, 1)
{
    plot->setInteractions(Plot::iRangeSelection | QCP::iRangeZoom);
}

void HorizontalDistanceMeasurement::recalculate()
{
    const bool clickMode = isClickMode();
    if (!clickMode && !isLastSegmentValid())
        return;
    restoreMissingPoints();
    QPointF a, b;
    if (clickMode) {
        a = firstPoint()->toPointF();
        b = secondPoint()->toPointF();
    } else {
        // Outside click mode the length spans the first selected range from its begin to its end
        // data point, not the restored cursor points.
        const Segment &s = segments().first();
        a = dataPoint(s.curve, s.begin);
        b = dataPoint(s.curve, s.end);
    }
    const QPointF l = labelPosition();
    setLine(0, a, QPointF(a.x(), l.y()));
    setLine(1, b, QPointF(b.x(), l.y()));
    setDimensionLine(QPointF(a.x(), l.y()), QPointF(b.x(), l.y()));
    setValue(std::abs(b.x() - a.x()));
    const Qt::Alignment side = l.y() > a.y() ? Qt::AlignBottom : Qt::AlignTop;
    showResult(a, b, QPointF((a.x() + b.x()) / 2, l.y()), 0, Qt::AlignHCenter | side);
}

DirectDistanceMeasurement::DirectDistanceMeasurement(Plot *plot)
    : DistanceMeasurement(int(E_MEASUREMENTS::DIRECT_DISTANCE), plot, QStringLiteral("Прямая"),
                          false, 1)
{
}

void DirectDistanceMeasurement::recalculate()
{
    restoreMissingPoints();
    const QPointF a = firstPoint()->toPointF();
    const QPointF b = secondPoint()->toPointF();
    const QPointF l = labelPosition();
    const QPointF ab = b - a;
    const double length = std::hypot(ab.x(), ab.y());
    // Offset of the dimension line: the label's distance from AB along its normal.
    QPointF offset(0, 0);
    double s = 0;
    // A zero-length AB has no normal: the extension lines collapse onto the points, and s = 0
    // bottom-aligns the label. For example, a = (0, 0), b = (4, 0) and a label at (2, 3) give n =
    // (0, 1) and s = 3. The dimension line then runs from (0, 3) to (4, 3), with a value of 4.
    if (length > 0) {
        const QPointF n(-ab.y() / length, ab.x() / length);
        s = QPointF::dotProduct(n, l - a);
        offset = n * s;
    }
    const QPointF a2 = a + offset;
    const QPointF b2 = b + offset;
    setLine(0, a, a2);
    setLine(1, b, b2);
    setDimensionLine(a2, b2);
    setValue(length);
    // The label turns with the dimension line, by the angle QLineF gives from a2 to b2.
    const double rotation = QLineF(a2, b2).angle();
    const Qt::Alignment side = s < 0 ? Qt::AlignTop : Qt::AlignBottom;
    showResult(a, b, (a2 + b2) / 2, rotation, Qt::AlignHCenter | side);
}

MaxMinDistanceMeasurement::MaxMinDistanceMeasurement(Plot *plot)
    : DistanceMeasurement(int(E_MEASUREMENTS::MAX_MIN_DISTANCE), plot,
                          QStringLiteral("Наибольшая высота"), true, 1)
{
}

void MaxMinDistanceMeasurement::recalculate()
{
    QPointF high, low;
    // Nothing is redrawn when a range lacks a curve or rangeExtremes gives no extremes for the
    // first range.
    if (!allSegmentsHaveCurve() || !rangeExtremes(segments().first(), &high, &low))
        return;
    const QPointF l = labelPosition();
    setLine(0, high, QPointF(l.x(), high.y()));
    setLine(1, low, QPointF(l.x(), low.y()));
    setDimensionLine(QPointF(l.x(), high.y()), QPointF(l.x(), low.y()));
    setValue(high.y() - low.y());
    const Qt::Alignment side = l.x() < high.x() ? Qt::AlignTop : Qt::AlignBottom;
    showResult(high, low, QPointF(l.x(), (low.y() + high.y()) / 2), 90, Qt::AlignHCenter | side);
}

MeanHeightMeasurement::MeanHeightMeasurement(Plot *plot)
    : DistanceMeasurement(int(E_MEASUREMENTS::MEAN_HEIGHT), plot, QStringLiteral("Ср. Высота"),
                          false, 2)
{
}

// The middle of an area: x halfway between the keys of its first and last data points, and y from
// a line fitted to the area. Returns false for an empty range or a non-finite result.
bool MeanHeightMeasurement::areaMiddle(int range, QPointF *middle)
{
    const Segment &s = segments()[range];
    const auto data = s.curve->data();
    const quint64 n = quint64(data->size());
    // The end is clipped to the data size, so an end past the data reads no missing points; a
    // begin at or beyond it leaves the range empty.
    const quint64 end = qMin(s.end, n);
    if (s.begin >= end)
        return false;
    const auto first = data->constBegin() + int(s.begin);
    const double x = first->key + (dataPoint(s.curve, qMin(s.end, n - 1)).x() - first->key) / 2;
    double y;
    // While this range is dragged, mDragFit's least-squares value is used when it updates.
    // Otherwise an Algos::RMS line is fitted to the data from begin up to the clipped end.
    if (isRangeDragged(range) && mDragFit.update(s)) {
        y = mDragFit.leastSquaresValue(x);
    } else {
        const Algos::RMS line(first, data->constBegin() + int(end));
        y = line.value(x);
    }
    if (!std::isfinite(y) || !std::isfinite(x))
        return false;
    *middle = QPointF(x, y);
    return true;
}

void MeanHeightMeasurement::recalculate()
{
    if (segmentCount() == 0 || !allSegmentsHaveCurve()) {
        emit statusText(QStringLiteral("Выделите две области для расчета"));
        return;
    }
    QPointF a;
    if (!areaMiddle(0, &a))
        return;
    const QPointF l = labelPosition();
    setLine(0, a, QPointF(l.x(), a.y()));
    lines()[0]->setVisible(true);
    moveReperPoint(0, a);
    // The first area's extension line and reper point are already drawn while the second area is
    // still being chosen.
    if (segmentCount() < 2) {
        emit statusText(QStringLiteral("Выделите вирую область"));
        return;
    }
    QPointF b;
    // The value is the vertical distance between the middles of the two areas, measured along a
    // dimension line at the label's x.
    if (!areaMiddle(1, &b) || !finite(b))
        return;
    setLine(1, b, QPointF(l.x(), b.y()));
    setDimensionLine(QPointF(l.x(), a.y()), QPointF(l.x(), b.y()));
    setValue(std::abs(b.y() - a.y()));
    showResult(a, b, QPointF(l.x(), (a.y() + b.y()) / 2), 90, Qt::AlignHCenter | Qt::AlignBottom);
}
