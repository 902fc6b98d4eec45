#include "AdaptiveCurve.h"
#include "AngleMeasurement.h"
#include "ContourPlotFixture.h"
#include "CurveFitters.h"
#include "DistanceMeasurement.h"
#include "DragFit.h"
#include "TestEnvironment.h"

#include <cmath>
#include <random>

namespace {

// A slanted, rough stretch in micrometres far from the origin: the case where sums of
// raw coordinates would cancel.
QCustomPlot *roughPlot(QCPCurve **curve, int n)
{
    auto *plot = new QCustomPlot;
    *curve = new QCPCurve(plot->xAxis, plot->yAxis);
    std::mt19937 random(3);
    std::uniform_real_distribution<double> noise(-0.5, 0.5);
    QVector<double> x(n), z(n);
    for (int i = 0; i < n; ++i) {
        x[i] = 40000 + i * 0.5;
        z[i] = 2500 + 0.3 * i * 0.5 + 2 * std::sin(i / 40.0) + noise(random);
    }
    (*curve)->setData(x, z);
    return plot;
}

// The least-squares line at x from centred sums in long double: the reference that
// neither the running nor the raw sums' rounding reaches.
double centredLeastSquares(CurveDataIterator begin, CurveDataIterator end, double x)
{
    long double n = 0, mx = 0, mz = 0;
    for (auto it = begin; it != end; ++it) {
        n += 1;
        mx += it->key;
        mz += it->value;
    }
    mx /= n;
    mz /= n;
    long double sxx = 0, sxz = 0;
    for (auto it = begin; it != end; ++it) {
        sxx += (it->key - mx) * (it->key - mx);
        sxz += (it->key - mx) * (it->value - mz);
    }
    return double(mz + sxz / sxx * (x - mx));
}

double angleOf(const QPointF &d)
{
    const double a = std::atan2(d.y(), d.x()) * 180 / M_PI;
    return a < 0 ? a + 180 : (a >= 180 ? a - 180 : a);
}

} // namespace

class TestDragFit : public QObject
{
    Q_OBJECT

private slots:
    // A long drag back and forth, over the start and by jumps: every step's fits agree
    // with the full fits of the same range far below any shown digit.
    void followsTheFullFitsOverALongDrag()
    {
        constexpr int n = 20000;
        QCPCurve *curve = nullptr;
        std::unique_ptr<QCustomPlot> plot(roughPlot(&curve, n));
        const auto data = curve->data();
        DragFit fit;
        std::mt19937 random(11);
        std::uniform_int_distribution<int> step(-40, 40);
        const int anchor = 8000;
        int end = anchor + 10;
        double worstAngle = 0, worstHeight = 0;
        for (int k = 0; k < 5000; ++k) {
            end = qBound(0, end + step(random) + (k % 1000 == 999 ? 6000 : 0) - (k % 1000 == 500 ? 9000 : 0), n);
            const Segment s{quint64(qMin(anchor, end)), quint64(qMax(anchor, end)) + 1, curve};
            QVERIFY(fit.update(s));
            const auto first = data->constBegin() + int(s.begin);
            const auto last = data->constBegin() + int(qMin<quint64>(s.end, n));
            const auto exact = Algos::orthogonalRegression(first, last);
            worstAngle = qMax(worstAngle, std::abs(angleOf(fit.direction()) - angleOf(exact.second)));
            QVERIFY(std::abs(fit.centroid().x() - exact.first.x()) < 1e-7);
            QVERIFY(std::abs(fit.centroid().y() - exact.first.y()) < 1e-7);
            const double x = first->key + 3;
            worstHeight = qMax(worstHeight, std::abs(fit.leastSquaresValue(x) - centredLeastSquares(first, last, x)));
        }
        // A second of arc is 2.8e-4°; 1e-4 µm the last shown digit.
        QVERIFY2(worstAngle < 1e-8, qPrintable(QString::number(worstAngle)));
        QVERIFY2(worstHeight < 1e-8, qPrintable(QString::number(worstHeight)));
    }

