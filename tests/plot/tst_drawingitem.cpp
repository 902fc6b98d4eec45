/*
 * Checks DrawingItem, a plot item holding line and arc pieces in plot coordinates. Scene builds a
 * 300 by 300 px plot spanning 0 to 10 on both axes, renders it to an image and looks for red
 * pixels at plot positions. The tests cover painting and bounds after moveBy and rotateBy, exact
 * arc angles in sixteenths of a degree, and selectTest distances in pixels.
 */
#include "DrawingItem.h"
#include "Plot.h"
#include "TestEnvironment.h"

#include <QtMath>

namespace {

constexpr int side = 300;
using Piece = DrawingItem::Piece;

Piece line(QPointF a, QPointF b)
{
    // A line keeps its two ends in the two points, and its angles are zero.
    return {Piece::Line, a, b, 0, 0};
}

Piece arc(QPointF centre, double radius, double start, double span)
{
    // An arc keeps its radius in both coordinates of the second point; angles are sixteenths of a
    // degree, so 1440 is a quarter turn and 5760 a full circle.
    return {Piece::Arc, centre, QPointF(radius, radius), start, span};
}

// A plot of 300 x 300 pixels showing x and y from 0 to 10.
struct Scene
{
    Scene()
    {
        plot.resize(side, side);
        plot.xAxis->setRange(0, 10);
        plot.yAxis->setRange(0, 10);
        drawing = new DrawingItem(&plot);
        drawing->setPen(QPen(Qt::red, 3));
        plot.replot();
    }
    QImage render()
    {
        QImage image(side, side, QImage::Format_ARGB32);
        // A white background lets drawnAt tell the red pen apart.
        image.fill(Qt::white);
        QCPPainter painter(&image);
        plot.toPainter(&painter, side, side);
        return image;
    }
    QPointF pixel(QPointF coords) const
    {
        return QPointF(plot.xAxis->coordToPixel(coords.x()), plot.yAxis->coordToPixel(coords.y()));
    }
    // Whether red is painted within two pixels of the point (plot coordinates).
    bool drawnAt(const QImage &image, QPointF coords) const
    {
        const QPoint p = pixel(coords).toPoint();
        // The 5 by 5 pixel window absorbs rounding in where the 3 px pen lands.
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx) {
                const QRgb c = image.pixel(p.x() + dx, p.y() + dy);
                if (qRed(c) > 180 && qGreen(c) < 100 && qBlue(c) < 100)
                    return true;
            }
        return false;
    }
    QPointF onCircle(QPointF centre, double radius, double degrees) const
    {
        // Degrees run from the positive x axis towards positive y in plot coordinates.
        const double a = qDegreesToRadians(degrees);
        return centre + radius * QPointF(qCos(a), qSin(a));
    }

    Plot plot;
    DrawingItem *drawing;
};

bool near(QPointF a, QPointF b)
{
    return std::hypot(a.x() - b.x(), a.y() - b.y()) < 1e-9;
}

} // namespace

class TestDrawingItem : public QObject
{
    Q_OBJECT

private slots:
    void paintsItsPiecesWhereTheyLieAfterMovingAndTurning()
    {
        Scene s;
        const QPointF centre(5, 5);
        // A line far past both sides of the view is still drawn where it crosses it.
        s.drawing->setPieces({line({1, 1}, {9, 1}), arc(centre, 3, 0, 1440), line({-1e12, 8}, {1e12, 8})});
        QImage image = s.render();
        QVERIFY(s.drawnAt(image, {5, 1}));
        QVERIFY(s.drawnAt(image, s.onCircle(centre, 3, 45)));
        QVERIFY(!s.drawnAt(image, s.onCircle(centre, 3, 225)));
        QVERIFY(s.drawnAt(image, {5, 8}));

        // Moving up 1 and turning a quarter about (5, 6) takes the line from (1, 2)–(9, 2) to (9,
        // 2)–(9, 10) and the arc to 90–180 degrees.
        s.drawing->moveBy(0, 1);
        s.drawing->rotateBy(M_PI / 2, centre + QPointF(0, 1));
        image = s.render();
        QVERIFY(s.drawnAt(image, {9, 6}));
        QVERIFY(!s.drawnAt(image, {5, 2}));
        QVERIFY(s.drawnAt(image, s.onCircle(centre + QPointF(0, 1), 3, 135)));
        QVERIFY(!s.drawnAt(image, s.onCircle(centre + QPointF(0, 1), 3, 45)));
    }

