/*
 * Measures angles from straight stretches of a contour trace. Each selected range gets a line
 * fitted to it by orthogonal regression, or by the running drag fit while the range is being
 * dragged. The regular tool intersects two fitted lines. The vertical and horizontal tools project
 * the last point of their single range onto its line and measure against a fixed axis. setResult
 * turns the vertex and the two directions into the value, the label, two side lines and an arc;
 * settingsChanged switches the text between decimal degrees and degrees, minutes and seconds.
 */
#include "AngleMeasurement.h"

#include "CurveFitters.h"
#include "CurvePoint.h"
#include "LineGeometry.h"
#include "MeasurementType.h"
#include "Plot.h"
#include "QCPItemArc.h"
#include "Settings.h"

#include <QLineF>

#include <cmath>

namespace {

const QString verticalAngleName = QStringLiteral("Угол (В)");
const QString horizontalAngleName = QStringLiteral("Угол (Г)");
const QString regularAngleName = QStringLiteral("Угол");

bool finite(const QPointF &p)
{
    return std::isfinite(p.x()) && std::isfinite(p.y());
}

} // namespace

// Scans every entry. best starts at the first entry truncated to an int, so only entries nearer
// than that count, and best is truncated after each hit. For 88.7 with {45, 90, 135, 180}: 45 lies
// 43.7 away (best becomes 43), 90 lies 1.3 away (best becomes 1), and the result is 90. If no
// entry is near enough, the angle itself, truncated, is returned.
double nearestStandardAngle(double angle, const QList<double> &list)
{
    if (list.isEmpty())
        return int(angle);
    double best = int(list.first());
    double result = int(angle);
    for (double e : list) {
        const double d = std::abs(e - angle);
        if (d < best) {
            result = int(e);
            best = int(d);
        }
    }
    return result;
}

AngleMeasurement::AngleMeasurement(int type, Plot *plot, const QString &name, int rangesRequired)
    : ValueMeasurement(type, plot, name, rangesRequired, 1)
    , mSide1(addLine())
    , mSide2(addLine())
    , mArc(addArc())
    , mAnglesInDeg(Settings::instance().angles_in_deg)
{
    // The items stay hidden until the first result exists; setResult shows them only when the
    // vertex is finite.
    applyPens();
    setItemsVisible(false);
    setHighlighted(true);
    addConnection(connect(plot, &QCustomPlot::mouseRelease, this,
                          &AngleMeasurement::onPlotMouseRelease));
}

AngleMeasurement::~AngleMeasurement()
{
    logDeletion();
}

QString AngleMeasurement::angleText(double degrees, bool inDegrees)
{
    if (inDegrees)
        return QString::number(degrees, 'f', 4) + QStringLiteral("°");
    // Whole seconds, never rounded up; a fit's last-digit noise below a micro-second
    // of arc does not turn an exact 60° into 59° 59' 59''.
    const long long total = (long long)std::floor(degrees * 3600 + 1e-6);
    // Seconds within the degree. For 45.5°, total is 163800, giving 45° 30' 0''.
    const long long seconds = total % 3600;
    return QString::number(total / 3600) + QStringLiteral("° ") + QString::number(seconds / 60)
        + QStringLiteral("' ") + QString::number(seconds % 60) + QStringLiteral("''");
}

QString AngleMeasurement::valueText() const
{
    // With no ranges, only the degrees-and-minutes form reports the value as unknown; the decimal
    // form shows 0.0000°.
    if (!mAnglesInDeg && segmentCount() == 0)
        return QStringLiteral("неизвестно");
    return angleText(ValueMeasurement::value(), mAnglesInDeg);
}

double AngleMeasurement::value() const
{
    return segmentCount() > 0 ? ValueMeasurement::value() : 0.0;
}

void AngleMeasurement::settingsChanged()
{
    mAnglesInDeg = Settings::instance().angles_in_deg;
    ValueMeasurement::settingsChanged();
}

double AngleMeasurement::nominalValue() const
{
    return nearestStandardAngle(value(), {45, 90, 135, 180});
}

bool AngleMeasurement::fitRange(int i, QPointF *point, QPointF *direction) const
{
    const Segment &s = segments()[i];
    if (!s.curve)
        return false;
    const auto data = s.curve->data();
    // A range may reach past a curve that has since shrunk, so its end is clamped to the data
    // size. An empty or inverted range has no line.
    const quint64 end = qMin(s.end, quint64(data->size()));
    if (s.begin >= end)
        return false;
    if (isRangeDragged(i)) {
        mDragFit.update(s);
        *point = mDragFit.centroid();
        *direction = mDragFit.direction();
    } else {
        // Double precision: the shown seconds are the stretch's, not the float's.
        const auto fit = Algos::orthogonalRegression(data->constBegin() + int(s.begin),
                                                     data->constBegin() + int(end));
        *point = fit.first;
        *direction = fit.second;
    }
    // The direction is normalised here, so callers may use dot products as projections; a zero or
    // non-finite length means no line.
    const double length = std::hypot(direction->x(), direction->y());
    if (!finite(*point) || !std::isfinite(length) || length == 0)
        return false;
    *direction /= length;
    return true;
}