    // A point that is not finite spoils the fits only while it is in the range; new
    // data on the same curve is summed afresh.
    void recoversFromNonFinitePointsAndNewData()
    {
        QCPCurve *curve = nullptr;
        std::unique_ptr<QCustomPlot> plot(roughPlot(&curve, 1000));
        curve->data()->begin()[510].value = qQNaN();
        DragFit fit;
        QVERIFY(fit.update(Segment{500, 520, curve}));
        QVERIFY(!std::isfinite(fit.centroid().y()));
        QVERIFY(fit.update(Segment{500, 505, curve}));
        const auto data = curve->data();
        const auto exact = Algos::orthogonalRegression(data->constBegin() + 500, data->constBegin() + 505);
        QVERIFY(std::abs(fit.centroid().y() - exact.first.y()) < 1e-9);

        QVector<double> x, z;
        for (int i = 0; i < 1000; ++i) {
            x << i;
            z << 2.0 * i;
        }
        curve->setData(x, z);
        QVERIFY(fit.update(Segment{500, 506, curve}));
        QVERIFY(std::abs(fit.leastSquaresValue(10) - 20) < 1e-9);
        QVERIFY(std::abs(angleOf(fit.direction()) - std::atan(2.0) * 180 / M_PI) < 1e-9);
        QVERIFY(!fit.update(Segment{600, 600, curve}));
    }

    // The value a tool keeps is the full fit's, however the drag went: recomputing it
    // from the accepted ranges changes no bit.
    void keptValuesAreTheFullFits()
    {
        ContourPlotFixture f;
        QVector<double> x, z;
        for (int i = 0; i < 4001; ++i) {
            x << i * 0.001;
            z << 0.2 * x.last() + 0.001 * std::sin(i / 13.0) + (x.last() > 2.5 ? 0.3 : 0);
        }
        AdaptiveCurve *c = f.addContour(x, z);
        f.setRangeMm(-0.2, 4.2, -0.2, 1.5);

        f.choose(E_MEASUREMENTS::HORIZONTAL_ANGLE);
        f.press(f.pointPixel(c, 300));
        for (int i : {900, 1500, 1200, 2000, 1700})
            f.move(f.pointPixel(c, i), Qt::LeftButton);
        f.release(f.pointPixel(c, 1800));
        auto *angle = qobject_cast<AngleMeasurement *>(f.current());
        QVERIFY(angle && angle->isPlacing());
        const Segment s = angle->segments().first();
        const auto data = c->data();
        const auto exact = Algos::orthogonalRegression(data->constBegin() + int(s.begin),
                                                       data->constBegin() + int(s.end));
        double expected = angleOf(exact.second);
        expected = qMin(expected, 180 - expected);
        QCOMPARE(qMin(angle->value(), 180 - angle->value()), expected);
        const double keptAngle = angle->value();
        angle->recalculate();
        QVERIFY(angle->value() == keptAngle);
        f.click(f.pixel(f.dataPoint(c, 1800) + QPointF(0.5, 0.1)));
        QVERIFY(angle->isFinished());

        f.choose(E_MEASUREMENTS::MEAN_HEIGHT);
        f.drag(f.pointPixel(c, 200), f.pointPixel(c, 2000));
        f.press(f.pointPixel(c, 3000));
        for (int i : {3500, 3900, 3300, 3800})
            f.move(f.pointPixel(c, i), Qt::LeftButton);
        f.release(f.pointPixel(c, 3700));
        auto *height = qobject_cast<MeanHeightMeasurement *>(f.current());
        QVERIFY(height && height->isPlacing());
        const auto middle = [&](const Segment &r) {
            const auto first = data->constBegin() + int(r.begin);
            const double xm = first->key + ((data->constBegin() + int(r.end))->key - first->key) / 2;
            return Algos::RMS(first, data->constBegin() + int(r.end)).value(xm);
        };
        QCOMPARE(height->value(), std::abs(middle(height->segments()[1]) - middle(height->segments()[0])));
        const double keptHeight = height->value();
        height->recalculate();
        QVERIFY(height->value() == keptHeight);
    }
};

ARDENTIX_TEST_MAIN(TestDragFit)
#include "tst_dragfit.moc"
