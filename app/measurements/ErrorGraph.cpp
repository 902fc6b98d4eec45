#include "ErrorGraph.h"

#include "AdaptiveCurve.h"
#include "Constants.h"
#include "Plot.h"
#include "Settings.h"

#include <QTimer>
#include <QtMath>

#include <cmath>

namespace {

QPen graphPen(int width)
{
    return QPen(QBrush(QColor(Settings::instance().preferences.visual_objects_color)), width,
                Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
}

// Pixel differences along one axis. A linear axis maps a plot difference to a pixel
// difference by one factor, which spares two conversions per point; other scales convert
// each coordinate.
class PixelDelta
{
public:
    explicit PixelDelta(const QCPAxis *axis)
        : mAxis(axis)
    {
        if (axis->scaleType() != QCPAxis::stLinear)
            return;
        const bool horizontal = axis->orientation() == Qt::Horizontal;
        const double extent = horizontal ? axis->axisRect()->width() : axis->axisRect()->height();
        double k = extent / axis->range().size();
        // Pixels grow downwards; a reversed range turns the axis round once more.
        if (!horizontal)
            k = -k;
        if (axis->rangeReversed())
            k = -k;
        // An empty range has no factor: the axis decides, as it does for every pixel.
        if (std::isfinite(k) && k != 0)
            mPerUnit = k;
    }

    // Pixel of a minus pixel of b.
    double between(double a, double b) const
    {
        return mPerUnit != 0 ? (a - b) * mPerUnit : mAxis->coordToPixel(a) - mAxis->coordToPixel(b);
    }

    // The coordinate whose pixel lies `pixels` before the pixel of a.
    double before(double a, double pixels) const
    {
        return mPerUnit != 0 ? a - pixels / mPerUnit
                             : mAxis->pixelToCoord(mAxis->coordToPixel(a) - pixels);
    }

private:
    const QCPAxis *mAxis;
    double mPerUnit = 0;
};

// Puts n points into a curve in data order. A curve of the same length is written in
// place: a tool redraws its graph at each mouse move, and the length changes only with
// the range.
void setCurvePoints(QCPCurve *curve, const double *x, const double *y, int n)
{
    const QSharedPointer<QCPCurveDataContainer> data = curve->data();
    // The fields are written directly: QCPCurveData's constructor is not inline.
    const auto fill = [x, y, n](QCPCurveData *out) {
        for (int i = 0; i < n; ++i) {
            out[i].t = i;
            out[i].key = x[i];
            out[i].value = y[i];
        }
    };
    if (data->size() == n) {
        fill(&*data->begin());
        return;
    }
    QVector<QCPCurveData> points(n);
    fill(points.data());
    data->set(points, true);
}

} // namespace

ErrorGraph::ErrorGraph(Plot *plot)
    : mCurve(new AdaptiveCurve(plot->xAxis, plot->yAxis))
    , mPlot(plot)
{
    mCurve->setSelectable(QCP::stNone);
    mCurve->setPen(graphPen(Settings::instance().line_width_items));
    for (auto &line : mAxisLines) {
        line = new QCPItemLine(plot);
        line->setLayer(QStringLiteral("background"));
    }
    updatePens();
    connect(plot, &QCustomPlot::mouseWheel, this, &ErrorGraph::onMouseWheel);
}

ErrorGraph::~ErrorGraph()
{
    clearTicks();
    for (QCPItemLine *line : mAxisLines)
        mPlot->removeItem(line);
    mPlot->removePlottable(mCurve);
    delete source;
}

void ErrorGraph::onMouseWheel()
{
    if (!followsZoom)
        return;
    // The plot reports the wheel before it zooms: re-fit once the zoom is done.
    QTimer::singleShot(0, this, [this] {
        onPlotRangeChanged();
        mPlot->replot(QCustomPlot::rpQueuedReplot);
    });
}

void ErrorGraph::setAxisLine(int i, const QVector2D &start, const QVector2D &end)
{
    mAxisLines[i]->start->setCoords(double(start.x()), double(start.y()));
    mAxisLines[i]->end->setCoords(double(end.x()), double(end.y()));
    mAxisLines[i]->setVisible(true);
}

double ErrorGraph::tickStep() const
{
    const double r = valueMax - valueMin;
    const double p = std::pow(10.0, std::floor(std::log10(r)));
    const double q = r / p;
    if (q <= 2)
        return 0.2 * p;
    if (q <= 5)
        return 0.5 * p;
    return p;
}

void ErrorGraph::updatePens()
{
    QPen pen = mHighlighted ? greenPen : blackPen;
    pen.setWidth(Settings::instance().line_width_items);
    for (QCPItemLine *line : mAxisLines)
        line->setPen(pen);
}

void ErrorGraph::setHighlighted(bool on)
{
    mHighlighted = on;
    updatePens();
}

void ErrorGraph::clearTicks()
{
    for (QCPItemLine *line : qAsConst(mTickLines))
        mPlot->removeItem(line);
    for (QCPItemText *text : qAsConst(mTickLabels))
        mPlot->removeItem(text);
    mTickLines.clear();
    mTickLabels.clear();
}

void ErrorGraph::clear()
{
    clearTicks();
    mCurve->data()->clear();
    for (QCPItemLine *line : mAxisLines)
        line->setVisible(false);
}

void ErrorGraph::rebuildScale(double length, const QString &unit)
{
    clearTicks();
    // Equal limits have no scale; the step would not be finite.
    if (!(valueMax > valueMin))
        return;
    const double s = tickStep();
    const double first = std::ceil(valueMin / s) * s;
    const double last = std::floor(valueMax / s) * s;
    const int lastIndex = int((last - first) / s);
    const QVector2D n = (axisStart[1] - axisEnd[1]).normalized();
    const QVector2D t = float(0.02 * length) * QVector2D(-n.y(), n.x());
    const QVector2D &e1 = axisEnd[1];
    const QVector2D &s0 = axisStart[0];
    const QVector2D &s1 = axisStart[1];
    // The scale runs along axis line 1 from its end up to the height of the lower end of
    // the range; a line that never reaches that height (a radial line of the polar graph)
    // carries the scale over its whole length.
    const float top = qMin(s0.y(), s1.y());
    const float k = (top - e1.y()) / (s1.y() - e1.y());
    const QVector2D q = k >= 0 && k <= 1 ? QVector2D(e1.x() + k * (s1.x() - e1.x()), top) : s1;
    // Labels stand across the line, as on a ruler: beside a line that is not upright they
    // would otherwise lie over each other.
    const QPointF from(double(e1.x()), double(e1.y()));
    const QPointF to(double(e1.x() + t.x()), double(e1.y() + t.y()));
    const double tx = mPlot->xAxis->coordToPixel(to.x()) - mPlot->xAxis->coordToPixel(from.x());
    const double ty = mPlot->yAxis->coordToPixel(to.y()) - mPlot->yAxis->coordToPixel(from.y());
    double rotation = qRadiansToDegrees(std::atan2(ty, tx));
    if (rotation > 90)
        rotation -= 180;
    else if (rotation <= -90)
        rotation += 180;

    int i = 0;
    for (double v = first; v <= last; v += s, ++i) {
        const float f = float((v - valueMin) / (valueMax - valueMin));
        const QVector2D p(e1.x() + f * (q.x() - e1.x()), e1.y() + f * (q.y() - e1.y()));
        auto *tick = new QCPItemLine(mPlot);
        tick->start->setCoords(double(p.x()), double(p.y()));
        tick->end->setCoords(double(p.x() + t.x()), double(p.y() + t.y()));
        mTickLines.append(tick);

        auto *label = new QCPItemText(mPlot);
        const double w = std::abs(v) < 1e-10 ? 0.0 : v;
        QString text = QString::number(w, 'g', 6);
        if (i == lastIndex && !unit.isEmpty())
            text += QLatin1Char('\n') + unit;
        label->setText(text);
        const QVector2D at = p + 1.5f * t;
        label->position->setCoords(double(at.x()), double(at.y()));
        label->setRotation(rotation);
        label->setLayer(QStringLiteral("overlay"));
        mTickLabels.append(label);
    }
    mCurve->setPen(graphPen(Settings::instance().line_width_graphs_measurement));
}

void ErrorGraph::setData(const QVector<double> &x, const QVector<double> &y)
{
    if (x.isEmpty() || y.isEmpty() || x.size() != y.size())
        return;
    // Offsets are measured from the reference points: without one per point there
    // is nothing to keep them against.
    if (!source || source->size() < 2 || (*source)[0].size() < x.size()
        || (*source)[1].size() < x.size())
        return;
    const int n = x.size();
    setCurvePoints(mCurve, x.constData(), y.constData(), n);
    QCPAxis *xa = mPlot->xAxis;
    QCPAxis *ya = mPlot->yAxis;
    for (int i = 0; i < 2; ++i) {
        mAxisPixelOffset[i] =
            QPointF(xa->coordToPixel(double(axisStart[i].x())) - xa->coordToPixel(double(axisEnd[i].x())),
                    ya->coordToPixel(double(axisStart[i].y())) - ya->coordToPixel(double(axisEnd[i].y())));
    }
    const PixelDelta dx(xa);
    const PixelDelta dy(ya);
    mPointPixelDx.resize(n);
    mPointPixelDy.resize(n);
    double *ox = mPointPixelDx.data();
    double *oy = mPointPixelDy.data();
    const double *sx = (*source)[0].constData();
    const double *sy = (*source)[1].constData();
    const double *px = x.constData();
    const double *py = y.constData();
    for (int k = 0; k < n; ++k) {
        ox[k] = dx.between(sx[k], px[k]);
        oy[k] = dy.between(sy[k], py[k]);
    }
}

void ErrorGraph::updateAxisLines()
{
    QCPAxis *xa = mPlot->xAxis;
    QCPAxis *ya = mPlot->yAxis;
    for (int i = 0; i < 2; ++i) {
        const double px = xa->coordToPixel(double(axisStart[i].x())) - mAxisPixelOffset[i].x();
        const double py = ya->coordToPixel(double(axisStart[i].y())) - mAxisPixelOffset[i].y();
        axisEnd[i] = QVector2D(float(xa->pixelToCoord(px)), float(ya->pixelToCoord(py)));
        setAxisLine(i, axisStart[i], axisEnd[i]);
    }
    rebuildScale(double(axisStart[1].y() - axisEnd[1].y()), QString());
}

void ErrorGraph::rebuildCurve()
{
    if (!source || source->size() < 2)
        return;
    const PixelDelta dx(mPlot->xAxis);
    const PixelDelta dy(mPlot->yAxis);
    const QVector<double> &sx = (*source)[0];
    const QVector<double> &sy = (*source)[1];
    const int n = qMin(qMin(mCurve->data()->size(), mPointPixelDx.size()),
                       qMin(sx.size(), sy.size()));
    QVector<double> keys(n), values(n);
    for (int k = 0; k < n; ++k) {
        keys[k] = dx.before(sx[k], mPointPixelDx[k]);
        values[k] = dy.before(sy[k], mPointPixelDy[k]);
    }
    setCurvePoints(mCurve, keys.constData(), values.constData(), n);
}

void ErrorGraph::onPlotRangeChanged()
{
    if (!source || source->size() < 2 || (*source)[0].isEmpty() || (*source)[1].isEmpty())
        return;
    const QCPRange xr = mPlot->xAxis->range();
    const QCPRange yr = mPlot->yAxis->range();
    if (qFuzzyCompare(xr.size(), mStoredXRange.size())
        && qFuzzyCompare(yr.size(), mStoredYRange.size()))
        return;
    mStoredXRange = xr;
    mStoredYRange = yr;
    updateAxisLines();
    rebuildCurve();
}
