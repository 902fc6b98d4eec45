/*
 * Renders a QCPItemArc into a 300 by 300 image and checks which parts of its circle are drawn,
 * then checks its hit-test distances. addArc places the arc in absolute pixels with clipping off,
 * so image pixels and item coordinates agree. render paints the plot onto a white image, and
 * drawnAt looks for red near a given screen angle on the circle of radius 50 about (150, 150).
 * Angles use QPainter's 1/16-degree units: 1440 is a quarter turn, 5760 a full turn.
 */
#include "Plot.h"
#include "QCPItemArc.h"
#include "TestEnvironment.h"

#include <QtMath>

namespace {

// Width and height of the rendered image, large enough to hold the 100..200 square with a margin.
constexpr int side = 300;

// An arc in the square (100, 100)-(200, 200): a circle of radius 50 about (150, 150).
QCPItemArc *addArc(Plot *plot, const QPointF &p1 = {100, 100}, const QPointF &p2 = {200, 200})
{
    auto *arc = new QCPItemArc(plot);
    // Absolute positions with clipping off keep the arc independent of the axis ranges and axis
    // rectangle.
    arc->setClipToAxisRect(false);
    arc->topLeft->setType(QCPItemPosition::ptAbsolute);
    arc->bottomRight->setType(QCPItemPosition::ptAbsolute);
    arc->topLeft->setCoords(p1);
    arc->bottomRight->setCoords(p2);
    arc->setPen(QPen(Qt::red, 3));
    return arc;
}

QImage render(Plot *plot)
{
    QImage image(side, side, QImage::Format_ARGB32);
    // A white background lets isRed tell pen pixels from empty ones.
    image.fill(Qt::white);
    QCPPainter painter(&image);
    plot->toPainter(&painter, side, side);
    painter.end();
    return image;
}

bool isRed(QRgb pixel)
{
    // Loose thresholds still accept antialiased edge pixels of the red pen.
    return qRed(pixel) > 180 && qGreen(pixel) < 100 && qBlue(pixel) < 100;
}

int redPixels(const QImage &image)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += isRed(image.pixel(x, y));
    return n;
}

// Whether the circle of radius 50 about (150, 150) is drawn near the screen angle
// `degrees` (counter-clockwise from three o'clock).
bool drawnAt(const QImage &image, double degrees)
{
    const double a = qDegreesToRadians(degrees);
    // Screen y grows downward, so the sine is subtracted to make angles run counter-clockwise; the
    // 5 by 5 search window absorbs rounding and pen width.
    const QPoint p = QPointF(150 + 50 * qCos(a), 150 - 50 * qSin(a)).toPoint();
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx)
            if (isRed(image.pixel(p.x() + dx, p.y() + dy)))
                return true;
    return false;
}

} // namespace

class TestQCPItemArc : public QObject
{
    Q_OBJECT

private slots:
    void drawsFromStartAngleOverSpan_data()
    {
        QTest::addColumn<int>("startAngle");
        QTest::addColumn<int>("spanAngle");
        QTest::addColumn<QList<bool>>("drawnAt45_135_225_315");
        QTest::newRow("full turn") << 0 << 5760 << QList<bool>{true, true, true, true};
        QTest::newRow("quarter from 0") << 0 << 1440 << QList<bool>{true, false, false, false};
        QTest::newRow("quarter from 90") << 1440 << 1440 << QList<bool>{false, true, false, false};
        // A negative span runs clockwise from three o'clock, so only the 315° probe is reached.
        QTest::newRow("negative quarter") << 0 << -1440 << QList<bool>{false, false, false, true};
    }

    void drawsFromStartAngleOverSpan()
    {
        QFETCH(int, startAngle);
        QFETCH(int, spanAngle);
        QFETCH(QList<bool>, drawnAt45_135_225_315);
        Plot plot;
        QCPItemArc *arc = addArc(&plot);
        arc->startAngle = startAngle;
        arc->spanAngle = spanAngle;
        const QImage image = render(&plot);
        const QList<bool> drawn{drawnAt(image, 45), drawnAt(image, 135), drawnAt(image, 225),
                                drawnAt(image, 315)};
        QCOMPARE(drawn, drawnAt45_135_225_315);
    }

