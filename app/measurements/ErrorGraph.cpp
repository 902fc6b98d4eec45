#include "ErrorGraph.h"

#include "AdaptiveCurve.h"
#include "Constants.h"
#include "Plot.h"
#include "Settings.h"

#include <QTimer>

#include <cmath>

namespace {

QPen graphPen(int width)
{
    return QPen(QBrush(QColor(Settings::instance().preferences.visual_objects_color)), width,
                Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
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

    int i = 0;
    for (double v = first; v <= last; v += s, ++i) {
        const float f = float((v - valueMin) / (valueMax - valueMin));
        const QVector2D p(e1.x() + f * (s1.x() - e1.x()),
                          e1.y() + f * (qMin(s0.y(), s1.y()) - e1.y()));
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
    mCurve->setData(x, y);
    QCPAxis *xa = mPlot->xAxis;
    QCPAxis *ya = mPlot->yAxis;
    for (int i = 0; i < 2; ++i) {
        mAxisPixelOffset[i] =
            QPointF(xa->coordToPixel(double(axisStart[i].x())) - xa->coordToPixel(double(axisEnd[i].x())),
                    ya->coordToPixel(double(axisStart[i].y())) - ya->coordToPixel(double(axisEnd[i].y())));
    }
    mPointPixelDx.clear();
    mPointPixelDy.clear();
    mPointPixelDx.reserve(x.size());
    mPointPixelDy.reserve(x.size());
    const QVector<double> &sx = (*source)[0];
    const QVector<double> &sy = (*source)[1];
    for (int k = 0; k < x.size(); ++k) {
        mPointPixelDx.append(xa->coordToPixel(sx[k]) - xa->coordToPixel(x[k]));
        mPointPixelDy.append(ya->coordToPixel(sy[k]) - ya->coordToPixel(y[k]));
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
    QCPAxis *xa = mPlot->xAxis;
    QCPAxis *ya = mPlot->yAxis;
    const QVector<double> &sx = (*source)[0];
    const QVector<double> &sy = (*source)[1];
    const int n = qMin(qMin(mCurve->data()->size(), mPointPixelDx.size()),
                       qMin(sx.size(), sy.size()));
    QVector<double> keys(n), values(n);
    for (int k = 0; k < n; ++k) {
        keys[k] = xa->pixelToCoord(xa->coordToPixel(sx[k]) - mPointPixelDx[k]);
        values[k] = ya->pixelToCoord(ya->coordToPixel(sy[k]) - mPointPixelDy[k]);
    }
    mCurve->setData(keys, values);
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
