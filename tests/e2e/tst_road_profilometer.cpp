// A profilometer is found, identified, records on the panel's Start, and the trace
// is saved and listed with its parameters.
#include "RoadSupport.h"
#include "TestEnvironment.h"

#include <QDir>

class TestRoadProfilometer : public QObject
{
    Q_OBJECT

private slots:
    void recordsSavesAndShowsParameters();
};

void TestRoadProfilometer::recordsSavesAndShowsParameters()
{
    Road road(SimulatedInstrument::Profilometer);
    SimulatedInstrument::ProfileTraceScript script;
    script.density = 400;
    script.preliminary = {0x2101};
    script.scale = 40000;
    for (int i = 0; i < 600; ++i)
        script.samples << quint16(0x0101 + (i * 37) % 0x3E00);
    script.pointIntervalMs = 2;
    road.sim.setProfileTrace(script);
    Settings::instance().preferences.enabled_params_count = 1;
    Settings::instance().preferences.enabled_params = {{0, "Ra"}};
    QVERIFY(road.start(PROFILE));
    QCOMPARE(road.window->windowTitle(), QString("Профилометр модели 362"));

    QVERIFY(road.record("startTraceButton"));
    QCOMPARE(road.profile()->traces().size(), 1);
    AbstractTrace *trace = road.profile()->traces().first();
    QCOMPARE(trace->type, int(PROFILE));
    QCOMPARE(trace->rawDataSnapshot()[0].size(), 600);

    // Saved at once.
    QVERIFY2(QFile::exists(trace->filePath()), qPrintable(trace->filePath()));
    QVERIFY(TestEnvironment::readFile(trace->filePath()).contains("PROFILE"));

    // Listed with its Ra.
    QTRY_VERIFY_WITH_TIMEOUT(road.paramsText().contains("Ra"), 5000);
    // The panel offers an additional trace now.
    QVERIFY(road.button("additionalTracePushButton")->isEnabled());
}

ARDENTIX_TEST_MAIN(TestRoadProfilometer)
#include "tst_road_profilometer.moc"