    void skipsArcOfOnePixel_data()
    {
        QTest::addColumn<QPointF>("p1");
        QTest::addColumn<QPointF>("p2");
        QTest::addColumn<bool>("drawn");
        // Both corners round to pixel (100, 100), so the arc has no size and is skipped even with
        // a 9-pixel pen.
        QTest::newRow("same integer pixel") << QPointF(100.2, 100.3) << QPointF(99.8, 99.9) << false;
        QTest::newRow("three pixels") << QPointF(100, 100) << QPointF(103, 103) << true;
    }

    void skipsArcOfOnePixel()
    {
        QFETCH(QPointF, p1);
        QFETCH(QPointF, p2);
        QFETCH(bool, drawn);
        Plot plot;
        QCPItemArc *arc = addArc(&plot, p1, p2);
        arc->setPen(QPen(Qt::red, 9));
        QCOMPARE(redPixels(render(&plot)) > 0, drawn);
    }

    void hitTestTakesWholeEllipse_data()
    {
        QTest::addColumn<QPointF>("pos");
        QTest::addColumn<bool>("filled");
        QTest::addColumn<double>("distance");
        // 5.94 is what the tests expect for any point inside a filled arc: just under the
        // tolerance.
        const double inside = 0.99 * 6; // the test plot's selection tolerance is 6 px
        const double c45 = qCos(M_PI / 4);
        // This point lies on the circle at the 225° screen angle, outside the drawn quarter, yet
        // its distance is 0, so the whole ellipse counts.
        QTest::newRow("outline outside the drawn quarter")
            << QPointF(150 - 50 * c45, 150 + 50 * c45) << false << 0.0;
        QTest::newRow("outside, on the ray") << QPointF(260, 150) << false << 60.0;
        // (150, 120) is 30 from the centre, so 20 from the outline of radius 50; (260, 150) is 110
        // from the centre, so 60 away, filled or not.
        QTest::newRow("inside, unfilled") << QPointF(150, 120) << false << 20.0;
        QTest::newRow("inside, filled") << QPointF(150, 120) << true << inside;
        QTest::newRow("centre, unfilled") << QPointF(150, 150) << false << 50.0;
        QTest::newRow("centre, filled") << QPointF(150, 150) << true << inside;
        QTest::newRow("outside, filled") << QPointF(260, 150) << true << 60.0;
    }

    void hitTestTakesWholeEllipse()
    {
        QFETCH(QPointF, pos);
        QFETCH(bool, filled);
        QFETCH(double, distance);
        Plot plot;
        plot.setSelectionTolerance(6);
        QCPItemArc *arc = addArc(&plot);
        arc->spanAngle = 1440;
        if (filled)
            arc->setBrush(QColor(0, 0, 255, 40));
        QVERIFY(qAbs(arc->selectTest(pos, true) - distance) < 1e-9);
    }

    void transparentBrushDoesNotFill()
    {
        Plot plot;
        QCPItemArc *arc = addArc(&plot);
        // A brush with alpha 0 counts as no fill, so the inside point keeps its outline distance
        // of 20.
        arc->setBrush(QColor(0, 0, 255, 0));
        QVERIFY(qAbs(arc->selectTest(QPointF(150, 120), true) - 20) < 1e-9);
    }

    void unselectableArcIsNotHit()
    {
        Plot plot;
        QCPItemArc *arc = addArc(&plot);
        arc->setSelectable(false);
        QCOMPARE(arc->selectTest(QPointF(200, 150), true), -1.0);
        // With onlySelectable false, the point (200, 150) on the outline is still hit at distance
        // 0.
        QVERIFY(arc->selectTest(QPointF(200, 150), false) < 1e-9);
    }
};

ARDENTIX_TEST_MAIN(TestQCPItemArc)
#include "tst_qcpitemarc.moc"
