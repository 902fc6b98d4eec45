#include "AxisTicker.h"
#include "Plot.h"
#include "PlotTestSupport.h"
#include "TestEnvironment.h"

class TestAxisTicker : public QObject
{
    Q_OBJECT

private slots:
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
        const int at25 = ourTicks.indexOf(2.5);
        QVERIFY(at25 >= 0);
        QCOMPARE(ourLabels[at25], label25);
    }

    void plotAxesShowTheirSuffix()
    {
        Plot plot;
        for (QCPAxis *axis : {plot.xAxis, plot.yAxis, plot.xAxis2, plot.yAxis2})
            QVERIFY(axis->ticker().dynamicCast<AxisTicker>());

        AxisTicker::of(plot.xAxis)->setLabelSuffix(" мкм");
        plot.xAxis->setRange(0, 10);
        PlotTestSupport::layOut(&plot);
        const QVector<QString> labels = plot.xAxis->tickVectorLabels();
        QVERIFY(!labels.isEmpty());
        for (const QString &label : labels)
            QVERIFY2(label.endsWith(" мкм") && label.size() > 4, qPrintable(label));
        QVERIFY(!plot.yAxis->tickVectorLabels().first().endsWith(" мкм"));
    }

    void ofReplacesOnlyPlainTickers()
    {
        Plot plot;
        auto *rect = new QCPAxisRect(&plot);
        QCPAxis *axis = rect->axis(QCPAxis::atBottom);
        axis->ticker()->setTickCount(3);

        const QSharedPointer<AxisTicker> ticker = AxisTicker::of(axis);
        QVERIFY(ticker);
        QCOMPARE(axis->ticker(), ticker.staticCast<QCPAxisTicker>());
        QCOMPARE(ticker->tickCount(), 3);
        QCOMPARE(AxisTicker::of(axis), ticker);

        QCPAxis *logAxis = rect->axis(QCPAxis::atLeft);
        const QSharedPointer<QCPAxisTicker> log(new QCPAxisTickerLog);
        logAxis->setTicker(log);
        QVERIFY(!AxisTicker::of(logAxis));
        QCOMPARE(logAxis->ticker(), log);
        QVERIFY(!AxisTicker::of(nullptr));
    }
};

ARDENTIX_TEST_MAIN(TestAxisTicker)
#include "tst_axisticker.moc"
