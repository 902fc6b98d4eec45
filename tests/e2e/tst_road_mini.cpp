// A small profilometer is found and identified, records on the panel's Start, and the
// trace is saved at once and listed with its parameters.
#include "RoadSupport.h"
#include "TestEnvironment.h"

namespace {

// A sine of 20 µm amplitude and 500 µm wavelength in the height word (word 2), 10 µm
// apart: 800 packets, 8 mm.
constexpr int count = 800;
constexpr int perPeriod = 50;
constexpr double amplitude = 20;

quint32 height(int i)
{
    return quint32(std::lround(500 + amplitude * std::sin(2 * M_PI * i / perPeriod)));
}

} // namespace

class TestRoadMini : public QObject
{
    Q_OBJECT

private slots:
    void recordsSavesAndShowsParameters();
};

void TestRoadMini::recordsSavesAndShowsParameters()
{
    Road road(SimulatedInstrument::SmallProfilometer);
    road.sim.setIdleWithoutPoints();
    SimulatedInstrument::ContourTraceScript script;
    QVector<double> heights;
    for (int i = 0; i < count; ++i) {
        InstrumentMessages::ContourSample s;
        s.word1 = 7000;
        s.word2 = height(i);
        s.word3 = quint32(i * 10);
        script.samples << s;
        heights << s.word2;
    }
    script.intervalMs = 0;
    road.sim.setContourTrace(script);
    Settings &settings = Settings::instance();
    settings.preferences.enabled_params_count = 2;
    settings.preferences.enabled_params = {{0, "Ra"}, {1, "Rmax"}};

    // Identified: the profilometer's title and panel, no macro menu.
    QVERIFY(road.start(PROFILE_MINI));
    QCOMPARE(road.window->windowTitle(), QString("Профилометр модели 362"));
    QVERIFY(!road.window->findChild<QMenu *>(QStringLiteral("macroMenu"))->menuAction()->isVisible());
    QVERIFY(road.button("additionalTracePushButton")->isVisible());
    QVERIFY(!road.button("xplusButton")->isVisible());
    QVERIFY(road.waitReporting());

    // Records every packet of the trace, and the window reads it to the end.
    QVERIFY(road.record("startTraceButton"));
    QCOMPARE(road.profile()->traces().size(), 1);
    AbstractTrace *trace = road.profile()->traces().first();
    QCOMPARE(trace->type, int(PROFILE_MINI));
    const TData raw = trace->rawDataSnapshot();
    QCOMPARE(raw[0].size(), count);
    QCOMPARE(raw[0].last(), 10.0 * (count - 1));
    QCOMPARE(raw[1], heights);
    QVERIFY(road.button("startTraceButton")->isEnabled());
    QVERIFY(road.window->menuBar()->isEnabled());

    // Saved at once to the default folder.
    const QFileInfo file(trace->filePath());
    QCOMPARE(file.absolutePath(), QFileInfo(Road::defaultFolder()).absoluteFilePath());
    const QByteArray saved = TestEnvironment::readFile(file.filePath());
    QVERIFY(saved.startsWith("trace_type:PROFILE_MINI"));
    QVERIFY(saved.contains(QByteArray("point_count:") + QByteArray::number(count)));

    // Listed with its parameters: Ra of the sine over sampling lengths of the 2.5 mm cut-off,
    // five periods each.
    QTRY_VERIFY_WITH_TIMEOUT(!road.listedValue("Ra").isEmpty(), 5000);
    const double ra = road.listedValue("Ra").toDouble();
    const double expected = sampledRa(heights, 250);
    QVERIFY2(std::abs(ra - expected) <= 0.01 * expected, qPrintable(QString("Ra %1, expected %2").arg(ra).arg(expected)));
    QVERIFY(road.listedValue("Rmax").toDouble() > 2 * amplitude * 0.95);
}

ARDENTIX_TEST_MAIN(TestRoadMini)
#include "tst_road_mini.moc"