void AngleMeasurement::setResult(const QPointF &vertex, QPointF d1, QPointF d2)
{
    // The label position decides which of the two supplementary angles is shown; without a first
    // curve it falls back to the origin.
    const QPointF l = (segmentCount() > 0 && segments().first().curve) ? labelPosition() : QPointF();
    const bool drawable = finite(vertex);
    const double r = drawable ? std::hypot(vertex.x() - l.x(), vertex.y() - l.y()) : 0;
    if (drawable) {
        mVertex = vertex;
        moveReperPoint(0, vertex);
        if (r > 0) {
            // Each direction is flipped to point toward the label, so the angle measured is the
            // one that opens toward the label.
            const QPointF w = (l - vertex) / r;
            if (QPointF::dotProduct(d1, w) < 0)
                d1 = -d1;
            if (QPointF::dotProduct(d2, w) < 0)
                d2 = -d2;
        }
    }
    const QLineF side1(QPointF(0, 0), d1);
    const QLineF side2(QPointF(0, 0), d2);
    const double start = side1.angleTo(QLineF(0, 0, 1, 0));
    // QLineF::angleTo returns a counter-clockwise angle in [0, 360). Past 180 the signed angle the
    // other way is used, so |t| never exceeds 180. With the sides at 30° and 100°, t = 70.
    double t = side1.angleTo(side2);
    if (t > 180)
        t = -side2.angleTo(side1);
    setValue(std::abs(t));

    const QString text = valueText();
    setLabel(labelText() + QStringLiteral("\n") + text, l, 0, Qt::AlignHCenter | Qt::AlignBottom);
    label()->setVisible(true);
    if (drawable) {
        mArc->topLeft->setCoords(vertex.x() - r, vertex.y() - r);
        mArc->bottomRight->setCoords(vertex.x() + r, vertex.y() + r);
        // Start and span are scaled by 16. The span's sign follows t, so the arc runs from side 1
        // to side 2.
        mArc->startAngle = int(start * 16);
        mArc->spanAngle = int(-t * 16);
        // Each side runs from 0.2·r behind the vertex to 1.1·r beyond it, crossing the arc of
        // radius r.
        mSide1->start->setCoords(vertex - 0.2 * r * d1);
        mSide1->end->setCoords(vertex + 1.1 * r * d1);
        mSide2->start->setCoords(vertex - 0.2 * r * d2);
        mSide2->end->setCoords(vertex + 1.1 * r * d2);
    }
    mSide1->setVisible(drawable);
    mSide2->setVisible(drawable);
    mArc->setVisible(drawable);
    emitResultStatus();
}

void AngleMeasurement::recalculateAgainst(const QPointF &axis)
{
    if (segmentCount() == 0 || !allSegmentsHaveCurve())
        return;
    QPointF p0, d;
    if (!fitRange(0, &p0, &d))
        return;
    const Segment &s = segments().first();
    // The vertex is the last point of the range projected onto the fitted line, so it lies on the
    // line nearest the range's end.
    const QPointF q = CurvePoint{qint64(s.end) - 1, s.curve}.toPointF();
    const QPointF vertex = p0 + d * QPointF::dotProduct(q - p0, d);
    setResult(vertex, d, axis);
}

VerticalAngleMeasurement::VerticalAngleMeasurement(Plot *plot)
    : AngleMeasurement(int(E_MEASUREMENTS::VERTICAL_ANGLE), plot, verticalAngleName, 1)
{
    logInfo(QStringLiteral("VerticalAngleMeasurement started"));
}

void VerticalAngleMeasurement::recalculate()
{
    // The single fitted line is measured against the vertical axis direction (0, 1).
    recalculateAgainst(QPointF(0, 1));
}

HorizontalAngleMeasurement::HorizontalAngleMeasurement(Plot *plot)
    : AngleMeasurement(int(E_MEASUREMENTS::HORIZONTAL_ANGLE), plot, horizontalAngleName, 1)
{
    logInfo(QStringLiteral("HorizontalAngleMeasurement started"));
}

void HorizontalAngleMeasurement::recalculate()
{
    recalculateAgainst(QPointF(1, 0));
}

RegularAngleMeasurement::RegularAngleMeasurement(Plot *plot)
    : AngleMeasurement(int(E_MEASUREMENTS::REGULAR_ANGLE), plot, regularAngleName, 2)
{
    logInfo(QStringLiteral("RegularAngleMeasurement started"));
}

void RegularAngleMeasurement::recalculate()
{
    if (segmentCount() < 2 || !allSegmentsHaveCurve())
        return;
    QPointF p1, d1, p2, d2;
    if (!fitRange(0, &p1, &d1) || !fitRange(1, &p2, &d2))
        return;
    // Parallel fitted lines give no finite intersection; setResult then shows only the value and
    // label.
    const QPointF vertex = Algos::lineIntersection(Algos::Line(p1, QVector2D(d1)),
                                                   Algos::Line(p2, QVector2D(d2)));
    setResult(vertex, d1, d2);
}
