/*
 * Fits a circle to the first selected profile range and shows it as a radius arrow, a circle and a
 * text label on the overlay layer, with a snap point at the centre. The named constructor makes
 * those items hidden and follows left releases: ranges are selected until mRangesRequired are
 * taken. Then either one more click places the label and finishes, or the tool finishes at once.
 * fitFirstRange, setCircle, setResult and setNoResult share mHasResult, which gates valueText and
 * value, and set the items' visibility. The other constructor makes no items; the methods that
 * check for them skip them.
 */
#include "CurvatureMeasurement.h"

#include "Constants.h"
#include "CurveCircleFit.h"
#include "Plot.h"
#include "ReperPoint.h"
#include "SegmentPoints.h"
#include "Settings.h"
#include "ValueMeasurement.h"

#include <QMouseEvent>
#include <QVector2D>
#include <QtMath>

namespace {

const QString overlayLayer = QStringLiteral("overlay");

} // namespace

CurvatureMeasurement::CurvatureMeasurement(int type, Plot *plot, int reperPointCount)
    : Measurement(type, plot, reperPointCount)
{
}

CurvatureMeasurement::CurvatureMeasurement(int type, Plot *plot, const QString &name,
                                           int rangesRequired)
    : Measurement(type, plot, 1)
    , mToolName(name)
    , mRangesRequired(rangesRequired)
{
    // The items start hidden; setCircle and setResult show them.
    mRadiusLine = new QCPItemLine(plot);
    mRadiusLine->setHead(QCPLineEnding(QCPLineEnding::esSpikeArrow, 8, 10));
    mCircleItem = new QCPItemEllipse(plot);
    mLabel = new QCPItemText(plot);
    mLabel->setFont(monospaceFont);
    for (QCPAbstractItem *item : {static_cast<QCPAbstractItem *>(mRadiusLine),
                                  static_cast<QCPAbstractItem *>(mCircleItem),
                                  static_cast<QCPAbstractItem *>(mLabel)}) {
        item->setLayer(overlayLayer);
        item->setVisible(false);
    }
    setHighlighted(true);
    addConnection(connect(plot, &QCustomPlot::mouseRelease, this,
                          &CurvatureMeasurement::onPlotMouseRelease));
    updateUnit();
    applyPens();
}

CurvatureMeasurement::~CurvatureMeasurement()
{
    // Without a label there are no items to remove and no value to log.
    if (!mLabel)
        return;
    ValueMeasurement::logInfo(mToolName + QStringLiteral(" delete with value: ") + valueText());
    plot()->removeItem(mRadiusLine);
    plot()->removeItem(mLabel);
    plot()->removeItem(mCircleItem);
}

QString CurvatureMeasurement::valueText() const
{
    if (segmentCount() == 0 || !mHasResult)
        return QStringLiteral("неизвестно");
    return ValueMeasurement::lengthText(mRadius, mUnitSuffix);
}

double CurvatureMeasurement::value() const
{
    return segmentCount() == 0 || !mHasResult ? 0.0 : mRadius;
}

void CurvatureMeasurement::setLargeFont(bool large)
{
    if (mLabel)
        mLabel->setFont(QFont(QStringLiteral("MS Shell Dlg 2"), large ? 20 : 8));
}

void CurvatureMeasurement::updateLabelText()
{
    if (mLabel)
        mLabel->setText(labelText());
}

void CurvatureMeasurement::setHighlighted(bool on)
{
    mHighlighted = on;
    applyPens();
}

void CurvatureMeasurement::settingsChanged()
{
    updateUnit();
    applyPens();
}

void CurvatureMeasurement::updateUnit()
{
    mUnitSuffix = ValueMeasurement::unitSuffixFor(Settings::instance().axis_unit, mUnitSuffix);
}

void CurvatureMeasurement::applyPens()
{
    if (!mRadiusLine)
        return;
    const QPen pen = ValueMeasurement::itemPen(mHighlighted);
    mRadiusLine->setPen(pen);
    mCircleItem->setPen(pen);
}

bool CurvatureMeasurement::isUsableCircle(const QPointF &centre, double radius)
{
    // A zero radius counts as usable; NaN or infinite values do not.
    return qIsFinite(centre.x()) && qIsFinite(centre.y()) && qIsFinite(radius) && radius >= 0;
}

