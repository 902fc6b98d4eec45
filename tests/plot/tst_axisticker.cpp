/*
 * Checks AxisTicker, a QCPAxisTicker that Plot installs on its axes, against the stock QCustomPlot
 * ticker. Its labels must be the library's labels with a suffix appended, and each Plot axis must
 * carry its own instance. On a laid-out plot, long labels must thin the ticks until neighbouring
 * labels keep a blank apart, but the stored tick count must not change. A resize re-ticks for the
 * new width, and an axis sharing the ticker gets the same ticks. AxisTicker::of wraps only plain
 * tickers.
 */
#include "AxisTicker.h"
#include "Plot.h"
#include "PlotTestSupport.h"
#include "TestEnvironment.h"

class TestAxisTicker : public QObject
{
    Q_OBJECT

private slots:
    // Each row gives a suffix, a locale and the expected label at 2.5; the Russian row shows the
    // suffix follows locale formatting, which uses a decimal comma.
    void labelIsLibraryTextFollowedBySuffix_data()
    {
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("label25");
        QTest::newRow("no suffix") << QString() << QLocale::c() << "2.5";
        QTest::newRow("mm") << QString(" мм") << QLocale::c() << "2.5 мм";
        QTest::newRow("percent") << QString("%") << QLocale::c() << "2.5%";
        QTest::newRow("mm, Russian locale") << QString(" мм") << QLocale(QLocale::Russian)
                                            << "2,5 мм";
    }

    void labelIsLibraryTextFollowedBySuffix()
    {
        QFETCH(QString, suffix);
        QFETCH(QLocale, locale);
        QFETCH(QString, label25);

        // The library ticker is the reference, and ours must differ from it only by the suffix.
        QCPAxisTicker library;
        AxisTicker ours;
        ours.setLabelSuffix(suffix);
        // Ten ticks over 0..5 make a tick at 2.5.
        library.setTickCount(10);
        ours.setTickCount(10);
        QCOMPARE(ours.labelSuffix(), suffix);
        QVector<double> libraryTicks, ourTicks;
        QVector<QString> libraryLabels, ourLabels;
        library.generate(QCPRange(0, 5), locale, 'g', 6, libraryTicks, nullptr, &libraryLabels);
        ours.generate(QCPRange(0, 5), locale, 'g', 6, ourTicks, nullptr, &ourLabels);

        QCOMPARE(ourTicks, libraryTicks);
        QCOMPARE(ourLabels.size(), libraryLabels.size());
        for (int i = 0; i < ourLabels.size(); ++i)
            QCOMPARE(ourLabels[i], libraryLabels[i] + suffix);
        // indexOf compares exactly, which works because 2.5 is representable in binary.
        const int at25 = ourTicks.indexOf(2.5);
        QVERIFY(at25 >= 0);
        QCOMPARE(ourLabels[at25], label25);
    }

    void plotAxesShowTheirSuffix()
    {
        Plot plot;
        // Plot must install an AxisTicker on all four axes, not only the bottom one.
        for (QCPAxis *axis : {plot.xAxis, plot.yAxis, plot.xAxis2, plot.yAxis2})
            QVERIFY(axis->ticker().dynamicCast<AxisTicker>());

        AxisTicker::of(plot.xAxis)->setLabelSuffix(" мкм");
        plot.xAxis->setRange(0, 10);
        PlotTestSupport::layOut(&plot);
        const QVector<QString> labels = plot.xAxis->tickVectorLabels();
        QVERIFY(!labels.isEmpty());
        for (const QString &label : labels)
            QVERIFY2(label.endsWith(" мкм") && label.size() > 4, qPrintable(label));
        // The suffix belongs to the x axis's ticker alone; the y axis keeps plain labels.
        QVERIFY(!plot.yAxis->tickVectorLabels().first().endsWith(" мкм"));
    }

