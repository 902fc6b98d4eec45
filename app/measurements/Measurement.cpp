/*
 * Base of the measurement tools: it draws ids from one process-wide counter, keeps the segment
 * list with a cursor into it, and holds the snap points it creates and deletes and the connections
 * it must cut. While the tool is unfinished, each mouse move over the plot places the label in
 * millimetres, calls the subclass's recalculate, replots and reports measurementChanged. finish()
 * and the destructor cut every stored connection, and the destructor also announces and deletes
 * each snap point.
 */
#include "Measurement.h"

#include "Plot.h"
#include "ReperPoint.h"
#include "Settings.h"

#include <QMouseEvent>

#include <cstring>

namespace {

// Ids are never reused, across every contour window of the process.
int nextMeasurementId()
{
    static int counter = 0;
    return ++counter;
}

double displayToMm(int axisUnit)
{
    switch (axisUnit) {
    case 1:
        return 0.001;
    case 2:
        return 0.000001;
    default:
        return 1;
    }
}

// Label positions are kept in single precision. The optimiser drops a plain cast
// here, so the value goes through a float in memory.
double toSingle(double v)
{
    volatile float f = float(v);
    return double(f);
}

} // namespace

Measurement::Measurement(int type, Plot *plot, int reperPointCount)
    : mPlot(plot)
    , mId(nextMeasurementId())
    , mType(type)
{
    // This is the only connection made here. Because it is stored, finish() or the destructor cuts
    // it, and the label then stops following the mouse.
    if (mPlot)
        addConnection(connect(mPlot, &QCustomPlot::mouseMove, this,
                              &Measurement::onLabelMouseMove));
    createReperPoints(reperPointCount);
}

Measurement::~Measurement()
{
    disconnectAll();
    // The list is emptied before any signal, so a receiver that reads reperPoints() no longer sees
    // points about to be deleted.
    const QList<ReperPoint *> points = mReperPoints;
    mReperPoints.clear();
    for (ReperPoint *pt : points) {
        emit reperPointRemoved(pt);
        delete pt;
    }
}

Segment *Measurement::segment(unsigned index)
{
    if (index >= unsigned(mSegments.size()))
        return nullptr;
    return &mSegments[int(index)];
}

void Measurement::setSegment(double begin, double end, QCPCurve *curve)
{
    // The double bounds are truncated to whole indices.
    const Segment s{quint64(begin), quint64(end), curve};
    // Starting empty, the first call appends at index 0. After nextSegment() the placeholder at
    // currentSegment is overwritten.
    if (mCurrentSegment >= quint64(mSegments.size()))
        mSegments.append(s);
    else
        mSegments[int(mCurrentSegment)] = s;
}

void Measurement::onSegmentSelected(QCPDataRange r, QCPCurve *curve)
{
    if (!curve)
        return;
    setSegment(r.begin(), r.end(), curve);
}

void Measurement::nextSegment()
{
    ++mCurrentSegment;
    mSegments.append(Segment());
}

bool Measurement::allSegmentsHaveCurve() const
{
    if (mSegments.isEmpty())
        return false;
    for (const Segment &s : mSegments) {
        if (!s.curve)
            return false;
    }
    return true;
}

bool Measurement::isLastSegmentValid() const
{
    if (mSegments.isEmpty())
        return false;
    const Segment &s = mSegments.last();
    if (!s.curve)
        return false;
    // Both bounds are clamped to the data size, so a range lying wholly beyond the data counts as
    // empty: begin 5 and end 9 with 5 points give 5 == 5.
    const quint64 n = quint64(s.curve->data()->size());
    return qMin(s.begin, n) != qMin(s.end, n);
}

QPointF Measurement::labelPosition() const
{
    return mLabelPosMm / displayToMm(Settings::instance().axis_unit);
}

void Measurement::addConnection(const QMetaObject::Connection &connection)
{
    mConnections.append(connection);
}

void Measurement::removeConnection(const QMetaObject::Connection &connection)
{
    for (int i = 0; i < mConnections.size(); ++i) {
        // A connection has no comparison of its own: its only member is the handle.
        if (std::memcmp(&mConnections[i], &connection, sizeof(connection)) == 0) {
            QObject::disconnect(mConnections[i]);
            mConnections.removeAt(i);
            return;
        }
    }
    // A connection not in the list is still disconnected.
    QObject::disconnect(connection);
}

void Measurement::disconnectAll()
{
    for (const QMetaObject::Connection &c : qAsConst(mConnections))
        QObject::disconnect(c);
}

void Measurement::createReperPoints(int n)
{
    for (int i = 0; i < n; ++i)
        mReperPoints.append(new ReperPoint(mPlot, this));
}

void Measurement::moveReperPoint(int i, const QPointF &pos)
{
    if (i < 0 || i >= mReperPoints.size())
        return;
    ReperPoint *pt = mReperPoints[i];
    pt->setPosition(pos);
    pt->setVisible(true);
    emit reperPointChanged(pt);
}

void Measurement::setReperPointsSelectable(bool selectable)
{
    for (ReperPoint *pt : qAsConst(mReperPoints))
        pt->setSelectable(selectable);
}

void Measurement::removeLastReperPoint()
{
    if (mReperPoints.isEmpty())
        return;
    ReperPoint *pt = mReperPoints.takeLast();
    pt->setVisible(false);
    emit reperPointRemoved(pt);
    delete pt;
}

void Measurement::finish()
{
    mFinished = true;
    disconnectAll();
    setHighlighted(false);
    if (mPlot)
        mPlot->replot(QCustomPlot::rpRefreshHint);
}

void Measurement::onLabelMouseMove(QMouseEvent *event)
{
    const QPoint pos = event->pos();
    const double scale = displayToMm(Settings::instance().axis_unit);
    // Coordinates are rounded to single precision before scaling, so the stored label position
    // carries float accuracy.
    const double x = toSingle(mPlot->xAxis->pixelToCoord(pos.x()));
    const double y = toSingle(mPlot->yAxis->pixelToCoord(pos.y()));
    mLabelPosMm = QPointF(x * scale, y * scale);
    recalculate();
    mPlot->replot(QCustomPlot::rpRefreshHint);
    emit measurementChanged();
}
