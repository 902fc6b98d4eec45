#pragma once

#include <qcustomplot.h>

// The curve of long traces. It draws its line through only those points that
// move more than one pixel from the last point drawn, and a pixel column that
// would keep more than four such points (noise) by its first, lowest, highest
// and last point, so a trace of any length costs about as many segments as the
// pixels it crosses; the line ends at its last point. Where the keys rise, only
// the points in view are read. Data, fill, scatters and selection are those of
// QCPCurve; its hit test answers what QCPCurve's does, without mapping every
// point.
class AdaptiveCurve : public QCPCurve
{
    Q_OBJECT
public:
    // Antialiasing follows "performance/antialias" as it is now; owners set it
    // again when the settings change.
    AdaptiveCurve(QCPAxis *keyAxis, QCPAxis *valueAxis);

    // The thinned line: the first point, then each point more than one pixel
    // (in x or in y) from the last point kept; a pixel column (integer part of
    // x) where more than four points would be kept gives its first, lowest,
    // highest and last point instead; the last point ends the line. Lines of up
    // to 2 points pass unchanged.
    static QVector<QPointF> thinned(const QVector<QPointF> &line);

    // QCPCurve's answer: the distance to the nearest point or segment, and the
    // first nearest point in details. A line lying wholly inside the visible
    // ranges is searched by runs of points (CurvePointSearch); other cases go to
    // QCPCurve, whose line clipped at the axis rectangle decides the distance.
    double selectTest(const QPointF &pos, bool onlySelectable,
                      QVariant *details = nullptr) const override;

protected:
    // A plain line whose keys rise, or that lies inside the visible ranges, is
    // thinned straight from the data of the keys in view, reaching to the edges
    // along the lines to the neighbouring points; everything else goes through
    // the library's clipped line (QCPCurve::draw reaches drawCurveLine), thinned
    // the same way.
    void draw(QCPPainter *painter) override;
    void drawCurveLine(QCPPainter *painter, const QVector<QPointF> &lines) const override;

private:
    bool canThinFromData() const;
    bool thinnedFromData(const QCPDataRange &range, double penWidth, QVector<QPointF> *line,
                         QCPDataRange *visible, bool searchKeys = true) const;
};