    void boundsFollowMovesAndTurns()
    {
        Scene s;
        QVERIFY(s.drawing->bounds().isNull());
        s.drawing->setPieces({line({0, 0}, {4, 0}), arc({6, 1}, 1, 0, 1440)});
        // An arc counts with its whole circle.
        QCOMPARE(s.drawing->bounds(), QRectF(0, 0, 7, 2));
        s.drawing->moveBy(1, -1);
        QCOMPARE(s.drawing->bounds(), QRectF(1, -1, 7, 2));
        // A quarter turn about (1, -1) maps the relative corners (0, 0)–(7, 2) to (-2, 0)–(0, 7),
        // giving (-1, -1) to (1, 6).
        s.drawing->rotateBy(M_PI / 2, {1, -1});
        const QRectF turned = s.drawing->bounds();
        QVERIFY(near(turned.topLeft(), QPointF(-1, -1)) && near(turned.bottomRight(), QPointF(1, 6)));
    }

    void arcAnglesTurnWithoutRounding()
    {
        Scene s;
        s.drawing->setPieces({arc({0, 0}, 1, 0, 1440)});
        s.drawing->rotateBy(0.1, {0, 0});
        s.drawing->rotateBy(0.1, {0, 0});
        // The turns add up in exact sixteenths without rounding to integers; turning back past
        // zero wraps the start angle to 5760 minus the remainder.
        QVERIFY(qAbs(s.drawing->pieces()[0].startAngle - 0.2 * 180 / M_PI * 16) < 1e-9);
        s.drawing->rotateBy(-0.4, {0, 0});
        QVERIFY(qAbs(s.drawing->pieces()[0].startAngle - (5760 - 0.2 * 180 / M_PI * 16)) < 1e-9);
        QCOMPARE(s.drawing->pieces()[0].spanAngle, 1440.0);
    }

    // Angles in fractions of a sixteenth of a degree count: on an arc of radius 1000 this
    // one is half a unit long, though its span rounds to nothing.
    void paintsArcsAtTheirExactAngles()
    {
        Scene s;
        // The circle's top is (5, 5) at 1440; starting 0.45 sixteenths further on and spanning
        // 0.45 more puts the arc at about x 4.5 to 4.0, so its middle is near 4.27.
        s.drawing->setPieces({arc({5, -995}, 1000, 1440.45, 0.45)});
        const QImage image = s.render();
        QVERIFY(s.drawnAt(image, {4.27, 5}));
        QVERIFY(!s.drawnAt(image, {5, 5}));
        QVERIFY(!s.drawnAt(image, {3.6, 5}));
    }

    void hitTestGivesPixelsToTheNearestPiece()
    {
        Scene s;
        // With no pieces there is nothing to hit, giving -1.
        QCOMPARE(s.drawing->selectTest(s.pixel({5, 5}), false), -1.0);
        s.drawing->setPieces({line({1, 5}, {9, 5}), arc({5, 5}, 3, 0, 5760)});
        const QPointF onLine = s.pixel({4, 5});
        QVERIFY(qAbs(s.drawing->selectTest(onLine + QPointF(0, 3), false) - 3) < 1e-9);
        // Seven pixels above the circle's top lies outside it; the line is 90 px lower, so the
        // circle's 7 wins.
        const QPointF outside = s.pixel({5, 8}) + QPointF(0, -7);
        QVERIFY(qAbs(s.drawing->selectTest(outside, false) - 7) < 1e-6);
        s.drawing->setSelectable(false);
        // With onlySelectable true, a non-selectable item reports -1.
        QCOMPARE(s.drawing->selectTest(onLine, true), -1.0);
    }
};

ARDENTIX_TEST_MAIN(TestDrawingItem)
#include "tst_drawingitem.moc"
