/*
 * Creates a hidden line and label on the axis's plot, moves both to one x, and on destruction
 * takes them off the plot only if the plot still holds them.
 */
#include "XAxisMarker.h"

#include "Constants.h"

#include <qcustomplot.h>

XAxisMarker::XAxisMarker(QCPAxis *axis)
    : QObject(axis)
    , axis(axis)
    , line(new QCPItemStraightLine(axis->parentPlot()))
    , label(new QCPItemText(axis->parentPlot()))
{
    line->setPen(magentaDashPen);
    line->setVisible(false);

    label->setVisible(false);
    label->setLayer(QStringLiteral("overlay"));
    label->setClipToAxisRect(false);
    label->setPadding(QMargins(3, -1, 3, -1));
    label->setPositionAlignment(Qt::AlignHCenter | Qt::AlignBottom);
    label->setFont(monospaceFont);
    label->setSelectable(false);
    // The label's x follows plot coordinates and its y is a fraction of the axis rect: 0 is the
    // rect's top edge, and bottom alignment puts the text just above it.
    label->position->setTypeX(QCPItemPosition::ptPlotCoords);
    label->position->setTypeY(QCPItemPosition::ptAxisRectRatio);
}

XAxisMarker::~XAxisMarker()
{
    // The plot may be going already when the axis deletes its children.
    if (QCustomPlot *plot = axis->parentPlot()) {
        if (plot->hasItem(line))
            plot->removeItem(line);
        if (plot->hasItem(label))
            plot->removeItem(label);
    }
}

void XAxisMarker::setPosition(double x)
{
    // Two points of equal x make the straight line vertical.
    line->point1->setCoords(x, 0);
    line->point2->setCoords(x, 1);
    label->position->setCoords(x, 0);
}

void XAxisMarker::setVisible(bool visible)
{
    line->setVisible(visible);
    label->setVisible(visible);
}