    void longLabelsGetFewerTicks_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<double>("upper");
        QTest::addColumn<QString>("suffix");
        // With format 'f' and precision 3, a range up to 11000 gives labels like "10000.000 мкм",
        // which are too long for the narrow rows.
        QTest::newRow("µm, narrow") << 400 << 11000.0 << " мкм";
        QTest::newRow("µm, wide") << 1400 << 11000.0 << " мкм";
        QTest::newRow("nm") << 600 << 4.4e6 << " нм";
        QTest::newRow("mm") << 300 << 4.4 << " мм";
    }
    void longLabelsGetFewerTicks()
    {
        QFETCH(int, width);
        QFETCH(double, upper);
        QFETCH(QString, suffix);
        Plot plot;
        AxisTicker::of(plot.xAxis)->setLabelSuffix(suffix);
        plot.xAxis->setNumberFormat("f");
        plot.xAxis->setNumberPrecision(3);
        // The lower bound sits a little below zero so a negative label can appear.
        plot.xAxis->setRange(-0.05 * upper, upper);
        PlotTestSupport::layOut(&plot, width, 300);

        // Adjacent labels, centred on their ticks, keep a blank's width apart.
        const QFontMetrics metrics(plot.xAxis->tickLabelFont());
        const QVector<double> ticks = plot.xAxis->tickVector();
        const QVector<QString> labels = plot.xAxis->tickVectorLabels();
        QVERIFY(ticks.size() >= 2);
        // For each neighbouring pair, the pixel gap between ticks minus half of each label's width
        // must be at least one space: labels 80 and 100 px wide need ticks at least 90 px plus a
        // space apart.
        for (int i = 1; i < ticks.size(); ++i) {
            const double apart = plot.xAxis->coordToPixel(ticks[i]) - plot.xAxis->coordToPixel(ticks[i - 1]);
            const double halves = (metrics.boundingRect(labels[i - 1]).width()
                                   + metrics.boundingRect(labels[i]).width()) / 2.0;
            QVERIFY2(apart - halves >= metrics.horizontalAdvance(QLatin1Char(' ')),
                     qPrintable(labels[i - 1] + " / " + labels[i]));
        }
        // Where there is room, as many as the library would make.
        QCPAxisTicker library;
        QVector<double> libraryTicks;
        // Ticked without any width limit, the library's set bounds how many ticks may appear.
        library.generate(plot.xAxis->range(), QLocale::c(), 'f', 3, libraryTicks, nullptr, nullptr);
        QVERIFY(ticks.size() <= libraryTicks.size());
        // At 1400 px everything fits, so no tick may be dropped.
        if (width >= 1400)
            QCOMPARE(ticks, libraryTicks);
        // Asked for again, not cut down for good.
        QCOMPARE(plot.xAxis->ticker()->tickCount(), library.tickCount());
    }

    void resizedPlotIsTickedForItsNewSize()
    {
        auto ticksAt = [](Plot &plot) { return plot.xAxis->tickVector(); };
        auto setUp = [](Plot &plot) {
            AxisTicker::of(plot.xAxis)->setLabelSuffix(" мкм");
            plot.xAxis->setNumberFormat("f");
            plot.xAxis->setNumberPrecision(3);
            plot.xAxis->setRange(0, 12000);
        };
        // One plot is laid out at 450 px directly; another is first ticked densely at 1400 px,
        // then shrunk to 450 px, and both must end with the same ticks.
        Plot fresh;
        setUp(fresh);
        PlotTestSupport::layOut(&fresh, 450, 300);

        // Shrunk from a wide one: the one replot of the resize ticks for the new width.
        Plot shrunk;
        setUp(shrunk);
        shrunk.resize(1400, 300);
        shrunk.show();
        // The window must be exposed before replot, or the axis rect would not have the 1400 px
        // width.
        QVERIFY(QTest::qWaitForWindowExposed(&shrunk));
        shrunk.replot();
        QVERIFY(ticksAt(shrunk).size() > ticksAt(fresh).size());
        shrunk.resize(450, 300);
        // Equal axis rect widths make the tick comparison fair.
        QCOMPARE(shrunk.axisRect()->width(), fresh.axisRect()->width());
        QCOMPARE(ticksAt(shrunk), ticksAt(fresh));
    }

    void unlabelledAxisSharingTheTickerTicksAlike()
    {
        Plot plot;
        // Passing true connects the ranges, so xAxis2 follows the range set on xAxis.
        plot.axisRect()->setupFullAxesBox(true);
        // Both axes now share one ticker object, so the width-based thinning done for xAxis must
        // give xAxis2 the same ticks.
        plot.xAxis2->setTicker(plot.xAxis->ticker());
        AxisTicker::of(plot.xAxis)->setLabelSuffix(" мкм");
        plot.xAxis->setNumberFormat("f");
        plot.xAxis->setNumberPrecision(3);
        plot.xAxis->setRange(0, 12000);
        PlotTestSupport::layOut(&plot, 450, 300);
        QVERIFY(plot.xAxis2->tickVector().size() >= 2);
        QCOMPARE(plot.xAxis2->tickVector(), plot.xAxis->tickVector());
    }

    void ofReplacesOnlyPlainTickers()
    {
        Plot plot;
        // A bare QCPAxisRect makes its own axes with plain library tickers, not AxisTickers.
        auto *rect = new QCPAxisRect(&plot);
        QCPAxis *axis = rect->axis(QCPAxis::atBottom);
        // of must carry this count into its replacement.
        axis->ticker()->setTickCount(3);

        const QSharedPointer<AxisTicker> ticker = AxisTicker::of(axis);
        QVERIFY(ticker);
        QCOMPARE(axis->ticker(), ticker.staticCast<QCPAxisTicker>());
        QCOMPARE(ticker->tickCount(), 3);
        // A second call returns the installed instance rather than wrapping it again.
        QCOMPARE(AxisTicker::of(axis), ticker);

        QCPAxis *logAxis = rect->axis(QCPAxis::atLeft);
        const QSharedPointer<QCPAxisTicker> log(new QCPAxisTickerLog);
        logAxis->setTicker(log);
        // A log ticker is not plain, so of returns null and leaves it on the axis; a null axis
        // also gives null.
        QVERIFY(!AxisTicker::of(logAxis));
        QCOMPARE(logAxis->ticker(), log);
        QVERIFY(!AxisTicker::of(nullptr));
    }
};

ARDENTIX_TEST_MAIN(TestAxisTicker)
#include "tst_axisticker.moc"
