/*
 * Provides the shared cycle and drawing of the value tools. The constructor creates a hidden label
 * on the overlay layer, and addLine and addArc create more hidden overlay items. setItemsVisible,
 * applyPens and setLabel update these items together, and the destructor removes them from the
 * plot. onPlotMouseRelease accepts ranges until rangesRequired is reached and then starts placing;
 * the next left release calls finishMeasurement. settingsChanged reads the axis unit and the pen
 * width again.
 */
#include "ValueMeasurement.h"

#include "Constants.h"
#include "Logger.h"
#include "Plot.h"
#include "QCPItemArc.h"
#include "Settings.h"

#include <QMouseEvent>

namespace {

const QString overlayLayer = QStringLiteral("overlay");
const QString reportFontFamily = QStringLiteral("MS Shell Dlg 2");

} // namespace

ValueMeasurement::ValueMeasurement(int type, Plot *plot, const QString &name, int rangesRequired,
                                   int reperPointCount)
    : Measurement(type, plot, reperPointCount)
    , mToolName(name)
    , mRangesRequired(rangesRequired)
    , mLabel(new QCPItemText(plot))
{
    mLabel->setFont(monospaceFont);
    mLabel->setLayer(overlayLayer);
    mLabel->setVisible(false);
    // mUnitSuffix is still empty here, so an unknown unit gives no suffix.
    mUnitSuffix = unitSuffixFor(Settings::instance().axis_unit, mUnitSuffix);
}

ValueMeasurement::~ValueMeasurement()
{
    Plot *p = plot();
    // QCustomPlot's removeItem also deletes each item, so no item outlives the tool.
    for (QCPItemLine *line : qAsConst(mLines))
        p->removeItem(line);
    for (QCPItemArc *arc : qAsConst(mArcs))
        p->removeItem(arc);
    p->removeItem(mLabel);
}

QString ValueMeasurement::unitSuffixFor(int axisUnit, const QString &current)
{
    switch (axisUnit) {
    case 0:
        return QStringLiteral("мм");
    case 1:
        return QStringLiteral("мкм");
    case 2:
        return QStringLiteral("нм");
    default:
        return current;
    }
}

QString ValueMeasurement::lengthText(double value, const QString &suffix)
{
    return QString::number(value, 'f', 4) + suffix;
}

QPen ValueMeasurement::itemPen(bool highlighted)
{
    QPen pen = highlighted ? greenPen : blackPen;
    // The width is read on every call, so applyPens after a settings change picks up a new width.
    pen.setWidth(Settings::instance().line_width_items);
    return pen;
}

void ValueMeasurement::logInfo(const QString &text)
{
    // The logger takes a std::string, so the text goes through UTF-8.
    logger.log(INFO, text.toUtf8().toStdString());
}

QCPItemLine *ValueMeasurement::addLine()
{
    auto *line = new QCPItemLine(plot());
    line->setLayer(overlayLayer);
    line->setVisible(false);
    // A new item gets the pen for the current highlight state, so items added after setHighlighted
    // still match.
    line->setPen(itemPen(mHighlighted));
    mLines.append(line);
    return line;
}

QCPItemArc *ValueMeasurement::addArc()
{
    auto *arc = new QCPItemArc(plot());
    arc->setLayer(overlayLayer);
    arc->setVisible(false);
    arc->setPen(itemPen(mHighlighted));
    mArcs.append(arc);
    return arc;
}

void ValueMeasurement::setItemsVisible(bool visible)
{
    for (QCPItemLine *line : qAsConst(mLines))
        line->setVisible(visible);
    for (QCPItemArc *arc : qAsConst(mArcs))
        arc->setVisible(visible);
    mLabel->setVisible(visible);
}

void ValueMeasurement::applyPens()
{
    const QPen pen = itemPen(mHighlighted);
    for (QCPItemLine *line : qAsConst(mLines))
        line->setPen(pen);
    for (QCPItemArc *arc : qAsConst(mArcs))
        arc->setPen(pen);
}

void ValueMeasurement::setLargeFont(bool large)
{
    // This replaces the monospace font with the report font at 20 or 8 points.
    mLabel->setFont(QFont(reportFontFamily, large ? 20 : 8));
}

void ValueMeasurement::updateLabelText()
{
    mLabel->setText(labelText());
}

void ValueMeasurement::setHighlighted(bool on)
{
    mHighlighted = on;
    applyPens();
}

void ValueMeasurement::settingsChanged()
{
    // An unknown unit keeps the suffix already in use.
    mUnitSuffix = unitSuffixFor(Settings::instance().axis_unit, mUnitSuffix);
    applyPens();
}

void ValueMeasurement::setLabel(const QString &text, const QPointF &position, double rotation,
                                Qt::Alignment alignment)
{
    mLabel->setText(text);
    mLabel->position->setCoords(position);
    mLabel->setRotation(rotation);
    mLabel->setPositionAlignment(alignment);
}

void ValueMeasurement::emitResultStatus()
{
    emit statusText(name() + QStringLiteral(": ") + valueText());
}

void ValueMeasurement::logDeletion()
{
    logInfo(name() + QStringLiteral(" delete with value: ") + valueText());
}

void ValueMeasurement::onPlotMouseRelease(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // Placing is checked first, so the release that finishes the tool is never validated as a
    // range.
    if (mPlacing) {
        finishMeasurement();
        return;
    }
    if (!isLastSegmentValid()) {
        emit statusText(QStringLiteral("Выделите участок профиля"));
        return;
    }
    // Until rangesRequired is reached, each accepted range opens the next one. Once it is reached,
    // the release starts placing instead.
    if (segmentCount() < mRangesRequired) {
        nextSegment();
        onRangeAdded();
        return;
    }
    startPlacing();
}

void ValueMeasurement::startPlacing()
{
    // Selection stops before mPlacing is set, so the onPlacingStarted hook already sees the
    // placing state. finishMeasurement shows the selection marker again.
    emit stopSelection();
    mPlacing = true;
    onPlacingStarted();
    emit statusText(QStringLiteral("Расположите значение"));
    plot()->setSelectionMarkerVisible(false);
    plot()->replot(QCustomPlot::rpRefreshHint);
}

void ValueMeasurement::finishMeasurement()
{
    // The signal, the status and both log lines come only after finish().
    finish();
    plot()->setSelectionMarkerVisible(true);
    emit measurementFinished();
    emitResultStatus();
    logInfo(finishLogLine());
    logInfo(QStringLiteral("Result - ") + name() + QStringLiteral(": ") + valueText());
}
