/*
 * Measurement tools for tests: each constructor hooks the plot's mouseRelease through
 * addConnection, and a release either advances the tool or finishes it and emits
 * measurementFinished, most also with a status text. The range tool collects mRanges segments, the
 * line reads its height from the marker or the cursor, and the circle is preset and finishes on
 * its first release.
 */
#include "MeasurementDoubles.h"

#include "CurvePoint.h"
#include "Plot.h"

#include <QMouseEvent>

RangeToolDouble::RangeToolDouble(int code, Plot *plot, int ranges)
    : Measurement(code, plot, 0)
    , mRanges(ranges)
{
    addConnection(connect(plot, &QCustomPlot::mouseRelease, this, &RangeToolDouble::onRelease));
}

double RangeToolDouble::value() const
{
    // Adds end minus begin over all segments, so segments 10..30 and 50..55 give 20 + 5 = 25.
    double points = 0;
    for (const Segment &s : segments())
        points += double(s.end) - double(s.begin);
    return points;
}

void RangeToolDouble::onRelease(QMouseEvent *)
{
    // While ranges are still being taken, a release after an invalid last segment does nothing; a
    // valid one opens the next segment, or at mRanges stops selection so that the following
    // release finishes.
    if (!mAllSelected) {
        if (!isLastSegmentValid())
            return;
        if (segmentCount() < mRanges) {
            nextSegment();
            return;
        }
        mAllSelected = true;
        emit stopSelection();
        return;
    }
    finish();
    if (onFinishing)
        onFinishing(this);
    emit statusText(name() + QStringLiteral(": ") + valueText());
    emit measurementFinished();
}

LineDouble::LineDouble(Plot *plot)
    : ClickDistanceMeasurement(25, plot, QStringLiteral("Горизонтальная прямая"))
{
    addConnection(connect(plot, &QCustomPlot::mouseRelease, this, &LineDouble::onRelease));
}

LineDouble::LineDouble(Plot *plot, const QVector<double> &coefficients)
    : ClickDistanceMeasurement(25, plot, QStringLiteral("Горизонтальная прямая"))
{
    this->coefficients = coefficients;
    // Finished from the given coefficients with no mouse connection, so no later click changes
    // this line.
    finish();
    emit measurementFinished();
}

void LineDouble::onRelease(QMouseEvent *event)
{
    double y = plot()->yAxis->pixelToCoord(event->pos().y());
    // A marked data point wins over the cursor height, so the line passes through that point's y.
    if (plot()->markedCurve())
        y = CurvePoint{plot()->markedDataIndex(), plot()->markedCurve()}.toPointF().y();
    coefficients = {0, y};
    finish();
    emit statusText(name() + QStringLiteral(": ") + valueText());
    emit measurementFinished();
}

CircleDouble::CircleDouble(Plot *plot, const QPointF &centre, double radius, int type)
    : CurvatureMeasurement(type, plot, 0)
{
    mPlacesLabel = false;
    setCircle(centre, radius);
    addConnection(connect(plot, &QCustomPlot::mouseRelease, this, &CircleDouble::onRelease));
}

void CircleDouble::onRelease()
{
    finish();
    emit measurementFinished();
}