// The outputs are preset to NaN, so a fit that writes nothing fails the usability check. With
// needUsable false the raw fit is returned and the result state is left alone; with it true, a
// failed fit clears the result.
bool CurvatureMeasurement::fitFirstRange(QPointF *centre, double *radius, bool needUsable)
{
    if (!allSegmentsHaveCurve() || segmentCount() == 0)
        return false;
    const SegmentPoints range(*segment(0));
    if (range.isEmpty())
        return false;
    *centre = QPointF(qQNaN(), qQNaN());
    *radius = qQNaN();
    Algos::fitCircle(range.begin, range.end, centre, radius);
    if (needUsable && !isUsableCircle(*centre, *radius)) {
        setNoResult();
        return false;
    }
    return true;
}

void CurvatureMeasurement::setNoResult()
{
    mHasResult = false;
    for (QCPAbstractItem *item : {static_cast<QCPAbstractItem *>(mRadiusLine),
                                  static_cast<QCPAbstractItem *>(mCircleItem),
                                  static_cast<QCPAbstractItem *>(mLabel)}) {
        if (item)
            item->setVisible(false);
    }
    // The centre's snap point: hidden, and its one-point curve emptied so that the
    // selection marker cannot land on it either. Placing a circle again brings it back.
    if (ReperPoint *centrePoint = reperPoints().value(0)) {
        centrePoint->setVisible(false);
        centrePoint->curve()->data()->clear();
        emit reperPointRemoved(centrePoint);
    }
}

void CurvatureMeasurement::setCircle(const QPointF &centre, double radius)
{
    // Unlike setResult, this shows only the circle and moves the snap point. It needs no label or
    // arrow, so it also runs when the items are missing.
    mCentre = centre;
    mCircleRadius = radius;
    mRadius = radius;
    mHasResult = true;
    moveReperPoint(0, centre);
    if (!mCircleItem)
        return;
    mCircleItem->topLeft->setCoords(centre.x() - radius, centre.y() - radius);
    mCircleItem->bottomRight->setCoords(centre.x() + radius, centre.y() + radius);
    mCircleItem->setVisible(true);
}

void CurvatureMeasurement::setResult(const QPointF &centre, double radius)
{
    // The label position is read only when every segment has a curve; otherwise the origin is
    // used. setResult expects the items to exist.
    const QPointF l = allSegmentsHaveCurve() ? labelPosition() : QPointF(0, 0);
    moveReperPoint(0, centre);
    // The arrow points from the centre toward the label and is one radius long. Example: centre
    // (0, 0), label (3, 4) and radius 10 give u = (0.6, 0.8) and an arrow end at (6, 8).
    const QVector2D u = QVector2D(l - centre).normalized();
    mRadius = radius;
    mHasResult = true;
    mCircleItem->topLeft->setCoords(centre.x() - radius, centre.y() - radius);
    mCircleItem->bottomRight->setCoords(centre.x() + radius, centre.y() + radius);
    mLabel->setText(labelText() + QStringLiteral("\n") + valueText());
    mLabel->position->setCoords(l);
    mLabel->setRotation(0);
    mLabel->setPositionAlignment(Qt::AlignHCenter | Qt::AlignBottom);
    mRadiusLine->start->setCoords(centre);
    mRadiusLine->end->setCoords(centre + radius * u.toPointF());
    mRadiusLine->setVisible(true);
    mCircleItem->setVisible(true);
    mLabel->setVisible(true);
    emit statusText(mToolName + QStringLiteral(": ") + valueText());
}

void CurvatureMeasurement::onPlotMouseRelease(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // While placing, any left release finishes the tool, whatever the selection; the selection
    // marker hidden for placing is shown again.
    if (mPlacing) {
        finish();
        emit statusText(mToolName + QStringLiteral(": ") + valueText());
        emit measurementFinished();
        plot()->setSelectionMarkerVisible(true);
        ValueMeasurement::logInfo(QStringLiteral("finished"));
        ValueMeasurement::logInfo(QStringLiteral("Result - ") + name() + QStringLiteral(": ")
                                  + valueText());
        return;
    }
    if (!isLastSegmentValid()) {
        emit statusText(QStringLiteral("Выделите участок профиля"));
        return;
    }
    // Example with two ranges required: the first valid release starts the next range, and the
    // second ends the selection.
    if (segmentCount() < mRangesRequired) {
        nextSegment();
        return;
    }
    emit stopSelection();
    // With a label to place, finishing waits for one more click; otherwise the tool finishes now.
    if (placesLabel()) {
        emit statusText(QStringLiteral("Расположите значение"));
        mPlacing = true;
        plot()->setSelectionMarkerVisible(false);
        plot()->replot(QCustomPlot::rpRefreshHint);
        return;
    }
    finish();
    emit statusText(mToolName);
    plot()->replot(QCustomPlot::rpRefreshHint);
    plot()->setSelectionMarkerVisible(true);
    emit measurementFinished();
}
