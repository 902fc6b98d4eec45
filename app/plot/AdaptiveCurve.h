#pragma once

#include <qcustomplot.h>

// The curve of long traces. It draws its line through only those points that
// move more than one pixel from the last point drawn, and a pixel column that
// would keep more than four such points (noise) by its first, lowest, highest
// and last point, so a trace of any length costs about as many segments as the
// pixels it crosses. Data, hit testing, fill, scatters and selection are those
// of QCPCurve.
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
    // highest and last point instead. Lines of up to 2 points pass unchanged.
    static QVector<QPointF> thinned(const QVector<QPointF> &line);

protected:
    // A plain line inside the visible ranges (a trace shown whole) is thinned
    // straight from the data; everything else goes through QCPCurve::draw,
    // whose line reaches drawCurveLine. Both draw the same thinned line.
    void draw(QCPPainter *painter) override;
    void drawCurveLine(QCPPainter *painter, const QVector<QPointF> &lines) const override;

private:
    bool canThinFromData() const;
    bool thinnedFromData(const QCPDataRange &range, QVector<QPointF> *line) const;
};
